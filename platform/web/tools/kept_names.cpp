// Writes the page's list of the files it keeps for the student (kept_names.js
// beside the page's scripts), from the names the programs themselves use:
// the printer file, the frequency programs' latest print, the suite's object
// and settings files, and the stems of trans_gr's saved graphs (PrtSc's
// pictures are named after the program, from the page's list of programs).
//
//   kept_names OUTPUT.js
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "control_loop/suite_files.h"
#include "frequency_response/printout.h"
#include "platform/dos/dos.h"
#include "transient_graph/pictures.h"

namespace {

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

int main(int argc, char** argv) {
    namespace cl = looplab::control_loop;
    if (argc != 2) {
        std::fprintf(stderr, "usage: kept_names OUTPUT.js\n");
        return 2;
    }
    std::string settings = quoted(cl::kObjectFile);
    for (int c = 0; c < cl::kControllers; ++c) settings += ", " + quoted(cl::SettingsFile(cl::Controller(c)));
    const std::string text =
        "// The files the page keeps, as the programs name them (written by the native\n"
        "// build's kept_names, platform/web/tools).\n"
        "'use strict';\n\n"
        "window.looplabKeptNames = {\n"
        "  printer: " + quoted(looplab::dos::kPrinterFile) + ",\n" +
        "  latestPrint: " + quoted(looplab::freq::kPrintFile) + ",\n" +
        "  settings: [" + settings + "],\n" +
        "  pictures: [" + quoted(looplab::transient_graph::kSetpointPicture) + ", " +
        quoted(looplab::transient_graph::kDisturbancePicture) + "],\n" +
        "};\n";
    const std::string tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "kept_names: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "kept_names: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
