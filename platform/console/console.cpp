// Free-format writing and reading, text answers and the terminal boundary.
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/terminal_input.h"
#include "platform/dos/decimal.h"
#include "platform/dos/dos.h"
#include "platform/text/cp866.h"

namespace looplab::console {
namespace {

// State shared by the functions here that talk to the terminal. The streams are held as plain
// pointers and not owned. `chosen` is what the caller set, `resolved` caches the locale's answer,
// so an explicit choice never overwrites the detected one.
struct Console {
    std::istream* in = &std::cin;
    std::ostream* out = &std::cout;
    Encoding chosen = Encoding::Auto;
    Encoding resolved = Encoding::Auto;
    // The last text written left its line open (a prompt waiting for input).
    bool line_open = false;
};

Console& con() {
    static Console c;
    return c;
}

Encoding from_locale() {
    // Only the character type is taken from the environment: numbers are
    // converted without the locale anyway, and other code keeps "C" numerics.
    std::setlocale(LC_CTYPE, "");
    // This asks about the locale set just above; without that call the program would still be in
    // the "C" locale and the user's codeset would not be seen. Names are compared exactly, and
    // whatever is not listed counts as UTF-8.
    const char* cs = nl_langinfo(CODESET);
    if (cs && (std::strcmp(cs, "CP866") == 0 || std::strcmp(cs, "IBM866") == 0 ||
               std::strcmp(cs, "cp866") == 0 || std::strcmp(cs, "IBM-866") == 0))
        return Encoding::Cp866;
    return Encoding::Utf8;
}

Encoding resolve() {
    Console& c = con();
    if (c.chosen != Encoding::Auto) return c.chosen;
    // The locale is consulted at most once, as from_locale never returns Auto. Going back to Auto
    // later reuses the cached answer.
    if (c.resolved == Encoding::Auto) c.resolved = from_locale();
    return c.resolved;
}

// A comma weighs the same as a blank, so "1,,2" holds two values and no empty one between them.
bool separator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\v' || c == '\f';
}

// One line from a stream, without its line end.
bool get_line(std::istream& in, std::string& line) {
    // A last line without a line end still counts as a line. One trailing carriage return is
    // dropped, so CRLF input gives the same text as LF input.
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The common way in for console reads. Callers get CP866 text whatever the terminal uses, so one
// byte is one character in the code above it.
bool console_line(std::string& line) {
    Console& c = con();
    if (c.in == &std::cin) detail::prepare_stdin();
    // Pending output goes out before the read blocks. When no line comes, line_open stays as it
    // was, which end_of_input needs to decide whether a prompt must be closed.
    c.out->flush();
    if (!get_line(*c.in, line)) return false;
    c.line_open = false;  // the typed line end closed it
    if (resolve() == Encoding::Utf8) line = text::to_cp866(line);
    return true;
}

enum class Got { Ok, Bad, End };

bool parse(std::string_view t, float& v) { return parse_real(t, v); }
bool parse(std::string_view t, int32_t& v) { return parse_integer(t, v); }

// One read statement of out.size() values over lines from next_line.
template <class T, class NextLine>
Got read_values(std::span<T> out, NextLine next_line) {
    // Values collect here first and reach `out` only when all were read, so a bad token or an
    // early end leaves the caller's values untouched.
    std::vector<T> got;
    got.reserve(out.size());
    std::string line;
    // A statement runs over as many lines as it needs, and the rest of its last line is dropped:
    // three values from "1 2" and "3 4" give 1, 2, 3, and the 4 is lost. An empty span reads no
    // line at all.
    while (got.size() < out.size()) {
        if (!next_line(line)) return Got::End;
        std::size_t i = 0;
        while (got.size() < out.size()) {
            while (i < line.size() && separator(line[i])) ++i;
            if (i == line.size()) break;
            std::size_t j = i;
            while (j < line.size() && !separator(line[j])) ++j;
            T v{};
            if (!parse(std::string_view(line).substr(i, j - i), v)) return Got::Bad;
            got.push_back(v);
            i = j;
        }
    }
    std::copy(got.begin(), got.end(), out.begin());
    return Got::Ok;
}

template <class T>
bool console_read(std::span<T> out) {
    switch (read_values(out, console_line)) {
    case Got::Ok: return true;
    case Got::Bad: return false;
    case Got::End: break;
    }
    // Nothing is returned after this call, so end_of_input must not come back.
    end_of_input();
}

// List form of a real with seven significant digits: fixed notation for decimal exponents -1 to 6,
// otherwise E notation with at least two exponent digits.
std::string list_real(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    if (v == 0) return "0.000000";
    std::string digits;
    int x = 0;
    dos::round_significant(v, 7, digits, x);
    // The decimals shrink as the exponent grows: 1234.5 has x = 3 and gets 6 - 3 = 3 decimals,
    // "1234.500". At x = 6 none are left, so the point is added by hand to keep the value looking
    // real.
    if (x >= -1 && x <= 6) {
        std::string f = dos::round_fixed(v, 6 - x);
        if (f.find('.') == std::string::npos) f += '.';
        return f;
    }
    const std::string s = std::string(v < 0 ? "-" : "") + digits[0] + "." + digits.substr(1);
    const int ax = std::abs(x);
    return s + "E" + (x < 0 ? "-" : "+") + (ax < 10 ? "0" : "") +
           std::to_string(ax);
}

}  // namespace

// ---- Writing -------------------------------------------------------------

void put(std::string_view cp866) {
    // All console text passes through here as CP866 and is converted only at this point. An empty
    // text leaves the open-line flag alone, since it does not move the cursor.
    Console& c = con();
    if (resolve() == Encoding::Utf8) *c.out << text::to_utf8(cp866);
    else c.out->write(cp866.data(), static_cast<std::streamsize>(cp866.size()));
    c.out->flush();
    if (!cp866.empty()) c.line_open = cp866.back() != '\n';
}

void write(std::string_view fmt, std::span<const Item> items) { put(format(fmt, items)); }

void write(std::string_view fmt, std::initializer_list<Item> items) {
    put(format(fmt, items));
}

// Numbers bring their own leading blank and texts do not, so the text "X=" followed by 5 gives "
// X= 5". The line starts with a blank in any case, even with no items.
std::string list_line(std::span<const Item> items) {
    std::string line;
    for (const Item& it : items) {
        switch (it.kind()) {
        case Item::Kind::Text: line += it.text(); break;
        case Item::Kind::Integer: line += ' ' + std::to_string(it.integer()); break;
        case Item::Kind::Real: line += ' ' + list_real(it.real()); break;
        }
    }
    if (line.empty() || line[0] != ' ') line.insert(line.begin(), ' ');
    line += '\n';
    return line;
}

std::string list_line(std::initializer_list<Item> items) {
    return list_line(std::span<const Item>(items.begin(), items.size()));
}

void write_list(std::span<const Item> items) { put(list_line(items)); }
void write_list(std::initializer_list<Item> items) { put(list_line(items)); }

// ---- Reading -------------------------------------------------------------

bool read_numbers(std::span<float> out) { return console_read(out); }
bool read_numbers(std::span<int32_t> out) { return console_read(out); }
bool read_number(float& out) { return console_read(std::span<float>(&out, 1)); }
bool read_number(int32_t& out) { return console_read(std::span<int32_t>(&out, 1)); }

namespace {

// Unlike read_values, this takes exactly one value from one line and reports what was wrong. `out`
// changes only on One::Value.
template <class T>
One console_read_one(T& out) {
    std::string line;
    for (;;) {
        if (!console_line(line)) end_of_input();
        std::size_t i = 0;
        while (i < line.size() && separator(line[i])) ++i;
        if (i == line.size()) continue;  // empty lines are skipped, as by every read
        // ",5" is a decimal comma too (0,5 written short): read as 5 it would
        // be a wrong number without a word.
        if (i > 0 && line[i - 1] == ',' && std::isdigit(static_cast<unsigned char>(line[i])))
            return One::SeveralValues;
        std::size_t j = i;
        while (j < line.size() && !separator(line[j])) ++j;
        T v{};
        // The first token is judged before the rest of the line, so "abc 5" is NotANumber, while
        // "5 abc" is SeveralValues.
        if (!parse(std::string_view(line).substr(i, j - i), v)) return One::NotANumber;
        while (j < line.size() && separator(line[j])) ++j;
        // Trailing separators are harmless, so "5," is still 5, but "0,5" splits into 0 and 5 and
        // is refused here.
        if (j < line.size()) return One::SeveralValues;
        out = v;
        return One::Value;
    }
}

}  // namespace

One read_one(float& out) { return console_read_one(out); }
One read_one(int32_t& out) { return console_read_one(out); }

namespace {
// One attempt only: a refused line prints its message and returns false, leaving `out` unchanged
// and any repeat to the caller.
template <class T>
bool refusing_read_one(T& out, std::string_view not_a_number) {
    switch (read_one(out)) {
    case One::Value: return true;
    case One::NotANumber: write_list({not_a_number}); return false;
    case One::SeveralValues: write_list({kOneValueOnly}); return false;
    }
    return false;
}
}  // namespace

bool read_one_or_refuse(float& out, std::string_view not_a_number) { return refusing_read_one(out, not_a_number); }
bool read_one_or_refuse(int32_t& out, std::string_view not_a_number) {
    return refusing_read_one(out, not_a_number);
}

std::string read_text(std::size_t width) {
    std::string line;
    if (!console_line(line)) end_of_input();
    // Cuts a longer answer and pads a shorter one with blanks, so the result always has exactly
    // `width` characters.
    line.resize(width, ' ');
    return line;
}

bool is_yes(std::string_view answer) {
    using namespace looplab::text::literals;
    // Trailing blanks go first because read_text pads its answers. Leading blanks stay, so " Y" is
    // not a yes, and a blank answer is a no.
    const std::size_t end = answer.find_last_not_of(' ');
    if (end == std::string_view::npos) return false;
    const std::string_view word = answer.substr(0, end + 1);
    if (word == "Y" || word == "y") return true;
    // A student on the Russian keyboard layout answers with the Russian
    // letter or word; any other answer stays no, as it always was.
    for (const std::string_view yes : {"Д"_cp, "д"_cp, "ДА"_cp, "Да"_cp, "дА"_cp, "да"_cp})
        if (word == yes) return true;
    return false;
}

void end_of_input() {
    // End the prompt's line, so that the message does not stand behind it.
    if (con().line_open) *con().out << '\n';
    // Console output is flushed before the message goes to the error stream, so the two appear in
    // order when both reach the same terminal.
    con().out->flush();
    const std::string msg = dos::program_name() + ": end of input, stopping.\n";
    std::cerr << msg << std::flush;
    dos::end_run(dos::kExitEndOfInput);
}

void stop_program() {
    put("Stop - Program terminated.\n");
    dos::end_run(dos::kExitNormal);
}

// ---- Terminal boundary ---------------------------------------------------

void set_streams(std::istream& in, std::ostream& out) {
    // Only the addresses are kept, so both streams must outlive their use here, until
    // reset_streams or another set_streams.
    con().in = &in;
    con().out = &out;
}

void reset_streams() {
    con().in = &std::cin;
    con().out = &std::cout;
}

void set_encoding(Encoding e) { con().chosen = e; }
Encoding encoding() { return resolve(); }

// ---- Tokens --------------------------------------------------------------

bool parse_integer(std::string_view t, int32_t& out) {
    // from_chars accepts a minus but no plus, so the plus is removed by hand. "+-5" needs its own
    // refusal, as the remaining "-5" would otherwise parse.
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t[0] == '-') return false;
    }
    if (t.empty()) return false;
    int32_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole token must be used up, so "5.0" and "12a" are refused, as is a number that does
    // not fit 32 bits.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    out = v;
    return true;
}

