// The fixed-format writer: parses a format into a tree once per statement and
// walks it against the items.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/decimal.h"

namespace looplab::console {
namespace {

// Turns a fixed format and its items into CP866 text. Parser strips blanks and builds a tree of
// Nodes, which parsed() keeps per thread so that a repeated format is not parsed again. Writer
// walks that tree, takes one item for each data descriptor, passes it to the edit_ function of its
// letter and places the result in the current line at a movable cursor. Finished lines collect in
// one string that is handed back at the end, so a statement that throws yields no partial text.
constexpr int kMaxCount = 1000;  // widths, repeats and positions; more is a typo

// A negative w, d or e means that part was not written in the format. For Data w is the field
// width, for Skip, TabLeft and TabRight the distance to move, and for Tab the column counted from
// 1. The text belongs to Literal and the children to Group.
struct Node {
    enum Kind { Group, Data, Literal, Slash, Hold, Colon, Skip, Tab, TabLeft, TabRight };
    Kind kind = Group;
    int repeat = 1;
    char code = 0;  // A I F E D G for Data
    int w = -1, d = -1, e = -1;
    std::string text;
    std::vector<Node> children;
};

// The position is a zero-based byte offset into the format as the caller passed it, blanks
// included.
[[noreturn]] void bad_format(std::string_view fmt, std::size_t pos, const char* what) {
    throw std::logic_error("format \"" + std::string(fmt) + "\": " + what + " at " +
                           std::to_string(pos));
}

// Recursive descent over the compacted format: parse_list and parse_item call each other for
// nested groups and share the cursor pos_. An object serves one parse, since the cursor is not
// rewound.
class Parser {
public:
    explicit Parser(std::string_view fmt) : fmt_(fmt) { compact(); }

    // The opening bracket is consumed here because parse_list expects to start just after one; it
    // eats the matching ')' itself. For "(A))" one bracket is then left over and the format is
    // refused.
    std::vector<Node> parse() {
        if (peek() != '(') fail("must start with '('");
        ++pos_;
        std::vector<Node> top = parse_list();
        if (pos_ != s_.size()) fail("text after the closing ')'");
        return top;
    }

private:
    // Blanks outside literals carry no meaning (long formats are continued
    // over several source lines).
    void compact() {
        s_.reserve(fmt_.size());
        where_.reserve(fmt_.size());
        char quote = 0;
        for (std::size_t i = 0; i < fmt_.size(); ++i) {
            const char c = fmt_[i];
            if (quote) {
                s_ += c;
                where_.push_back(i);
                if (c == quote) quote = 0;  // a doubled quote reopens at once
                continue;
            }
            if (c == ' ' || c == '\t') continue;
            if (c == '\'' || c == '"') quote = c;
            s_ += c;
            where_.push_back(i);
        }
    }

    // Errors are found in the compacted text, so the position goes back through where_ to the
    // original one; past the end it becomes the length of the format.
    [[noreturn]] void fail(const char* what) const {
        bad_format(fmt_, pos_ < where_.size() ? where_[pos_] : fmt_.size(), what);
    }
    // The zero returned at the end matches no descriptor, digit or bracket, so callers can compare
    // without checking bounds first.
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    static char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // The limit is tested after each digit, so v stays below 10010 and a long run of digits cannot
    // overflow int.
    int number() {
        if (!digit(peek())) fail("number expected");
        int v = 0;
        while (digit(peek())) {
            v = v * 10 + (s_[pos_++] - '0');
            if (v > kMaxCount) fail("number too large");
        }
        return v;
    }

    std::vector<Node> parse_list() {
        std::vector<Node> list;
        for (;;) {
            const char c = peek();
            if (c == '\0') fail("missing ')'");
            // Commas are skipped wherever they stand between items, so "2A/A" needs none and the
            // trailing one in "(F5.1,)" does no harm.
            if (c == ',') { ++pos_; continue; }
            if (c == ')') { ++pos_; return list; }
            list.push_back(parse_item());
        }
    }

