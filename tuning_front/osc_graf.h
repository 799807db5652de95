// The tuning front end: task globals, the forms, the run of the core, the
// results graph and table, and the two printed reports.
//
// The program keeps its whole state in one struct (`osc`), named and typed
// as the task globals are named everywhere in the suite: 16-bit integers,
// 32-bit reals.  The pure parts (exchange-file text, reading the result
// back, the printed reports, the graph's scaling) take the state as an
// argument so they can be checked without a screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/numeric_fault.h"
#include "platform/dos/status.h"
#include "platform/screen/graphics.h"
#include "control_loop/suite_files.h"
#include "tuning_exchange/exchange.h"

namespace looplab::osc {

inline constexpr int16_t TRUE = 1;
inline constexpr int16_t FALSE = 0;

inline constexpr int kRows = tuning_exchange::kRows;  // rows of the result table read back
inline constexpr int kMaxM = 3;         // numerator degree limit of the form
inline constexpr int kMaxN = 5;         // denominator degree limit of the form
inline constexpr int kMaxNW = 100;      // rows the arrays hold

// Name of the exchange file shared with osc_f1, in the current directory.
inline constexpr const char* kExchangeFile = tuning_exchange::kFileName;

// Scaling of the results graph (value per pixel, pixel of zero, tick steps).
struct Scaling {
    float min_abc = 0, max_abc = 0, prise_abc = 0;
    float min_ord = 0, max_ord = 0, prise_ord = 0;
    int16_t null_abc = 0, null_ord = 0;
    float step_abc = 0, step_ord = 0;
    // The boxes of the tick labels written, once the axes are drawn.
    std::vector<screen::TextBox> tick_labels;
};

// The task's object is the suite's record (ten coefficients, 16-bit
// degrees); the rest of the task, the results and the screens' state follow.
struct OscState : control_loop::TransferFunction<float, 10> {
    OscState() {
        N = 2;
        K = 1.0f;
        TAU = 0.5f;
        b.fill(1);
        a.fill(1);
    }

    // The task.
    int16_t CONTR = 1;
    float W0 = 0.0f;
    float DELTA_W = 0.1f;
    int16_t N_W = 15;
    int16_t VIBR = 1;
    float exponent_vibr = 1.6f;
    float ALFA = 0.0f;

    // The result table: frequency, K0, K1, K2, row marker.
    float w[kRows] = {};
    float k0[kRows] = {};
    float k1[kRows] = {};
    float k2[kRows] = {};
    float sign[kRows] = {};

    // Menus and forms.
    int16_t CURRENT_PUNKT = 0;
    int16_t EXIT_PROGRAMM = 0;
    int16_t move = 0;
    int16_t sub_punkt = 3;
    int16_t esc_sub_menu = 0;
    // The table on the screen above the results menu: the first row of its
    // page (0: none shown) and the row chosen with Up/Down (0: none).
    int16_t table_first = 0;
    int16_t table_marked = 0;

    Scaling scale;

