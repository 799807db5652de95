// How long the screen takes: a whole text screen written and turned into
// window pixels, a menu's texts drawn in the stroked font, and the PNG dumps
// of a headless run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "platform/screen/fonts.h"
#include "platform/screen/graphics.h"
#include "platform/screen/render.h"
#include "platform/screen/state.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace {

using namespace looplab::screen;
using namespace looplab::text::literals;

// Times the emulated screen in memory and the PNG dumps made from it. The benchmarks share one
// process-wide display, so each starts with reset_screen and then sets up its own content, and
// what one draws does not reach the next. Text benchmarks write CP866 cells and turn them into
// 640x400 pixels, whole or as separate halves. Graphics ones enter VGAMED first and skip
// themselves if graphresult reports a failure. The two dump benchmarks draw their screen once,
// untimed, and hand it to Dump, which times only rendering and file writing.
void BM_TextScreenRewriteAndRender(benchmark::State& state) {
    const int scale = int(state.range(0));
    reset_screen();
    if (const auto font = detail::text_font(); !font.ok()) {
        state.SkipWithError(font.line.c_str());
        return;
    }
    const std::string row = std::string("║ Расчет переходных процессов: 0.12345 │ ░▒▓ ═══ ") + std::string(31, ' ');
    // The visible text is 49 characters and the padding 31, exactly 80 cells. The cut comes after
    // the conversion because a CP866 character is one byte, while in UTF-8 a cut at 80 bytes would
    // fall inside the text.
    const std::string cp_row = looplab::text::to_cp866(row).substr(0, 80);
    // 80x25 cells of 8x16 pixels make 640x400; scale 2 needs 1280x800.
    std::vector<uint32_t> window(size_t(640 * scale) * size_t(400 * scale));
    detail::Frame frame;
    for (auto _ : state) {
        for (int y = 1; y <= 25; ++y) {
            gotoxy(1, y);
            // The high digit keeps the background blue while the low one changes the text colour
            // by row: row 1 gives 0x11, row 16 gives 0x10 and row 25 gives 0x19.
            textattr(0x10 | (y & 15));
            if (y < 25) cputs(cp_row);
            else { cputs(cp_row.substr(0, 79)); write_char_at_cursor(cp_row[79]); }
        }
        detail::render_frame(detail::raw_display(), true, frame);
        detail::scale_frame(frame, scale, window.data(), 640 * scale);
        benchmark::DoNotOptimize(window.data());
    }
}
BENCHMARK(BM_TextScreenRewriteAndRender)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_StrokedMenuTexts(benchmark::State& state) {
    reset_screen();
    int driver = VGA, mode = VGAMED;
    initgraph(driver, mode, "");
    if (graphresult() != grOk) { state.SkipWithError("no graphics"); return; }
    const std::string_view items[] = {"W(S) объекта"_cp, "Тип регулятора"_cp, "Критерий качества"_cp,
                                      "Параметры расчета"_cp, "Расчет"_cp, "Выход из программы"_cp};
    const int xs[] = {450, 443, 430, 430, 475, 430};
    for (auto _ : state) {
        // The style is set again on each pass because the items below leave size 5 selected, and
        // the title needs 6.
        settextstyle(CYRILLIC_FONT, HORIZ_DIR, 6);
        setcolor(DARKGRAY);
        outtextxy(20, 15, "Расчет настроек регулятора по показателю колебательности"_cp);
        settextstyle(CYRILLIC_FONT, HORIZ_DIR, 5);
        for (int k = 0; k < 6; ++k) {
            setfillstyle(SOLID_FILL, k == 0 ? DARKGRAY : LIGHTGRAY);
            // Neighbouring bars share an edge row: item 0 covers 95 to 110 and item 1 covers 110
            // to 125, so the later bar repaints row 110.
            bar(410, 95 + 15 * k, 590, 110 + 15 * k);
            setcolor(k == 0 ? LIGHTGRAY : DARKGRAY);
            outtextxy(xs[k], 96 + 15 * k, items[k]);
        }
        // The point lies inside the first bar, so the read depends on pixels this pass has drawn.
        benchmark::DoNotOptimize(getpixel(450, 100));
    }
}
BENCHMARK(BM_StrokedMenuTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
void BM_TextRenderOnly(benchmark::State& state) {
    reset_screen();
    const auto* font = looplab::screen::detail::text_font().value;
    std::vector<uint32_t> px(640 * 400);
    for (auto _ : state) {
        // Nothing is written after the reset, so this measures only the conversion of cells to
        // pixels, straight into a buffer 640 pixels wide with no scaling step.
        looplab::screen::detail::render_text(looplab::screen::detail::raw_display().text, *font, true, px.data(), 640);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_TextRenderOnly)->Unit(benchmark::kMicrosecond);
void BM_TextWriteOnly(benchmark::State& state) {
    reset_screen();
    const std::string row(80, 'x');
    for (auto _ : state) {
        for (int y = 1; y <= 24; ++y) { gotoxy(1, y); cputs(row); }
    }
}
BENCHMARK(BM_TextWriteOnly)->Unit(benchmark::kMicrosecond);
}

namespace {

// One dump as a headless run makes it: the display rendered as colour
// numbers, PNG-encoded and put in place as a new file of its folder.
void Dump(benchmark::State& state) {
    detail::IndexedFrame frame;
    // The process id keeps two benchmark runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("looplab-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    int n = 0;
    for (auto _ : state) {
        // The counter gives each pass a name of its own, so a write never replaces an earlier
        // dump.
        const std::string path = (dir / ("dump" + std::to_string(n++) + ".png")).string();
        detail::render_indexed(detail::raw_display(), true, frame);
        if (const auto written = detail::write_png(path, frame); !written.ok()) {
            state.SkipWithError(written.line.c_str());
            // Leaves the loop instead of returning, so the folder is still removed below.
            break;
        }
        // A run's folder holds a few dumps, not thousands.
        state.PauseTiming();
        // Deleting happens with the clock stopped, so it is not counted as part of the dump.
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}

void BM_DumpTextScreen(benchmark::State& state) {
    reset_screen();
    const std::string row = looplab::text::to_cp866(
        std::string("║ Расчет переходных процессов: 0.12345 │ ░▒▓ ═══ ") + std::string(31, ' ')).substr(0, 80);
    for (int y = 1; y <= 24; ++y) {
        gotoxy(1, y);
        textattr(0x10 | (y & 15));
        cputs(row);
    }
    Dump(state);
}
BENCHMARK(BM_DumpTextScreen)->Unit(benchmark::kMicrosecond);

// A graph screen of the programs: frame, grid, a curve and labels (640x350).
void BM_DumpGraphicsScreen(benchmark::State& state) {
    reset_screen();
    int driver = VGA, mode = VGAMED;
    initgraph(driver, mode, "");
    if (graphresult() != grOk) { state.SkipWithError("no graphics"); return; }
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 639, 349);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    bar(40, 30, 600, 320);
    setcolor(DARKGRAY);
    for (int x = 40; x <= 600; x += 56) line(x, 30, x, 320);
    for (int y = 30; y <= 320; y += 29) line(40, y, 600, y);
    setcolor(RED);
    // Each segment ends where the next begins, because x - 39 is the next pass's x - 40. The curve
    // falls from y = 300 at x = 40 to 300 - 313600 / 1200 = 39 at x = 600, inside the frame's 30
    // to 320.
    for (int x = 40; x < 600; ++x) line(x, 300 - (x - 40) * (x - 40) / 1200, x + 1, 300 - (x - 39) * (x - 39) / 1200);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(WHITE);
    // The labels follow the 56-pixel grid step; five characters of the 8-pixel font take 40, so
    // they do not touch.
    for (int k = 0; k < 10; ++k) outtextxy(44 + 56 * k, 325, "0.123"_cp);
    outtextxy(200, 10, "Кривая настроек регулятора"_cp);
    Dump(state);
}
BENCHMARK(BM_DumpGraphicsScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
