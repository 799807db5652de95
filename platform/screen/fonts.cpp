// Loading of the PSF, Hershey and misc-fixed fonts, and the combined stroked
// fonts.
#include "platform/screen/fonts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/screen/font_files.h"
#include "platform/text/cp866.h"

namespace looplab::screen::detail {

namespace {

std::string font_folder(const char* system_folder) {
    if (const char* f = std::getenv("LOOPLAB_FONTS"); f && *f) return f;
    return system_folder;
}

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Where each Cyrillic letter sits in the Hershey Cyrillic set, which puts
// them on the Latin keys.
struct CyrSlot { char key; char16_t letter; };
constexpr CyrSlot kCyrillicSlots[] = {
    {'A', u'А'}, {'B', u'Б'}, {'V', u'В'}, {'G', u'Г'}, {'D', u'Д'}, {'[', u'Е'}, {'H', u'Ж'},
    {'Z', u'З'}, {'I', u'И'}, {'E', u'Й'}, {'K', u'К'}, {'L', u'Л'}, {'M', u'М'}, {'N', u'Н'},
    {'O', u'О'}, {'P', u'П'}, {'R', u'Р'}, {'S', u'С'}, {'T', u'Т'}, {'Y', u'У'}, {'F', u'Ф'},
    {'X', u'Х'}, {'`', u'Ц'}, {'J', u'Ч'}, {'Q', u'Ш'}, {'W', u'Щ'}, {']', u'Ъ'}, {'$', u'Ы'},
    {'_', u'Ь'}, {'C', u'Э'}, {'U', u'Ю'}, {'^', u'Я'},
    {'a', u'а'}, {'b', u'б'}, {'v', u'в'}, {'g', u'г'}, {'d', u'д'}, {'{', u'е'}, {'h', u'ж'},
    {'z', u'з'}, {'i', u'и'}, {'e', u'й'}, {'k', u'к'}, {'l', u'л'}, {'m', u'м'}, {'n', u'н'},
    {'o', u'о'}, {'p', u'п'}, {'r', u'р'}, {'s', u'с'}, {'t', u'т'}, {'y', u'у'}, {'f', u'ф'},
    {'x', u'х'}, {'%', u'ц'}, {'j', u'ч'}, {'q', u'ш'}, {'w', u'щ'}, {'|', u'ъ'}, {'&', u'ы'},
    {'~', u'ь'}, {'c', u'э'}, {'u', u'ю'}, {'}', u'я'},
};

using Stroke = std::vector<std::array<int8_t, 2>>;

float distance_to_stroke(float px, float py, const Stroke& s) {
    float best = 1e9f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float ax = s[i][0], ay = s[i][1];
        const float bx = s[i + 1 < s.size() ? i + 1 : i][0], by = s[i + 1 < s.size() ? i + 1 : i][1];
        const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.f;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const float ex = ax + t * dx - px, ey = ay + t * dy - py;
        best = std::min(best, ex * ex + ey * ey);
    }
    return std::sqrt(best);
}

// A stroke is dropped when every point along it lies within 1.5 units of a
// stroke already kept.
void make_thin(StrokeGlyph& g) {
    g.thin.clear();
    for (const auto& s : g.strokes) {
        bool redundant = !g.thin.empty() && !s.empty();
        for (size_t i = 0; redundant && i < s.size(); ++i) {
            const size_t j = i + 1 < s.size() ? i + 1 : i;
            for (int k = 0; redundant && k < 4; ++k) {
                const float t = float(k) / 4.f;
                const float px = s[i][0] + t * float(s[j][0] - s[i][0]);
                const float py = s[i][1] + t * float(s[j][1] - s[i][1]);
                bool near = false;
                for (const auto& kept : g.thin)
                    if (distance_to_stroke(px, py, kept) <= 1.5f) { near = true; break; }
                redundant = near;
            }
        }
        if (!redundant) g.thin.push_back(s);
    }
    // Serifs are short level strokes on the cap line, the x-height, the
    // baseline or the descender line.
    g.tiny.clear();
    for (const auto& s : g.thin) {
        const bool serif = s.size() == 2 && s[0][1] == s[1][1] && std::abs(s[1][0] - s[0][0]) <= 7 &&
                           (s[0][1] == -12 || s[0][1] == -5 || s[0][1] == 9 || s[0][1] == 16);
        if (!serif) g.tiny.push_back(s);
    }
}

StrokeGlyph lowered(const StrokeGlyph& capital) {
    constexpr int kXHeight = -5;
    const int base = StrokeFont::kBaseline, span = base - StrokeFont::kCapTop;
    StrokeGlyph g = capital;
    for (auto& stroke : g.strokes)
        for (auto& p : stroke) {
            p[0] = int8_t(std::lround(p[0] * 0.85));
            p[1] = int8_t(base - std::lround(double(base - p[1]) * (base - kXHeight) / span));
        }
    g.left = int(std::lround(g.left * 0.85));
    g.right = int(std::lround(g.right * 0.85));
    return g;
}

// The Latin and Cyrillic files as one font; a failure names the file.
FontResult<std::unique_ptr<StrokeFont>> combine(const std::string& latin_path, const std::string& cyr_path) {
    auto latin_text = read_font_file(latin_path);
    if (!latin_text.ok()) return FontStatus(latin_text);
    auto latin = parse_jhf(latin_text.value);
    if (!latin.ok()) return FontStatus{latin.kind, latin_path + ": " + latin.line};
    auto cyr_text = read_font_file(cyr_path);
    if (!cyr_text.ok()) return FontStatus(cyr_text);
    auto cyr = parse_jhf(cyr_text.value);
    if (!cyr.ok()) return FontStatus{cyr.kind, cyr_path + ": " + cyr.line};
    if (latin.value.size() < 95 || cyr.value.size() < 95)
        return FontStatus{FontFailure::kMalformed,
                          (latin.value.size() < 95 ? latin_path : cyr_path) + ": fewer than 95 glyphs"};
    auto font = std::make_unique<StrokeFont>();
    for (size_t i = 0; i < 95; ++i) font->glyphs[32 + i] = latin.value[i];
    for (const auto& s : kCyrillicSlots) {
        const int code = text::from_unicode(s.letter);
        font->glyphs[size_t(code)] = cyr.value[size_t(s.key - 32)];
    }
    // The Cyrillic set repeats the capital Э on the key of the small one, so
    // "Коэффициент" would show a capital in the middle of the word: the small
    // letter is the capital brought down to the x-height and narrowed.
    font->glyphs[size_t(text::from_unicode(U'э'))] = lowered(font->glyphs[size_t(text::from_unicode(U'Э'))]);
    // Its small з (and the capital, brought down) has a hooked top that reads
    // as "а" a few pixels high; the figure 3 brought down reads as з.
    font->glyphs[size_t(text::from_unicode(U'з'))] = lowered(font->glyphs['3']);
    // Blanks and asterisks as wide as a digit: the programs line up table
    // rules, headers and index marks by counting characters.
    for (unsigned char c : {' ', '*'}) {
        auto& g = font->glyphs[c];
        const int digit = font->glyphs['0'].right - font->glyphs['0'].left;
        if (g.right - g.left < digit) { g.left = -digit / 2; g.right = digit - digit / 2; }
    }
    for (auto& g : font->glyphs) make_thin(g);
    // The no-break space of CP866 draws as a blank.
    font->glyphs[0xFF] = font->glyphs[' '];
    return FontResult<std::unique_ptr<StrokeFont>>(std::move(font));
}

struct Cache {
    std::unique_ptr<BitmapFont> text16, bitmap8;
    std::unique_ptr<StrokeFont> stroked, small;
    FontStatus text16_status, bitmap8_status, stroked_status, small_status;
    bool text16_tried = false, bitmap8_tried = false, stroked_tried = false, small_tried = false;
    std::array<std::unique_ptr<PixelFace>, kPixelSizes> pixel;
    std::array<FontStatus, kPixelSizes> pixel_status;
    std::array<bool, kPixelSizes> pixel_tried{};
};
// Never destroyed: the exit dump draws after static destructors have run.
Cache& cache() { static Cache* c = new Cache; return *c; }

template <class Font>
FontResult<const Font*> loaded(const std::unique_ptr<Font>& slot, const FontStatus& status) {
    if (!slot) return status;
    return FontResult<const Font*>(slot.get());
}

FontResult<const BitmapFont*> load_bitmap(std::unique_ptr<BitmapFont>& slot, bool& tried, FontStatus& status,
                                          const char* file, int want_height) {
    if (!tried) {
        tried = true;
        const std::string path = font_folder("/usr/share/consolefonts") + "/" + file;
        auto bytes = read_font_file(path);
        if (!bytes.ok()) {
            status = bytes;
        } else if (auto f = parse_psf(bytes.value); !f.ok()) {
            status = {f.kind, path + ": " + f.line};
        } else if (f.value.height != want_height) {
            status = {FontFailure::kMalformed, path + ": glyphs are " + std::to_string(f.value.height) +
                                                   " rows high, not " + std::to_string(want_height)};
        } else {
            slot = std::make_unique<BitmapFont>(std::move(f.value));
        }
    }
    return loaded(slot, status);
}

FontResult<const StrokeFont*> load_stroked(std::unique_ptr<StrokeFont>& slot, bool& tried, FontStatus& status,
                                           const char* latin) {
    if (!tried) {
        tried = true;
        const std::string dir = font_folder("/usr/share/hershey-fonts");
        auto font = combine(dir + "/" + latin, dir + "/cyrillic.jhf");
        status = font;
        slot = std::move(font.value);
    }
    return loaded(slot, status);
}

}  // namespace