    // The core to start; empty: the osc_f1 next to this program's executable.
    std::filesystem::path core;
};

extern OscState osc;

// ---- pure parts -----------------------------------------------------------

// The task of the forms as the exchange file carries it (the degrees kept
// to the forms' limits).
tuning_exchange::Task exchange_task(const OscState& s);
// That task's text (CR LF line ends).
std::string task_text(const OscState& s);

// Reads the result table (up to 500 numbers, row after row of five) from the
// exchange file's text into s.  Returns how many numbers were read; reading
// stops at the first text that is not a finite number.
int read_results(std::string_view text, OscState& s);

// Why a run of the core failed, as one Russian line (CP866), or "" when
// `status` says the result table is in the file.
std::string core_failure_text(int status);

// How a calculation ends: done, refused (the line, shown in red under the
// main menu), or without a core to run (the line: why it could not be
// started, for main to say before it ends the program).
enum class CalculationFailure { kNone, kRefused, kCoreNotStarted };
using CalculationStatus = dos::Status<CalculationFailure>;

// The core's run judged: its exit status, then the table read back (through
// read_file, asked only when the status says the table is there).  Done,
// with the rows copied into s; or refused with the line saying why (the
// core's failure, a file that cannot be read or holds fewer than 500
// numbers, a short table without a single setting past its first row), s
// untouched.
CalculationStatus take_results(int status, const std::function<std::optional<std::string>()>& read_file,
                               OscState& s);

// ---- the suite's object and settings (control_loop/suite_files.h) ----------

// The object read from "w.dat" (read: nullopt for no file) into the task's
// fields, or the line (CP866) that says why not: a file that cannot be read,
// an object of degrees above the form's; then s is left as it was.
std::string take_suite_object(OscState& s, const std::optional<control_loop::FileStatus>& read,
                              const control_loop::Object& w);
// The same from the file of the current folder.
std::string load_suite_object(OscState& s);
// The task's object as the files carry it; nullopt for a value beyond Real.
std::optional<control_loop::Object> suite_object(const OscState& s);
// Writes it to "w.dat"; "" or the line saying why it was not written.
std::string save_suite_object(const OscState& s);

// Row `row` of the result table written as the settings of the law's
// controller in trans_gr (PI and PD into the PID's, the missing gain 0),
// the file's working frequency kept; the line saying what went where.
struct SettingsTransfer {
    bool written;
    std::string line;  // CP866
};
SettingsTransfer transfer_settings(const OscState& s, int row);

// The two printed reports (CP866, tabs, LF line ends): the source data ...
std::string print_data_text(const OscState& s);
// ... and the results table.
std::string print_res_text(const OscState& s);
// Blanks after a value of the results report, so that its column's star
// stays in place: 4 up to 10, one fewer for a sign and per power of ten above.
int probel_calc(float x);

// Tick step for a range so that it gets about `count` ticks.
double step_find(double max, double min, int count);

// Smallest of k0 (i 0), k1 (1) or k2 (2) over all 100 rows.
float find_min(const OscState& s, int i);
// Largest of k0 (i 0), k1 (1) or k2 (2) over all 100 rows.
float find_max(const OscState& s, int i);

// The graph's quantities and scale as paint_grafik chooses them; a range of
// zero width is widened around its value so that it can still be drawn.
Scaling graph_scaling(const OscState& s);

// Pixel column of a value on the graph (clamped to what a pixel can hold).
int pixel_x(const Scaling& sc, float v);
// Pixel row of a value on the graph (clamped likewise).
int pixel_y(const Scaling& sc, float v);
// A float pixel position truncated as an integer assignment does, clamped.
int16_t to_pixel(float v);

// Holds the floating-point traps for a scope: values read from the core's
// file may be extreme, and scaling them for the screen must not end the run.
using QuietFp = dos::FaultGuard;

// Rows of the results table per page.
inline constexpr int kTableRowsPerPage = 26;
// Rows the table and the report list: rows 1 .. N_W - 1 of the result.
int table_row_count(const OscState& s);

// ---- screens --------------------------------------------------------------

// A text drawn with its left top at (x, y) in font 11 of `size`.
struct Piece {
    int x, y, size, color;
    std::string text;  // CP866
};
// Draws the pieces, each in its size and colour.
void draw(const std::vector<Piece>& pieces);

// The texts made of pieces, each placed after the measured width of the
// ones before it (graphics must have started): the object form's formula
// W(S) = K*B(S)/A(S)*e^(-tS) with its limits, the marks and the fraction bar
// (at y 73) ...
struct Formula {
    std::vector<Piece> pieces;
    int mark1, bar_x1, bar_x2, mark2;
};
Formula object_formula();
// ... the start frequency with its index and the step with its delta ...
std::vector<Piece> calcul_labels();
// ... and the controller form's "Выбран ПИ-регулятор" for the law `contr`.
std::vector<Piece> contr_status(int contr);

// Starts the 640x350 graphics with the Cyrillic font.  Returns the graphics
// result, sc::grOk or the start-up error, which main says ("GraphResult =
// N" and its message) before it ends with status 1.
int init_of_graf();
// Clears the screen to the background: the border and the title.
void back_main();
// Draws the main menu with `item` (0..5) lit.
void main_menu(int16_t item);
// Draws one item of the main menu, lit when `active` is TRUE.
void punkt_menu(int16_t item, int16_t active);
// Leaves graphics and deletes the exchange file.
void end_of_graphik();
// Deletes the exchange file (never a folder of that name) at every end of the
// program: a normal one, the key script run out, the window closed or lost.
void remove_exchange_file_at_exit();
// The file stays after all: the core could not be started.
void keep_exchange_file();

// The fill of item i's box: dark grey when it is lit, light grey otherwise.
void set_fill(int i, int highlighted);
// The colour of item i's text: light grey when it is lit, dark grey otherwise.
void set_color(int i, int highlighted);
// Erases the area of the forms.
void close_punkt();

// The object form: the degrees m and n, the coefficients, K and the delay.
void programm_in_Wob();
// The controller form: the law and, for laws 3 to 5, ALFA.
void programm_in_contr();
// The criterion form: index M or Me and its value.
void programm_in_crit();
// The calculation-parameters form: W0, DELTA_W and N_W.
void programm_in_calcul();

// The integer editor over the bar at (left, top): digits from (x0, y), at
// most `width` of them, `key` the first when it is one; sets `move` from the
// key that ended the edit and returns the value (at most 32767).
int16_t record_int(int left, int top, int x0, int y, int width, int key);
// The real editor likewise, taking '+', '-' and '.' as well; returns the
// number the text starts with (0 when none).
float record_float(int left, int top, int x0, int y, int width, int key);
// Draws a typed digit, sign or point at (x, y); other keys draw nothing.
void char_to_monitor(int x, int y, int ch);
// The value of a digit's code; any other code as it is.
int int_to_ch(int ch);

// The calculation: writes the task, runs the core, reads the rows back and
// shows the graph and the results menu, or the line saying why not.
CalculationStatus programm_calcul_osc();
// Erases the line a failed calculation left under the main menu.
void clear_message();
// Draws the results menu with `item` (0..3) lit and remembers it.
void sub_menu(int16_t item);
// The results menu's key loop, until "В основное меню" is chosen.
void serch_sub_menu();
// The results table, page after page, over the graph.
void show_hide_frec();
// Up (step -1) or Down (+1) on the table shown: the chosen row moves, its
// page drawn where it is.
void mark_table_row(int step);
// Space on the table: the chosen row's gains written to trans_gr's settings
// file of the law's controller; the line under the table says what and where.
void pass_marked_row();
// The graph of the setting curve, point by point.
void paint_grafik();
// A "w=" label of the setting curve, where paint_grafik writes it: its left
// top at the point, in font 11 of size 4.
struct CurveLabel {
    int row = 0;  // of the result table
    std::string text;
    screen::TextBox box;
    // False: its box would overlap a tick label or a label written before
    // it, so only the point's circle is drawn.
    bool written = true;
};
// The labels of the curve's points in the order they are drawn, against the
// tick labels of s.scale (graphics must be on, the axes drawn).
std::vector<CurveLabel> curve_labels(const OscState& s);
// Prints the source data; a failure is said over the results menu.
void print_data();
// Prints the results table; a failure is said likewise.
void print_res();

}  // namespace looplab::osc
