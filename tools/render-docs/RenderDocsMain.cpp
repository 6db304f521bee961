// glowmote-render-docs: writes glowmote-render's manual page or its bash completion, both made
// from the option table of the glowmote-render built beside it.
//   glowmote-render-docs manual README.md VERSION OUT
//   glowmote-render-docs completion OUT

#include "tools/render-docs/BashCompletion.h"
#include "tools/render-docs/ManualPage.h"
#include "tools/render-docs/ReadmeExamples.h"
#include "tools/render/command/RenderHelp.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <filesystem>

namespace {

#ifdef GLOWMOTE_FFMPEG_MODULE_DIR
constexpr std::string_view ModuleFolder = GLOWMOTE_FFMPEG_MODULE_DIR;
#else
constexpr std::string_view ModuleFolder;
#endif

int Fail(const std::string& message) {
    std::fprintf(stderr, "glowmote-render-docs: %s\n", message.c_str());
    return 1;
}

// Whole or absent: written beside the target, then renamed over it.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary);
    }
    return !error;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "manual" && argc == 5) || (mode == "completion" && argc == 3))) {
        return Fail("usage: glowmote-render-docs manual README.md VERSION OUT | completion OUT");
    }
    std::string text;
    if (mode == "manual") {
        std::ifstream readme(argv[2], std::ios::binary);
        std::ostringstream contents;
        contents << readme.rdbuf();
        if (!readme) {
            return Fail(std::string("cannot read ") + argv[2]);
        }
        text = ManualPage(RenderHelp(), ReadmeExamples(contents.str()), argv[3], ModuleFolder);
    } else {
        text = BashCompletion();
    }
    const std::string out = argv[argc - 1];
    return WriteWhole(out, text) ? 0 : Fail("cannot write " + out);
}
