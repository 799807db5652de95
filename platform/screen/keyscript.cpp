// Key script parser.
#include "platform/screen/keyscript.h"

#include <cctype>

#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::screen::detail {

namespace {

// Turns the text of a key script into items for a headless run: key codes, named dumps and
// screenshots. The parser walks the text once with one index and picks a branch by the first
// character it meets: line break, blank, comment, quote or bare token. A bare token is a dump
// request or a key name with an optional repeat, looked up in lower case. The branches share the
// index and the line counter, so each must leave the index just past what it consumed.
struct NamedKey { const char* name; int code; bool extended; };
// Names must be in lower case here, because the parser lowers the script's token and then compares
// exactly. The extended flag decides whether a 0 goes out before the code.
constexpr NamedKey kNamedKeys[] = {
    {"up", scan::Up, true},       {"down", scan::Down, true},   {"left", scan::Left, true},
    {"right", scan::Right, true}, {"home", scan::Home, true},   {"end", scan::End, true},
    {"pgup", scan::PgUp, true},   {"pgdn", scan::PgDn, true},   {"ins", scan::Ins, true},
    {"del", scan::Del, true},     {"f1", scan::F1, true},       {"f2", scan::F2, true},
    {"f3", scan::F3, true},       {"f4", scan::F4, true},       {"f5", scan::F5, true},
    {"f6", scan::F6, true},       {"f7", scan::F7, true},       {"f8", scan::F8, true},
    {"f9", scan::F9, true},       {"f10", scan::F10, true},     {"enter", kEnter, false},
    {"esc", kEsc, false},         {"backspace", kBackspace, false}, {"space", kSpace, false},
    {"tab", kTab, false},
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which bytes above 127 can be
    // where char is signed.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool valid_dump_name(std::string_view name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

ScriptStatus parse_key_script(std::string_view text, std::vector<ScriptItem>& out) {
    size_t line_no = 1;
    size_t i = 0;
    auto fail = [&](const std::string& what) {
        return ScriptStatus{ScriptFailure::kMalformed, "line " + std::to_string(line_no) + ": " + what};
    };
    // Only a blank, a line break or the end of the text ends a token. A quote or '#' does not, so
    // Enter#x is read as one unknown key rather than a key and a comment.
    auto token_end = [&](size_t from) {
        size_t j = from;
        while (j < text.size() && !is_blank(text[j]) && text[j] != '\n') ++j;
        return j;
    };
    while (i < text.size()) {
        const char c = text[i];
        // Line breaks are counted only here. The other loops stop in front of '\n' without
        // consuming it, which keeps the line number in error messages right.
        if (c == '\n') { ++line_no; ++i; continue; }
        if (is_blank(c)) { ++i; continue; }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '"') {
            ++i;
            ScriptItem item;
            bool closed = false;
            while (i < text.size() && text[i] != '\n') {
                char32_t cp;
                if (text[i] == '"') { ++i; closed = true; break; }
                if (text[i] == '\\') {
                    if (i + 1 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\'))
                        return fail("only \\\" and \\\\ may follow a backslash in quoted text");
                    cp = char32_t(text[i + 1]);
                    i += 2;
                } else {
                    cp = text::decode_utf8(text, i);
                }
                const int code = text::from_unicode(cp);
                // U+FFFD is refused whatever from_unicode returns for it, so a replacement
                // character is never typed as a key.
                if (code < 0 || cp == U'\uFFFD') return fail("a character of the quoted text has no CP866 code");
                item.keys.push_back(code);
            }
            if (!closed) return fail("quoted text is not closed on its line");
            // Empty quotes are valid but add no item.
            if (!item.keys.empty()) out.push_back(std::move(item));
            continue;
        }
        const size_t end = token_end(i);
        std::string_view tok = text.substr(i, end - i);
        i = end;
        // The match is exact and comes before the repeat is split off, so @Dump and @dump*2 both
        // end as unknown keys. The name must stand on the same line, since skipping blanks stops
        // at a line break and leaves an empty name.
        if (tok == "@dump") {
            while (i < text.size() && is_blank(text[i])) ++i;
            const size_t name_end = token_end(i);
            std::string_view name = text.substr(i, name_end - i);
            i = name_end;
            if (!valid_dump_name(name))
                return fail("@dump needs a name of letters, digits, '_', '-' or '.'");
            ScriptItem item;
            item.dump = true;
            item.name = std::string(name);
            out.push_back(std::move(item));
            continue;
        }
        int repeat = 1;
        if (const size_t star = tok.find('*'); star != std::string_view::npos) {
            std::string_view count = tok.substr(star + 1);
            tok = tok.substr(0, star);
            repeat = 0;
            // Three digits at most keep the sum below from overflowing. For Down*12 the count goes
            // 0, 1, 12; a count of 0 or 000 passes the digit test and is refused after the loop.
            if (count.empty() || count.size() > 3) return fail("a repeat count is 1 to 999");
            for (char d : count) {
                if (d < '0' || d > '9') return fail("a repeat count is 1 to 999");
                repeat = repeat * 10 + (d - '0');
            }
            if (repeat < 1) return fail("a repeat count is 1 to 999");
        }
        const std::string name = lower(tok);
        if (name == "prtsc") {
            for (int r = 0; r < repeat; ++r) {
                ScriptItem item;
                item.screenshot = true;
                out.push_back(std::move(item));
            }
            continue;
        }
        const NamedKey* key = nullptr;
        for (const auto& k : kNamedKeys)
            if (name == k.name) key = &k;
        // Ctrl with a letter reaches the program as the letter's control
        // code, 1 for A to 26 for Z, as the keyboard sends it.
        const bool ctrl_letter = name.size() == 6 && name.compare(0, 5, "ctrl+") == 0 && name[5] >= 'a' &&
                                 name[5] <= 'z';
        if (!key && !ctrl_letter) return fail("unknown key \"" + std::string(tok) + "\" (quote text to type it)");
        for (int r = 0; r < repeat; ++r) {
            ScriptItem item;
            // The Ctrl case must be tested first, because key is null for it. Ctrl+C gives 'c' -
            // 'a' + 1 = 3. An extended key keeps its 0 and scan code in one item, so Up*2 makes
            // two items of two codes each.
            if (ctrl_letter) item.keys = {name[5] - 'a' + 1};
            else if (key->extended) item.keys = {0, key->code};
            else item.keys = {key->code};
            out.push_back(std::move(item));
        }
    }
    return {};
}

}  // namespace looplab::screen::detail
