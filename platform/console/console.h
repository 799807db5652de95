// Line-oriented console of the dialog programs: the fixed-format writer, the
// free-format (list-directed) writer and reader, fixed-width text answers and
// the terminal boundary.
//
// Inside the programs all text is CP866, one byte a character.  The boundary
// converts: when the terminal's locale says CP866 (or IBM866) bytes pass
// unchanged, otherwise output is UTF-8 and typed UTF-8 is turned back into
// CP866 (characters CP866 lacks become '?').  Output is flushed after every
// statement, so a prompt left open by '\' is visible before the read and a
// run-time error ending the program loses nothing already written.
//
// Fixed formats are written as the programs carry them, e.g.
//   "(A,A,I1,A\\)"   "(' Полином числителя'/(' ',3(A3,'B(',I1,')=',F10.5)))"
// Descriptors: A, Aw, Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, Gw.dEe, nX,
// Tc, TLn, TRn, 'literal' or "literal" (a doubled quote stands for one),
// '/', n/, '\' or '$' (the line is not ended, the cursor stays), ':' (stop when
// no items are left), n(...) groups.  Blanks outside literals are ignored and
// letters may be lower case.  Items outlasting the format continue on a new
// line from the last top-level group (or from the start when there is none).
// Tc counts columns from 1 in the current line; X and T only move, so a move
// at the end of a line writes nothing unless the line is left open by ''.
// E editing writes [-]0.ddddE+xx (a three-digit exponent drops the E; the
// zero before the point gives way when room is short, as in F editing).
// A number that does not fit its field fills it with asterisks.  A malformed
// format, or an item of the wrong kind for its descriptor, is a programming
// error: std::logic_error.
//
// G editing: fixed notation for magnitudes 0.1 <= |x| < 10^d (after rounding
// to d significant digits) in w-4 columns followed by 4 blanks, zero as fixed
// with d-1 decimals, E notation otherwise.  A value that rounds to zero is
// written without a minus sign.
//
// Rounding is half away from zero on the exact binary value (0.125 with two
// decimals gives 0.13).
//
// Free-format lines: texts are written as they are, every number is preceded
// by one blank; a line that would not start with a blank gets one.  Integers
// are written plainly; reals with seven significant digits, fixed when
// 0.1 <= |x| < 10^7 after rounding ("1.000000", "0.1000000", "1234567."),
// otherwise "1.000000E-02"; zero is "0.000000".  A "%g" scan reads them all.
//
// Free-format reading: numbers separated by blanks, tabs, commas or line ends;
// empty lines are skipped, so a read of N values may span lines.  Every read
// is one statement: what is left of the line holding its last value is
// dropped.  A token that is not a number of the wanted kind makes the read
// return false, drops the rest of its line and leaves the destination
// unchanged.  Integers: [+-]digits within 32 bits.  Reals: [+-] digits with an
// optional point and fraction (or a point and fraction), optional exponent
// with E, e, D or d; a value beyond the float range is refused, one below it
// becomes 0.  "nan", "inf", "1.2.3", "1e" are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/cp866.h"

namespace looplab::console {

// One output item: an integer, a real (single or double) or CP866 text.
// A text item refers to the caller's characters, which must live until the
// statement has been written (a std::vector<Item> built in a loop must not
// hold views of temporaries).
class Item {
public:
    enum class Kind { Integer, Real, Text };

    Item(int v) : kind_(Kind::Integer), int_(v) {}
    Item(long v) : kind_(Kind::Integer), int_(v) {}
    Item(long long v) : kind_(Kind::Integer), int_(v) {}
    Item(unsigned v) : kind_(Kind::Integer), int_(v) {}
    Item(unsigned long v) : kind_(Kind::Integer), int_(static_cast<int64_t>(v)) {}
    Item(unsigned long long v) : kind_(Kind::Integer), int_(static_cast<int64_t>(v)) {}
    Item(float v) : kind_(Kind::Real), real_(v), single_(true) {}
    Item(double v) : kind_(Kind::Real), real_(v) {}
    Item(std::string_view s) : kind_(Kind::Text), text_(s) {}
    Item(const std::string& s) : kind_(Kind::Text), text_(s) {}
    Item(const char* s) : kind_(Kind::Text), text_(s) {}
    // One character of text, e.g. the escape code of the clear-screen sequence.
    Item(char c) : kind_(Kind::Text), char_(c), is_char_(true) {}