    // Reads an optional count, then one descriptor. The count goes into repeat whatever follows;
    // the cases that cannot take one test counted, because a written 1 looks the same as the
    // default.
    Node parse_item() {
        Node n;
        bool counted = false;
        if (digit(peek())) {
            n.repeat = number();
            counted = true;
            if (n.repeat == 0) fail("zero repeat count");
        }
        const char c = upper(peek());
        if (c == '\0') fail("descriptor expected");
        ++pos_;
        switch (c) {
        case '(':
            n.kind = Node::Group;
            n.children = parse_list();
            return n;
        case '/':
            n.kind = Node::Slash;
            return n;
        case 'X':
            n.kind = Node::Skip;
            // The count of X is a distance, not a repetition: "5X" becomes one move of 5, and a
            // bare X moves by 1.
            n.w = n.repeat;
            n.repeat = 1;
            return n;
        case '\'':
        case '"':
            if (counted) fail("a literal takes no repeat count");
            n.kind = Node::Literal;
            for (;;) {
                if (pos_ >= s_.size()) fail("unterminated literal");
                const char ch = s_[pos_++];
                if (ch == c) {
                    // Two quotes in a row add one to the text and the literal goes on, so 'it''s'
                    // gives it's. The other kind of quote is an ordinary character here.
                    if (peek() == c) { n.text += c; ++pos_; continue; }
                    break;
                }
                n.text += ch;
            }
            return n;
        case '\\':
        case '$':
            if (counted) fail("'\\' takes no count");
            n.kind = Node::Hold;
            return n;
        case ':':
            if (counted) fail("':' takes no count");
            n.kind = Node::Colon;
            return n;
        case 'T': {
            if (counted) fail("T takes no repeat count");
            const char next = upper(peek());
            if (next == 'L' || next == 'R') {
                ++pos_;
                n.kind = next == 'L' ? Node::TabLeft : Node::TabRight;
            } else {
                n.kind = Node::Tab;
            }
            n.w = number();
            if (n.kind == Node::Tab && n.w == 0) fail("T0");
            return n;
        }
        case 'A':
            n.kind = Node::Data;
            n.code = 'A';
            // Without digits w stays -1, which edit() takes as "as wide as the text".
            if (digit(peek())) {
                n.w = number();
                if (n.w == 0) fail("A0");
            }
            return n;
        case 'I':
            n.kind = Node::Data;
            n.code = 'I';
            n.w = number();
            if (peek() == '.') { ++pos_; n.d = number(); }
            return n;
        case 'F':
        case 'E':
        case 'D':
        case 'G':
            n.kind = Node::Data;
            n.code = c;
            n.w = number();
            if (peek() != '.') fail("'.d' expected");
            ++pos_;
            n.d = number();
            // F may have no decimals, as in F5.0. For E, D and G d is the number of significant
            // digits, and rounding needs at least one.
            if (c != 'F' && n.d == 0) fail("zero digits");
            if ((c == 'E' || c == 'G') && upper(peek()) == 'E') {
                ++pos_;
                n.e = number();
                if (n.e == 0) fail("zero exponent digits");
            }
            if (n.w == 0) fail("zero width");
            return n;
        default:
            // Steps back onto the letter so that the reported position is that of the unknown
            // descriptor and not of the character after it.
            --pos_;
            fail("unknown descriptor");
        }
    }