namespace {
// Rough decimal exponent of a checked real token ("[-]digits[.digits][e[+-]digits]"),
// saturating, so absurdly long tokens cannot overflow it.
long decimal_magnitude(const std::string& s) {
    std::size_t i = s[0] == '-' ? 1 : 0;
    long lead = 0;  // position of the first non-zero digit relative to the point
    bool seen = false, after_point = false;
    long int_digits = 0, zeros_after_point = 0;
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] == '.') { after_point = true; continue; }
        if (!seen && s[i] == '0') {
            if (after_point) ++zeros_after_point;
            continue;
        }
        seen = true;
        if (!after_point && int_digits < 100000) ++int_digits;
    }
    if (!seen) return -1;  // zero
    // Exponent of the first non-zero digit: "12.5" has two integer digits and gives 1, "0.001" has
    // two zeros after the point and gives -3.
    lead = int_digits > 0 ? int_digits - 1 : -(zeros_after_point + 1);
    long exp = 0;
    bool negative = false;
    if (i < s.size()) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        // The cap is applied at each digit, so the product stays small however many exponent
        // digits follow.
        for (; i < s.size(); ++i) exp = std::min(exp * 10 + (s[i] - '0'), 1000000L);
    }
    // "12.5e40" gives 1 + 40 = 41 and "0.001e-50" gives -3 - 50 = -53. parse_real uses only the
    // sign, to tell overflow from underflow.
    return lead + (negative ? -exp : exp);
}
}  // namespace

