// The field editor of the forms: digits typed into a red bar, Backspace,
// and the key that ends the edit handed on to the form.
#include <cstdlib>
#include <string>

#include "tuning_front/gprintf.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_kit.h"

namespace looplab::osc {

int int_to_ch(int ch) { return ch >= '0' && ch <= '9' ? ch - '0' : ch; }

void char_to_monitor(int x, int y, int ch) {
    if (ch >= '0' && ch <= '9')
        gprintf(x, y, "%d", int_to_ch(ch));
    else if (ch == '+' || ch == '-' || ch == '.')
        gprintf(x, y, "%c", int_to_ch(ch));
}

namespace {

// The field editor shared by the integer and real fields: returns the text
// typed; sets `move` from the key that ended it.
std::string edit_field(int left, int top, int x0, int y, int width, int key, bool real) {
    const gs::KeysScope keys(screens::kFieldKeys);
    fill(left, top, 365, top + 10, sc::RED);
    sc::setcolor(sc::LIGHTGRAY);
    std::string typed;
    int x = x0;
    const int limit = x0 + width * 7;
    // The buffer holds nine characters; what comes after them is dropped.
    auto append = [&](int c) {
        if (typed.size() >= 9) return;
        typed.push_back(static_cast<char>(c));
        char_to_monitor(x, y, c);
        x += 7;
    };
    if ((key >= '0' && key <= '9') || (real && key == '.')) append(key);
    for (;;) {
        const int c = sc::getch();
        if (c >= '0' && c <= '9') {
            if (x < limit) append(c);
        } else if (real && (c == '+' || c == '-' || c == '.')) {
            append(c);
        } else if (c == sc::kBackspace) {
            if (!typed.empty()) {
                typed.pop_back();
                fill(x - 7, y + 1, x, y + 10, sc::RED);
                x -= 7;
                sc::setcolor(sc::LIGHTGRAY);
            }
        } else if (c == sc::kEnter || c == sc::scan::Down) {
            osc.move = sc::scan::Down;
            break;
        } else if (c == sc::scan::Up) {
            osc.move = sc::scan::Up;
            break;
        }
    }
    return typed;
}

}  // namespace

int16_t record_int(int left, int top, int x0, int y, int width, int key) {
    const std::string typed = edit_field(left, top, x0, y, width, key, false);
    // Only digits reach the text, at most nine of them: no overflow of int.
    const int v = std::atoi(typed.c_str());
    fill(left, top, 365, top + 10, sc::LIGHTGRAY);
    return static_cast<int16_t>(v > 32767 ? 32767 : v);
}

float record_float(int left, int top, int x0, int y, int width, int key) {
    const std::string typed = edit_field(left, top, x0, y, width, key, true);
    const float v = static_cast<float>(std::strtod(typed.c_str(), nullptr));
    fill(left, top, 365, top + 11, sc::LIGHTGRAY);
    return v;
}

}  // namespace looplab::osc
