// What the module asks of the page it runs in (page_bridge.cpp holds the
// JavaScript of each): the screen's canvas and keys, the beep, starting
// another program of the suite, the terminal's next line, the PrtSc button.
// Only the page's build has it.
#pragma once

namespace looplab::page {

// ---- The screen's canvas ----------------------------------------------------
// Ties the page's keys and canvas to this instance, the canvas room_w x
// room_h pixels.
void canvas_attach(int room_w, int room_h);
// A paint at the page's next animation frame (once however often asked).
void canvas_request();
// Whether blinking things are in their visible phase in the last picture.
void canvas_phase(bool visible);
// No paint is pending any more.
void canvas_cancel();
// Rows y0 to y1 (exclusive) of an RGBA picture width x height onto the
// canvas, in the middle of its room; whole: the room is cleared first.
void canvas_put(const unsigned char* rgba, int width, int height, int y0, int y1, bool whole);
// Moves up to max waiting key codes into out; how many it moved.
int canvas_take(int* out, int max);
// A wait for a key begins (the keys its screen takes, key-script names) and
// ends.
void canvas_wait_begin(const char* screen_keys);
void canvas_wait_end();
// Yields to the page until a key comes or ms pass (0: until a key).
void canvas_await_key(unsigned ms);
// A square wave of hz, or silence for 0.
void canvas_tone(unsigned hz);
// The page's clock in milliseconds.
double canvas_now();

// ---- Programs of the suite --------------------------------------------------
// The name the page started this instance with (malloc'd, the caller frees).
char* program();
// Runs the named program to its end: its exit status, or -1 with the reason
// in *why (malloc'd, the caller frees).
int run_program(const char* name, char** why);

// ---- The terminal -----------------------------------------------------------
// The next typed line, UTF-8 without its line end (malloc'd, the caller
// frees); yields to the page until it comes.
char* read_line();

// ---- PrtSc -----------------------------------------------------------------
// Offers the page's PrtSc button the function that saves the screen.
void offer_prtsc();

}  // namespace looplab::page
