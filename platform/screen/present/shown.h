// What the presenters that show the display to a person share (the window,
// the web page's canvas): the room they keep, the blink and its period.
#pragma once

#include <algorithm>

#include "platform/screen/state.h"

namespace looplab::screen::detail {

// The room: the largest screen a program shows (640x480 VGA), kept for the
// whole run so that the picture keeps one size when a program switches
// between text and graphics; a smaller screen is shown in its middle on
// black.
inline constexpr int kRoomWidth = 640, kRoomHeight = 480;

// The window's scale: the largest whole factor at which the room fits the
// usable area of the screen (without the panels and bars of the desktop),
// at least 1; no larger than wanted when that is set (not 0).
inline int window_scale(int usable_w, int usable_h, int wanted) {
    int fit = std::min(usable_w / kRoomWidth, usable_h / kRoomHeight);
    if (fit < 1) fit = 1;
    return wanted > 0 && wanted < fit ? wanted : fit;
}

// Half a blink period of the VGA text mode (16 frames at 70 Hz, rounded).
inline constexpr unsigned kBlinkHalfMs = 267;

// Whether the picture changes with the blink phase: a text screen with the
// cursor on or a blinking character.
inline bool needs_blink(const Display& d) {
    if (d.gfx.active) return false;
    if ((d.text.cursor_start & 0x20) == 0) return true;
    for (const auto& c : d.text.cells)
        if (c.attr & 0x80) return true;
    return false;
}

// The blink phase at a time in milliseconds: true when blinking things show.
inline bool blink_visible(unsigned long long ms) { return (ms / kBlinkHalfMs) % 2 == 0; }

}  // namespace looplab::screen::detail
