// Headless presenter: keys from a script, no real time spent, the screen
// dumped to files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/dos.h"
#include "platform/screen/keyscript.h"
#include "platform/screen/present/presenter.h"
#include "platform/screen/render.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/state.h"
#include "platform/text/cp866.h"

namespace looplab::screen::detail {

namespace {

// A program that polls kbhit() this many times in a row with nothing left to
// read is waiting for a key the script will never give.
constexpr int kIdlePollLimit = 10000;

class Headless final : public Presenter {
public:
    std::vector<ScriptItem> items;
    size_t next = 0;
    std::string dump_folder;
    std::string log;
    unsigned long long clock_ms = 0;
    int idle_polls = 0;
    bool warned_font = false;
    bool has_script = true;

    [[noreturn]] void no_script() {
        std::fprintf(stderr, "%s: the program waits for a key and LOOPLAB_KEYS names no key script\n",
                     looplab::dos::program_name().c_str());
        looplab::dos::end_run(looplab::dos::kExitKeysRanOut);
    }

    void fetch_keys(Display& d, bool block) override {
        while (next < items.size()) {
            const ScriptItem& item = items[next++];
            if (item.dump) { dump(d, item.name); continue; }
            if (item.screenshot) { screenshot(d); continue; }
            for (int k : item.keys) d.keys.push_back(k);
            idle_polls = 0;
            return;
        }
        if (block || ++idle_polls > kIdlePollLimit) {
            if (!has_script) no_script();
            keys_exhausted();
        }
    }

    void delay(Display&, unsigned ms) override {
        event("delay " + std::to_string(ms));
        clock_ms += ms;
    }
    void sound(unsigned hz) override { event("sound " + std::to_string(hz)); }
    void nosound() override { event("nosound"); }

    bool dump_at_exit = true;

    void at_exit(Display& d) override {
        if (dump_at_exit) dump(d, "exit");
    }
    // A run-time error ends the program without exit handlers: keep the
    // screen as it was at the fault.
    void restore() override { dump(raw_display(), "exit"); }

    // PrtSc: the picture goes to the current folder, not to the dumps.
    void screenshot(Display& d) {
        const Screenshot shot = save_screenshot(d);
        if (!shot.ok()) report_screenshot_failure(shot);
        event("screenshot " + (shot.ok() ? shot.name : std::string("failed")));
    }

    void event(const std::string& what) { log += std::to_string(clock_ms) + " " + what + "\n"; }

    void warn(const std::string& what) {
        std::fprintf(stderr, "%s: dump: %s\n", looplab::dos::program_name().c_str(), what.c_str());
    }

    // A test reading a dump never sees half of it; the disk need not hold it.
    bool write_text(const std::string& path, const std::string& bytes) {
        if (looplab::dos::write_file_atomic(path, bytes, false)) return true;
        warn(path + ": cannot write");
        return false;
    }

    void dump(Display& d, const std::string& name) {
        event("dump " + name);
        if (dump_folder.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(dump_folder, ec);
        const std::string base = dump_folder + "/" + name;
        if (!d.gfx.active) {
            std::string txt, attr;
            static const char* hex = "0123456789abcdef";
            for (int y = 0; y < kRows; ++y) {
                std::string row(kColumns, ' ');
                for (int x = 0; x < kColumns; ++x) {
                    const Cell c = d.text.cells[size_t(y * kColumns + x)];
                    row[size_t(x)] = char(c.ch);
                    attr += hex[c.attr >> 4];
                    attr += hex[c.attr & 15];
                }
                txt += text::glyphs_to_utf8(row) + "\n";
                attr += "\n";
            }
            write_text(base + ".txt", txt);
            write_text(base + ".attr", attr);
        }
        IndexedFrame frame;
        if (const PictureStatus drawn = render_indexed(d, true, frame); drawn.ok()) {
            if (const PictureStatus written = write_png(base + ".png", frame); !written.ok()) warn(written.line);
        } else if (!warned_font) {
            warned_font = true;
            warn("no picture of the text screen: " + drawn.line);
        }
        write_log();
    }

    // events.log as it stands at each dump.  The first write of a run makes
    // it anew (whole, over a file of an earlier run); later dumps only add
    // what is new, which costs a write where replacing the file would cost a
    // rename over it (2-3 ms on ext4).  A failed append writes it whole again.
    size_t log_written = 0;
    bool log_started = false;

    void write_log() {
        const std::string path = dump_folder + "/events.log";
        if (log_started &&
            looplab::dos::append_file(path, std::string_view(log).substr(log_written))) {
            log_written = log.size();
            return;
        }
        log_started = write_text(path, log);
        log_written = log_started ? log.size() : 0;
    }
};

}  // namespace

// In-process tests dump only where they ask to, never at the test program's exit.
Presenter* make_headless_for_test() {
    auto* h = new Headless;
    h->dump_at_exit = false;
    return h;
}

Presenter* make_headless_from_env() {
    auto* h = new Headless;
    if (const char* f = std::getenv("LOOPLAB_DUMP"); f && *f) h->dump_folder = f;
    const char* k = std::getenv("LOOPLAB_KEYS");
    h->has_script = k && *k;
    if (h->has_script) {
        std::ifstream in(k, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "%s: cannot read the key script %s\n", looplab::dos::program_name().c_str(), k);
            looplab::dos::end_run(looplab::dos::kExitFailure);
        }
        if (const auto parsed = parse_key_script(ss.str(), h->items); !parsed.ok()) {
            std::fprintf(stderr, "%s: key script %s, %s\n", looplab::dos::program_name().c_str(), k,
                         parsed.line.c_str());
            looplab::dos::end_run(looplab::dos::kExitFailure);
        }
    }
    return h;
}

ScriptStatus headless_push_script(Presenter* p, const std::string& script) {
    auto* h = dynamic_cast<Headless*>(p);
    if (!h) return {ScriptFailure::kNotHeadless, "not headless"};
    return parse_key_script(script, h->items);
}

void headless_set_dump_folder(Presenter* p, const std::string& folder) {
    if (auto* h = dynamic_cast<Headless*>(p)) {
        h->dump_folder = folder;
        h->log_started = false;  // the new folder's events.log is made anew
    }
}

std::string headless_log(Presenter* p) {
    auto* h = dynamic_cast<Headless*>(p);
    return h ? h->log : std::string();
}

unsigned long long headless_clock(Presenter* p) {
    auto* h = dynamic_cast<Headless*>(p);
    return h ? h->clock_ms : 0;
}

}  // namespace looplab::screen::detail
