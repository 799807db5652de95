// Key scripts: the keys a headless run types, and where it takes dumps.
//
//   # comment to the end of the line
//   Down Down*3 Enter      named keys, optionally repeated with *N (1..999)
//   "1.5" Enter            quoted text (UTF-8, typed as CP866 characters;
//                          \" and \\ inside), one key a character
//   @dump menu             dump the screen as it is when the program next
//                          waits for a key
//   PrtSc                  the Print Screen key: the screen saved as
//                          PROGRAM-N.png in the current folder when the
//                          program next waits for a key; the program never
//                          reads it
//
// Named keys (any case): Up Down Left Right Home End PgUp PgDn Ins Del
// F1..F10 (each 0 then its scan code), Enter Esc Backspace Space Tab.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/status.h"

namespace looplab::screen {

// Why a script's keys were not queued: the script is malformed (its line is
// "line N: <what>", in English), or the screen is not the headless one that
// plays scripts.
enum class ScriptFailure { kNone, kMalformed, kNotHeadless };
using ScriptStatus = dos::Status<ScriptFailure>;

}  // namespace looplab::screen

namespace looplab::screen::detail {

struct ScriptItem {
    bool dump = false;
    bool screenshot = false;  // PrtSc
    std::vector<int> keys;  // the bytes the program reads (0 + scan code for extended keys)
    std::string name;       // the dump's name
};

// Parses a script (UTF-8), appending its items to out; kMalformed at the
// first error (what came before it stays appended).
ScriptStatus parse_key_script(std::string_view text, std::vector<ScriptItem>& out);

// A dump name is a plain file stem: letters, digits, '_', '-', '.', not
// starting with '.', at most 64 characters, so a script cannot write outside
// the dump folder.
bool valid_dump_name(std::string_view name);

}  // namespace looplab::screen::detail