    std::string_view fmt_;
    std::string s_;
    // For each character of s_, its index in fmt_; the two grow together in compact() and must
    // stay the same length.
    std::vector<std::size_t> where_;
    std::size_t pos_ = 0;
};

// Looks into nested groups too. Writer asks this before repeating a format, since one without data
// descriptors could not use up the remaining items.
bool has_data(const std::vector<Node>& list) {
    for (const Node& n : list)
        if (n.kind == Node::Data || (n.kind == Node::Group && has_data(n.children))) return true;
    return false;
}

std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

// Right-justifies in w columns. The overflow test comes first because the subtraction below is
// unsigned and would wrap for a longer text.
std::string right(std::string s, int w) {
    if (static_cast<int>(s.size()) > w) return stars(w);
    s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}

std::string fixed_digits(double v, int d) {
    std::string s = dos::round_fixed(v, d);
    if (d == 0) s += '.';  // F editing always shows the point
    return s;
}

// The limits 8 and 9 are the lengths of "Infinity" and "-Infinity"; narrower fields get the short
// form. In F3.1 even "-Inf" is too long and the field becomes asterisks.
std::string not_finite(double v, int w) {
    std::string s = std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
    if (!std::isnan(v) && w >= (v < 0 ? 9 : 8)) s = v < 0 ? "-Infinity" : "Infinity";
    return right(s, w);
}

// A fixed text in w columns.
std::string fit_f(std::string s, int w) {
    // With w = 4, "0.500" becomes ".500"; with w = 3, "-0.3" becomes "-.3". What is still too long
    // after that turns into asterisks.
    if (static_cast<int>(s.size()) > w) {
        // The zero before the point is optional when room is short.
        if (s.rfind("0.", 0) == 0) s.erase(0, 1);
        else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    }
    return right(std::move(s), w);
}

std::string edit_f(double v, int w, int d) {
    if (!std::isfinite(v)) return not_finite(v, w);
    return fit_f(fixed_digits(v, d), w);
}

// Ew.d / Ew.dEe: [-]0.ddddE+xx; without e a three-digit exponent drops the E.
// The E form of v from its d digits, mant ~ d.ddd * 10^x.
std::string e_form(double v, int w, int d, int e, char letter, const std::string& mant, int x) {
    // The mantissa is written as 0.dddd instead of d.ddd, so the exponent is one higher: -12345 to
    // four digits is 1.235 * 10^4 and prints as -0.1235E+05.
    const int exp = x + 1;
    const int aexp = std::abs(exp);
    const char esign = exp < 0 ? '-' : '+';
    char digits[12];
    const int nd = static_cast<int>(std::to_chars(digits, digits + sizeof digits, aexp).ptr - digits);
    // The exponent field: letter, sign and at least e (or two) digits; a
    // three-digit exponent without e gives up the letter.
    int width = 0;
    bool with_letter = true;
    if (e > 0) {
        // An explicit e fixes the exponent width, so an exponent with more digits than that cannot
        // be shown and the letter is not given up to make room.
        if (nd > e) return stars(w);
        width = e;
    } else if (aexp <= 99) {
        width = 2;
    } else if (aexp <= 999) {
        width = 3;
        with_letter = false;
    } else {
        return stars(w);
    }
    const bool minus = v < 0 && mant.find_first_not_of('0') != std::string::npos;
    // The zero before the point goes when room is short.
    const int full = int(minus) + 2 + d + int(with_letter) + 1 + width;
    std::string s;
    s.reserve(static_cast<std::size_t>(std::max(full, w)));
    if (minus) s += '-';
    // For -1e-5 in E10.3E3 the full form takes 11 columns; without the zero it is "-.100E-004",
    // exactly 10.
    if (full <= w) s += '0';
    s += '.';
    s += mant;
    if (with_letter) s += letter;
    s += esign;
    s.append(static_cast<std::size_t>(width - nd), '0');
    s.append(digits, static_cast<std::size_t>(nd));
    return right(std::move(s), w);
}

std::string edit_e(double v, int w, int d, int e, char letter) {
    if (!std::isfinite(v)) return not_finite(v, w);
    std::string mant;
    int x = 0;
    if (v == 0) {
        mant.assign(static_cast<std::size_t>(d), '0');
        // Zero has no leading digit to take an exponent from; -1 makes e_form print E+00.
        x = -1;
    } else {
        dos::round_significant(v, d, mant, x);
    }
    return e_form(v, w, d, e, letter, mant, x);
}

std::string edit_g(double v, int w, int d, int e) {
    if (!std::isfinite(v)) return not_finite(v, w);
    // Blanks that end the fixed form, as many as the exponent would take: four for E+xx, or
    // letter, sign and e digits. This keeps the points of a column aligned.
    const int n = e > 0 ? e + 2 : 4;
    if (v == 0) {
        if (w - n < 1) return stars(w);
        const std::string f = edit_f(v, w - n, d - 1);
        if (f[0] == '*') return stars(w);
        return f + std::string(static_cast<std::size_t>(n), ' ');
    }
    std::string mant;
    int x = 0;
    dos::round_significant(v, d, mant, x);
    const int k = x + 1;  // digits before the point in the fixed form
    // The choice uses the exponent after rounding. With d = 6, 999999.6 rounds to 1.00000 * 10^6,
    // so k is 7 and E notation is used; 0.09999996 rounds up to 0.100000, k is 0 and the fixed
    // form stays.
    if (k < 0 || k > d) return e_form(v, w, d, e, 'E', mant, x);
    if (w - n < 1) return stars(w);
    // The fixed form with d - k decimals rounds at the same place, so it
    // shows the same d digits.
    std::string s;
    if (v < 0) s += '-';
    if (k == 0) s += '0';
    // The first k digits go before the point and the other d - k after it: 123457 with k = 6 gives
    // "123457.".
    s.append(mant, 0, static_cast<std::size_t>(k));
    s += '.';
    s.append(mant, static_cast<std::size_t>(k));
    std::string f = fit_f(std::move(s), w - n);
    if (f[0] == '*') return stars(w);
    f.append(static_cast<std::size_t>(n), ' ');
    return f;
}

std::string edit_i(int64_t v, int w, int m) {
    // Adding 1 before negating keeps the lowest int64_t value from overflowing; the missing 1 is
    // added back in unsigned arithmetic.
    std::string digits = std::to_string(v < 0 ? -(v + 1) + 1ULL : static_cast<unsigned long long>(v));
    if (m >= 0) {
        // A minimum of zero digits shows the value 0 as blanks.
        if (m == 0 && v == 0) return std::string(static_cast<std::size_t>(w), ' ');
        if (static_cast<int>(digits.size()) < m)
            digits = std::string(static_cast<std::size_t>(m) - digits.size(), '0') + digits;
    }
    if (v < 0) digits = "-" + digits;
    // I0 takes just the columns the number needs.
    if (w == 0) return digits;
    return right(digits, w);
}

// The tree of a format, parsed once: a program writes the same few formats
// over and over (a table row per line).  The last formats used are kept.
const std::vector<Node>& parsed(std::string_view fmt) {
    constexpr std::size_t kKept = 32;
    struct Entry {
        std::string fmt;
        std::vector<Node> tree;
    };
    // Never destroyed: exit hooks may still write.
    thread_local auto* kept = [] {
        auto* v = new std::vector<Entry>;
        v->reserve(kKept);  // the trees handed out never move
        return v;
    }();
    // Slot to overwrite once the store is full. Slots are reused in turn, oldest first, and hits
    // do not change the order.
    thread_local std::size_t next = 0;
    for (const Entry& e : *kept)
        if (e.fmt == fmt) return e.tree;
    std::vector<Node> tree = Parser(fmt).parse();  // throws before anything is kept
    if (kept->size() < kKept) {
        kept->push_back({std::string(fmt), std::move(tree)});
        return kept->back().tree;
    }
    // Overwriting a slot ends the life of the tree handed out from it earlier. Writer::run holds
    // such a reference, which works because nothing is parsed while it walks.
    Entry& e = (*kept)[next];
    next = (next + 1) % kKept;
    e = {std::string(fmt), std::move(tree)};
    return e.tree;
}

// State of one statement: the line being built, the cursor in it and the next item. run() moves
// the result out, so each statement needs its own object.
class Writer {
public:
    Writer(std::string_view fmt, std::span<const Item> items) : fmt_(fmt), items_(items) {}

