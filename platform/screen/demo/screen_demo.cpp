// A look at the screen platform: a text screen, then two graphics screens.
// Typed characters are echoed on the text screen until Enter (F10 there
// ends the program through the run-time error report, F9 beeps); each graphics
// screen waits for a key.  Used by the presenter tests and for looking at.
#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

using namespace looplab::screen;
using namespace looplab::text::literals;

namespace {

// Walks through the screen calls by hand: a text screen with an echo loop, a detected graphics
// mode, then a switch to VGAMED. The three screens run in that order on one shared display, whose
// window, colours, text style and justification stay as last set until changed. graphics_vga
// starts the graphics system, and graphics_ega only changes its mode, so it must come second; it
// also closes graphics at the end.
void text_screen() {
    textattr(0x1F);
    clrscr();
    // After this call clrscr, gotoxy and cputs work within a field of 76 by 11 cells. The second
    // clrscr therefore recolours only that field and leaves the 0x1F border around it.
    window(3, 2, 78, 12);
    textattr(0x3E);
    clrscr();
    cputs("╔══════════════════════ Экран текста ═══════════════════════╗\n"_cp);
    cputs("║ Цвета: "_cp);
    for (int c = 0; c < 16; ++c) {
        // Sixteen foreground colours on the same cyan background. 0xDB is the full block in CP866,
        // so the cell shows the foreground alone, and colour 3 merges with the background.
        textattr(0x30 | c);
        putch(char(0xDB));
    }
    textattr(0x3E);
    cputs("  Блик: "_cp);
    // The top bit of the attribute asks for blinking; the colours stay those of 0x3E.
    textattr(0x3E | 0x80);
    cputs("мигает"_cp);
    textattr(0x3E);
    // About 90 characters in a window 76 wide, so the tail has to wrap onto the next row.
    cputs("\n║ Перенос в окне и прокрутка: ABCDEFGHIJKLMNOPQRSTUVWXYZ абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_cp);
    // Back to the whole screen first, because gotoxy counts from the window's corner and (80, 25)
    // lies outside the smaller one.
    window(1, 1, 80, 25);
    gotoxy(80, 25);
    textattr(0x1F);
    write_char_at_cursor('X');  // the last cell, no scroll
    gotoxy(3, 14);
    cputs("Введите текст и Enter: "_cp);
    set_cursor_shape(0x20, 0);
    for (;;) {
        const int k = getch();
        if (k == kEnter) break;
        // A zero means an extended key whose scan code comes from the next getch. Without that
        // second read the code would be taken for a typed character on the next turn.
        if (k == 0) {
            const int s = getch();
            if (s == scan::F10) looplab::dos::runtime_error(looplab::dos::kDivisionByZero);
            // F9 is also echoed: after the 100 ms tone control falls through to the " [0 code]"
            // output below.
            if (s == scan::F9) {
                sound(880);
                delay(100);
                nosound();
            }
            cputs(" [0 "_cp);
            cputs(std::to_string(s));
            cputs("]"_cp);
            continue;
        }
        putch(char(k));
    }
}

void graphics_vga() {
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    // The outcome of initgraph is known only through graphresult, so it is read before any
    // drawing; on failure the run ends with a failure exit code.
    if (const int r = graphresult(); r != grOk) {
        std::fprintf(stderr, "Graphics error: %s\n", grapherrormsg(r).c_str());
        looplab::dos::end_run(looplab::dos::kExitFailure);
    }
    setbkcolor(LIGHTGRAY);
    cleardevice();
    setcolor(WHITE);
    rectangle(0, 0, getmaxx(), getmaxy());
    line(135, 0, 135, getmaxy());
    setcolor(DARKGRAY);
    rectangle(155, 10, 615, getmaxy() - 9);
    line(155, 240, 615, 240);
    line(170, 10, 170, getmaxy() - 9);
    const int colors[] = {BLUE, RED, GREEN, CYAN, MAGENTA};
    for (int i = 0; i < 5; ++i) {
        setcolor(colors[i]);
        moveto(170, 240);
        // The remainder folds a steep line back to the axis, keeping y between 41 and 240. For i =
        // 4, x = 390 gives 195 and y = 45, while x = 400 gives 200 % 200 = 0 and y = 240. The
        // first four lines reach at most 172 and never fold.
        for (int x = 0; x <= 430; x += 10) lineto(170 + x, 240 - (x * (i + 1)) / 10 % 200);
        circle(300 + 40 * i, 120, 2 + 3 * i);
    }
    setcolor(DARKGRAY);
    // Stays in force for the texts below, whose coordinates are therefore centres, until the
    // justification changes before the vertical text.
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    outtextxy(627, 240, "Re"_cp);
    outtextxy(170, 6, "Im"_cp);
    settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    // to_string gives six decimals, so "0.500000" is cut to "0.5"; the labels run from 0.5 to 2.0,
    // 100 pixels apart.
    for (int t = 1; t <= 4; ++t) outtextxy(170 + 100 * t, 247, std::to_string(t * 0.5).substr(0, 3));
    outtextxy(400, 400, "Hз(t) Hв(t) w=0.15"_cp);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    const char* question[] = {"Желаете", "изменить", "параметры", "цикла?"};
    for (int i = 0; i < 4; ++i) outtextxy(65, 200 + 10 * i, looplab::text::to_cp866(question[i]));
    setfillstyle(SOLID_FILL, YELLOW);
    // One pixel larger on each side than the red bar drawn next, which leaves a yellow outline. In
    // the other order the red would be covered.
    bar(69, 249, 101, 261);
    setfillstyle(SOLID_FILL, RED);
    bar(70, 250, 100, 260);
    setcolor(DARKGRAY);
    rectangle(30, 250, 60, 260);
    outtextxy(45, 256, "НЕТ"_cp);
    setcolor(YELLOW);
    outtextxy(85, 256, "ДА"_cp);
    std::vector<uint8_t> image;
    // The rectangle takes in both buttons, x 29 to 101 and y 249 to 261, and the copy lands 51
    // pixels lower. It must follow the button drawing, as it takes the pixels as they are now.
    getimage(29, 249, 101, 261, image);
    putimage(29, 300, image, COPY_PUT);
    settextjustify(LEFT_TEXT, BOTTOM_TEXT);
    settextstyle(DEFAULT_FONT, VERT_DIR, 2);
    setcolor(BLUE);
    outtextxy(20, 460, "Вертикаль"_cp);
    getch();
}

void graphics_ega() {
    setgraphmode(VGAMED);
    setbkcolor(LIGHTGRAY);
    cleardevice();
    setfillstyle(SOLID_FILL, MAGENTA);
    // Four solid bars form the frame, two rows thick at the top and three pixels on the other
    // sides.
    bar(7, 4, 633, 5); bar(7, 4, 9, 346); bar(631, 4, 633, 346); bar(7, 344, 633, 346);
    setcolor(DARKGRAY);
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 6);
    outtextxy(20, 15, "Расчет настроек регулятора по показателю колебательности"_cp);
    const char* items[] = {"W(S) объекта", "Тип регулятора", "Критерий качества",
                           "Параметры расчета", "Расчет", "Выход из программы"};
    const int xs[] = {450, 443, 430, 430, 475, 430};
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 5);
    for (int k = 0; k < 6; ++k) {
        // The first item gets the two colours swapped, which shows it as the selected one.
        setfillstyle(SOLID_FILL, k == 0 ? DARKGRAY : LIGHTGRAY);
        bar(410, 95 + 15 * k, 590, 110 + 15 * k);
        setcolor(k == 0 ? LIGHTGRAY : DARKGRAY);
        outtextxy(xs[k], 96 + 15 * k, looplab::text::to_cp866(items[k]));
    }
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 4);
    setcolor(BLUE);
    outtextxy(145, 200, "*  частота  *      K0      *      K1      *"_cp);
    outtextxy(145, 209, "0.100000      1.234567      -0.500000"_cp);
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 3);
    outtextxy(145, 230, "Размер 3: Начальная частота"_cp);
    getch();
    closegraph();
}

}  // namespace

// The display is opened before any screen is drawn.
int main() {
    looplab::dos::enable_fp_traps();  // the window must work under the programs' traps
    open_display();
    text_screen();
    graphics_vga();
    graphics_ega();
    return 0;
}