FontResult<BitmapFont> parse_psf(const std::string& b) {
    constexpr auto kBad = FontFailure::kMalformed;
    BitmapFont f;
    size_t offset = 0, count = 0, bytes_per_glyph = 0;
    if (b.size() >= 4 && uint8_t(b[0]) == 0x36 && uint8_t(b[1]) == 0x04) {
        count = (uint8_t(b[2]) & 1) ? 512 : 256;
        f.height = uint8_t(b[3]);
        offset = 4;
        bytes_per_glyph = size_t(f.height);
    } else if (b.size() >= 32 && uint8_t(b[0]) == 0x72 && uint8_t(b[1]) == 0xB5 &&
               uint8_t(b[2]) == 0x4A && uint8_t(b[3]) == 0x86) {
        offset = le32(b, 8);
        count = le32(b, 16);
        bytes_per_glyph = le32(b, 20);
        f.height = int(le32(b, 24));
        const uint32_t width = le32(b, 28);
        if (width != 8 || bytes_per_glyph != size_t(f.height) || offset < 32) {
            return FontStatus{kBad, "not an 8-pixel-wide font"};
        }
    } else {
        return FontStatus{kBad, "not a PSF font"};
    }
    if (f.height < 1 || f.height > 32 || count < 256) {
        return FontStatus{kBad, "unusable glyph size or count"};
    }
    if (b.size() < offset + 256 * bytes_per_glyph) {
        return FontStatus{kBad, "truncated"};
    }
    f.rows.assign(b.begin() + long(offset), b.begin() + long(offset + 256 * bytes_per_glyph));
    return FontResult<BitmapFont>(std::move(f));
}