    std::string run() {
        const std::vector<Node>& top = parsed(fmt_);
        // Reversion restarts at the last top-level group.
        std::size_t revert = 0;
        for (std::size_t i = 0; i < top.size(); ++i)
            if (top[i].kind == Node::Group) revert = i;
        const std::span<const Node> all(top);
        // walk() gives false when it ran out of items at a descriptor or ':'. True means the
        // format ended first, and items may still be left.
        if (!walk(all)) return finish();
        if (next_ == items_.size()) return finish();
        if (!has_data(top)) throw std::logic_error("format \"" + std::string(fmt_) + "\": no descriptor for the items");
        for (;;) {
            end_record();
            const std::size_t before = next_;
            // Repeats from the last top-level group to the end of the format, with the group's own
            // repeat count: "('x',2(I2))" writes 'x' once and then two numbers a line.
            if (!walk(all.subspan(revert))) return finish();
            if (next_ == items_.size()) return finish();
            // A pass that takes no item would be followed by the same one for ever, as in
            // "(I2,(/))" with two items.
            if (next_ == before)
                throw std::logic_error("format \"" + std::string(fmt_) + "\": reversion group takes no items");
        }
    }

private:
    // Returns false when output stops (no item for a descriptor, or ':').
    bool walk(std::span<const Node> list) {
        for (const Node& n : list) {
            for (int r = 0; r < n.repeat; ++r) {
                switch (n.kind) {
                case Node::Group:
                    if (!walk(n.children)) return false;
                    break;
                case Node::Data:
                    // Checked when a descriptor is reached, so literals before it are already in
                    // the line: "(I2,' and',I2)" with one item gives " 1 and".
                    if (next_ == items_.size()) return false;
                    emit(edit(n, items_[next_++]));
                    break;
                case Node::Colon:
                    if (next_ == items_.size()) return false;
                    break;
                case Node::Literal:
                    emit(n.text);
                    break;
                case Node::Slash:
                    end_record();
                    break;
                case Node::Hold:
                    // Merely noted here, because text written afterwards or a line end cancels it;
                    // what counts is its state in finish().
                    hold_ = true;
                    break;
                case Node::Skip:
                case Node::TabRight:
                    pos_ += static_cast<std::size_t>(n.w);
                    break;
                case Node::TabLeft:
                    // Stops at the first column instead of wrapping the unsigned cursor.
                    pos_ = pos_ > static_cast<std::size_t>(n.w) ? pos_ - n.w : 0;
                    break;
                case Node::Tab:
                    pos_ = static_cast<std::size_t>(n.w) - 1;
                    break;
                }
            }
        }
        return true;
    }

