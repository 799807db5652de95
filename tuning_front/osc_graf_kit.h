// What the screens of the front end draw with: the font, bars and frames,
// menu items, fitted values and the line under the main menu.  Internal to
// the osc_graf files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graph_shared/help.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_screens.h"

namespace looplab::osc {

namespace sc = looplab::screen;
namespace gs = looplab::graph_shared;  // its help on F1

inline constexpr int kFont = sc::CYRILLIC_FONT;

// Font 11 in `size`, horizontal.
void font(int size);
// A solid bar in `color`.
void fill(int x1, int y1, int x2, int y2, int color);
// A frame of one-pixel bars.
void frame(int x1, int y1, int x2, int y2, int color);

// A value as "%*.*f" writes it after `prefix`, with fewer decimals when it
// would run past `right`.
void gprintf_fit(int x, int y, int right, const char* prefix, double v, int width, int decimals);

// A bar, a frame and a text of the screen tables.
void fill(const screens::Box& b, int color);
void frame(const screens::Box& b, int color);
void text(const screens::Text& t);

// A menu item: its box by set_fill, its text by set_color.
void draw_item(const screens::Item& m, int i, bool highlighted);

// Width of a text in font 11 of `size` (sets that font).
int width_in(int size, std::string_view cp866);
// Appends `text` at x and moves x past it.
void put(std::vector<Piece>& out, int& x, int y, int size, std::string_view text);

// Says in red under the main menu why a calculation gave no results.
void show_message(const std::string& cp866);

}  // namespace looplab::osc
