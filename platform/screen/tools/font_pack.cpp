// Packs the fonts for the web page into one archive: the page has neither
// zlib nor FreeType, so it gets the font files unpacked and the misc-fixed
// faces already drawn, under the names the loaders ask for in LOOPLAB_FONTS.
//
//   font_pack OUT
//
// The archive is a list of entries, each a name, a NUL, the length as four
// bytes (little end first) and the bytes.  The page writes them into its
// fonts folder.  Reads the fonts from where the programs read them
// (LOOPLAB_FONTS too); a missing or broken one fails the build, naming it.
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/screen/face_pack.h"
#include "platform/screen/fonts.h"

namespace {

namespace sd = looplab::screen::detail;

std::string folder(const char* system_folder) {
    if (const char* f = std::getenv("LOOPLAB_FONTS"); f && *f) return f;
    return system_folder;
}

std::optional<std::string> unpacked(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "font_pack: %s: %s\n", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::string out;
    char buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    gzclose(f);
    if (n < 0) {
        std::fprintf(stderr, "font_pack: %s: unreadable or corrupt\n", path.c_str());
        return std::nullopt;
    }
    return out;
}

void add(std::string& archive, const std::string& name, const std::string& bytes) {
    archive += name;
    archive += '\0';
    const auto n = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i) archive += char(uint8_t(n >> (8 * i)));
    archive += bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: font_pack OUT\n");
        return 1;
    }
    // Every font must load as the programs load it, so the page never gets
    // a file the native build would refuse.
    for (const sd::FontStatus& loaded : {sd::FontStatus(sd::text_font()), sd::FontStatus(sd::bitmap_font()),
                                         sd::FontStatus(sd::stroked_font()), sd::FontStatus(sd::small_font())})
        if (!loaded.ok()) {
            std::fprintf(stderr, "font_pack: %s\n", loaded.line.c_str());
            return 1;
        }
    std::string archive;
    struct File { const char* system_folder; const char* name; };
    for (const File& f : {File{"/usr/share/consolefonts", "cp866-8x16.psf.gz"},
                          File{"/usr/share/consolefonts", "alt-8x8.psf.gz"},
                          File{"/usr/share/hershey-fonts", "timesr.jhf"},
                          File{"/usr/share/hershey-fonts", "futural.jhf"},
                          File{"/usr/share/hershey-fonts", "cyrillic.jhf"}}) {
        const auto bytes = unpacked(folder(f.system_folder) + "/" + f.name);
        if (!bytes) return 1;
        add(archive, f.name, *bytes);
    }
    static constexpr const char* kFaces[sd::kPixelSizes] = {"6x9.pcf.gz", "6x10.pcf.gz", "6x13.pcf.gz"};
    for (int i = 0; i < sd::kPixelSizes; ++i) {
        const auto face = sd::pixel_face(sd::PixelSize(i));
        if (!face.ok()) {
            std::fprintf(stderr, "font_pack: %s\n", face.line.c_str());
            return 1;
        }
        add(archive, kFaces[i], sd::pack_pixel_face(*face.value));
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(archive.data(), std::streamsize(archive.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "font_pack: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