    std::string edit(const Node& n, const Item& item) {
        // The item index has already been advanced by the caller, so the number in the message
        // counts from 1.
        const auto kind_error = [&](const char* what) {
            return std::logic_error("format \"" + std::string(fmt_) + "\": " + what + " for " +
                                    std::string(1, n.code) + " (item " + std::to_string(next_) + ")");
        };
        switch (n.code) {
        case 'A': {
            if (item.kind() != Item::Kind::Text) throw kind_error("not a text");
            const std::string_view t = item.text();
            if (n.w < 0) return std::string(t);
            const auto w = static_cast<std::size_t>(n.w);
            // A longer text keeps its first w characters, a shorter one is moved to the right
            // edge: "ab" in A5 gives three blanks and "ab".
            if (t.size() >= w) return std::string(t.substr(0, w));
            return std::string(w - t.size(), ' ') + std::string(t);
        }
        case 'I':
            if (item.kind() != Item::Kind::Integer) throw kind_error("not an integer");
            return edit_i(item.integer(), n.w, n.d);
        case 'G':
            // An integer under G is written as by Iw, with d and e ignored: 42 in G5.2 gives "
            // 42".
            if (item.kind() == Item::Kind::Integer) return edit_i(item.integer(), n.w, -1);
            if (item.kind() != Item::Kind::Real) throw kind_error("not a number");
            return edit_g(item.real(), n.w, n.d, n.e);
        default:
            if (item.kind() != Item::Kind::Real) throw kind_error("not a real");
            if (n.code == 'F') return edit_f(item.real(), n.w, n.d);
            return edit_e(item.real(), n.w, n.d, n.e, n.code);
        }
    }

    // Blanks for earlier moves are filled in here, when text really arrives, so moves at the end
    // of a line leave no trace. Text put over existing characters replaces them and may run on
    // past the old end.
    void emit(std::string_view s) {
        if (rec_.size() < pos_) rec_.resize(pos_, ' ');
        rec_.replace(pos_, std::min(s.size(), rec_.size() - pos_), s);
        pos_ += s.size();
        hold_ = false;
    }

    void end_record() {
        out_ += rec_;
        out_ += '\n';
        rec_.clear();
        pos_ = 0;
        hold_ = false;
    }

    std::string finish() {
        if (!hold_) {
            end_record();
        } else {
            // The cursor stays where the format left it, blanks of X included.
            if (rec_.size() < pos_) rec_.resize(pos_, ' ');
            out_ += rec_;
        }
        // The object is spent after this, as its output has been moved away.
        return std::move(out_);
    }

    std::string_view fmt_;
    std::span<const Item> items_;
    std::size_t next_ = 0;
    std::string out_, rec_;
    std::size_t pos_ = 0;
    // True while the last thing done was '\' or '$', moves aside; finish() then leaves the line
    // open.
    bool hold_ = false;
};

}  // namespace

std::string format(std::string_view fmt, std::span<const Item> items) {
    return Writer(fmt, items).run();
}

// The span points into the caller's list, which outlives this call, and the result is a string of
// its own.
std::string format(std::string_view fmt, std::initializer_list<Item> items) {
    return format(fmt, std::span<const Item>(items.begin(), items.size()));
}

}  // namespace looplab::console