    Kind kind() const { return kind_; }
    int64_t integer() const { return int_; }
    double real() const { return real_; }
    bool single() const { return single_; }
    std::string_view text() const { return is_char_ ? std::string_view(&char_, 1) : text_; }

private:
    Kind kind_;
    int64_t int_ = 0;
    double real_ = 0;
    bool single_ = false;
    std::string_view text_;
    char char_ = 0;
    bool is_char_ = false;
};

// ---- Writing -------------------------------------------------------------

// CP866 text of a fixed-format statement, lines ended by '\n' (no final '\n'
// when the statement ends on '\').
std::string format(std::string_view fmt, std::span<const Item> items);
std::string format(std::string_view fmt, std::initializer_list<Item> items = {});

// Formats and sends to the console.
void write(std::string_view fmt, std::span<const Item> items);
void write(std::string_view fmt, std::initializer_list<Item> items = {});

// One free-format line (CP866, ends with '\n').
std::string list_line(std::span<const Item> items);
std::string list_line(std::initializer_list<Item> items);
void write_list(std::span<const Item> items);
void write_list(std::initializer_list<Item> items = {});

// Sends CP866 text to the console as it is (already formatted).
void put(std::string_view cp866);

// ---- Reading from the console ---------------------------------------------
// Output is flushed first.  End of input calls end_of_input().

bool read_numbers(std::span<float> out);
bool read_numbers(std::span<int32_t> out);
bool read_number(float& out);
bool read_number(int32_t& out);

// A prompt that takes one value reads it with read_one: a line holding more
// than one value ("1,5" typed for one and a half, "2 3") is refused instead of
// silently keeping the first, and the prompt says kOneValueOnly.
enum class One { Value, NotANumber, SeveralValues };
One read_one(float& out);
One read_one(int32_t& out);
inline constexpr std::string_view kOneValueOnly = [] {
    using namespace text::literals;
    return " Введите одно число; дробная часть отделяется точкой"_cp;
}();
// read_one for a dialog that refuses in one line and asks again: a line with
// no number writes not_a_number, one with several kOneValueOnly, and false
// is returned; true for the one value.
bool read_one_or_refuse(float& out, std::string_view not_a_number);
bool read_one_or_refuse(int32_t& out, std::string_view not_a_number);

// A whole line as CP866, cut or blank-padded to width (the "(A)"/"(A3)" read).
std::string read_text(std::size_t width);

// True only for "Y" or "y", or the Russian "Д", "д" or "да" in either case
// (CP866), blanks filling the rest of the answer; any other answer is no.
bool is_yes(std::string_view answer);

// One English line on stderr ("<program>: end of input, stopping."), status 2.
[[noreturn]] void end_of_input();
// "Stop - Program terminated." on the console, status 0.
[[noreturn]] void stop_program();

// ---- Terminal boundary -----------------------------------------------------

enum class Encoding {
    Auto,   // decided from the locale on first use
    Cp866,  // bytes pass unchanged
    Utf8,   // CP866 <-> UTF-8 at the boundary
};

// Redirects the console (tests); the streams must outlive their use.
void set_streams(std::istream& in, std::ostream& out);
// Back to std::cin / std::cout.
void reset_streams();
void set_encoding(Encoding e);
// The encoding in effect (Auto resolved).
Encoding encoding();

// ---- Free-format reading from any stream -----------------------------------

// Same token rules as the console, over bytes taken as they are (files are
// CP866); '\r' of CR LF line ends counts as a blank.  A read returns false on
// a bad token or at the end of the stream; at_end() tells the two apart.
class FreeReader {
public:
    explicit FreeReader(std::istream& in);

    bool read(float& out);
    bool read(int32_t& out);
    bool read(std::span<float> out);
    bool read(std::span<int32_t> out);
    // True once a read has met the end of the stream.
    bool at_end() const { return at_end_; }

private:
    std::istream* in_;
    bool at_end_ = false;
};

// Token checks used by both readers (exposed for tests and other parsers).
bool parse_integer(std::string_view token, int32_t& out);
bool parse_real(std::string_view token, float& out);

}  // namespace looplab::console