FontResult<std::vector<StrokeGlyph>> parse_jhf(const std::string& text) {
    std::vector<StrokeGlyph> out;
    std::string why;
    const auto bad = [&] { return FontStatus{FontFailure::kMalformed, why}; };
    std::string rec;
    size_t line_no = 0, rec_line = 0;
    auto finish = [&]() -> bool {
        // columns 1-5 glyph number, 6-8 vertex count, then pairs of letters
        // with 'R' as 0; the first pair is the left and right margin.
        if (rec.size() < 10) { why = "short record at line " + std::to_string(rec_line); return false; }
        int n = 0;
        for (size_t i = 5; i < 8; ++i) {
            const char c = rec[i];
            if (c == ' ') continue;
            if (c < '0' || c > '9') { why = "bad vertex count at line " + std::to_string(rec_line); return false; }
            n = n * 10 + (c - '0');
        }
        if (n < 1 || rec.size() < 8 + 2 * size_t(n)) { why = "truncated record at line " + std::to_string(rec_line); return false; }
        StrokeGlyph g;
        g.present = true;
        g.left = rec[8] - 'R';
        g.right = rec[9] - 'R';
        g.strokes.emplace_back();
        for (int i = 1; i < n; ++i) {
            const char a = rec[8 + 2 * size_t(i)], c = rec[9 + 2 * size_t(i)];
            if (a == ' ' && c == 'R') { g.strokes.emplace_back(); continue; }
            if (a < ' ' || a > '~' || c < ' ' || c > '~') { why = "bad coordinate at line " + std::to_string(rec_line); return false; }
            g.strokes.back().push_back({int8_t(a - 'R'), int8_t(c - 'R')});
        }
        out.push_back(std::move(g));
        rec.clear();
        return true;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() && rec.empty()) continue;
        if (rec.empty()) rec_line = line_no;
        rec.append(line);
        if (rec.size() >= 8) {
            int n = 0;
            for (size_t i = 5; i < 8; ++i) if (rec[i] >= '0' && rec[i] <= '9') n = n * 10 + (rec[i] - '0');
            if (rec.size() >= 8 + 2 * size_t(n) && !finish()) return bad();
        }
        if (out.size() > 4096) return FontStatus{FontFailure::kMalformed, "too many glyphs"};
    }
    if (!rec.empty() && !finish()) return bad();
    if (out.empty()) return FontStatus{FontFailure::kMalformed, "no glyphs"};
    return FontResult<std::vector<StrokeGlyph>>(std::move(out));
}