bool parse_real(std::string_view t, float& out) {
    // Checked by hand first: from_chars would also take "inf", "nan" and hex.
    std::string s;
    // The token is copied into `s` in the form from_chars takes: a leading plus is dropped and a D
    // exponent becomes e, so "+1D3" is converted as "1e3".
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') s += '-';
        ++i;
    }
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { s += t[i++]; ++digits; }
    if (i < t.size() && t[i] == '.') {
        s += t[i++];
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { s += t[i++]; ++digits; }
    }
    // One digit on either side of the point is enough, so "5." and ".5" pass while "." and "-" do
    // not.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        s += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) s += t[i++];
        std::size_t edigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { s += t[i++]; ++edigits; }
        if (edigits == 0) return false;
    }
    if (i != t.size()) return false;
    float f = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), f);
    if (r.ptr != s.data() + s.size()) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Too small for a float is taken as zero, too large is refused.
        if (decimal_magnitude(s) >= 0) return false;
        // The sign survives the underflow, so "-1e-60" becomes negative zero.
        f = s[0] == '-' ? -0.0f : 0.0f;
    } else if (r.ec != std::errc() || !std::isfinite(f)) {
        return false;
    }
    out = f;
    return true;
}

// ---- FreeReader ------------------------------------------------------------

FreeReader::FreeReader(std::istream& in) : in_(&in) {}

namespace {
template <class T>
bool reader_read(std::istream& in, bool& at_end, std::span<T> out) {
    const Got g = read_values(out, [&](std::string& line) { return get_line(in, line); });
    // Only running out of lines sets the flag. A false result with the flag still clear therefore
    // means a token that did not parse.
    if (g == Got::End) at_end = true;
    return g == Got::Ok;
}
}  // namespace

// Each call starts on a fresh line and drops what is left of the last one it used, so values
// sharing a line must be read together through the span forms.
bool FreeReader::read(float& out) { return reader_read(*in_, at_end_, std::span<float>(&out, 1)); }
bool FreeReader::read(int32_t& out) {
    return reader_read(*in_, at_end_, std::span<int32_t>(&out, 1));
}
bool FreeReader::read(std::span<float> out) { return reader_read(*in_, at_end_, out); }
bool FreeReader::read(std::span<int32_t> out) { return reader_read(*in_, at_end_, out); }

}  // namespace looplab::console