FontResult<const BitmapFont*> text_font() {
    auto& c = cache();
    return load_bitmap(c.text16, c.text16_tried, c.text16_status, "cp866-8x16.psf.gz", 16);
}

FontResult<const BitmapFont*> bitmap_font() {
    auto& c = cache();
    return load_bitmap(c.bitmap8, c.bitmap8_tried, c.bitmap8_status, "alt-8x8.psf.gz", 8);
}

FontResult<const StrokeFont*> stroked_font() {
    auto& c = cache();
    return load_stroked(c.stroked, c.stroked_tried, c.stroked_status, "timesr.jhf");
}

FontResult<const StrokeFont*> small_font() {
    auto& c = cache();
    return load_stroked(c.small, c.small_tried, c.small_status, "futural.jhf");
}

namespace {
constexpr const char* kPixelFiles[kPixelSizes] = {"6x9.pcf.gz", "6x10.pcf.gz", "6x13.pcf.gz"};
}  // namespace

FontStatus font_files_present() {
    const std::string stroked = font_folder("/usr/share/hershey-fonts"), misc = font_folder("/usr/share/fonts/X11/misc");
    const std::string files[] = {
        font_folder("/usr/share/consolefonts") + "/alt-8x8.psf.gz",
        stroked + "/timesr.jhf", stroked + "/futural.jhf", stroked + "/cyrillic.jhf",
        misc + "/" + kPixelFiles[0], misc + "/" + kPixelFiles[1], misc + "/" + kPixelFiles[2],
    };
    for (const std::string& f : files) {
        struct stat st;
        if (stat(f.c_str(), &st) != 0 || access(f.c_str(), R_OK) != 0)
            return {errno == ENOENT ? FontFailure::kMissing : FontFailure::kUnreadable, f + ": " + std::strerror(errno)};
        if (!S_ISREG(st.st_mode)) return {FontFailure::kUnreadable, f + ": not a file"};
    }
    return {};
}

FontResult<const PixelFace*> pixel_face(PixelSize size) {
    const auto& kFiles = kPixelFiles;
    auto& c = cache();
    const auto i = size_t(size);
    if (!c.pixel_tried[i]) {
        c.pixel_tried[i] = true;
        const std::string path = font_folder("/usr/share/fonts/X11/misc") + "/" + kFiles[i];
        auto bytes = read_font_file(path);
        if (!bytes.ok()) {
            c.pixel_status[i] = bytes;
        } else if (auto f = parse_pixel_face(bytes.value); !f.ok()) {
            c.pixel_status[i] = {f.kind, path + ": " + f.line};
        } else {
            c.pixel[i] = std::make_unique<PixelFace>(std::move(f.value));
        }
    }
    return loaded(c.pixel[i], c.pixel_status[i]);
}

void forget_fonts() { cache() = Cache{}; }

}  // namespace looplab::screen::detail
