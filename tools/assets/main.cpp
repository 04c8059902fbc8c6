// kestrel-assets: builds build/data/ from assets/, or draws contact sheets of built data.
#include <cstdio>
#include <new>
#include <iostream>

#include "assets.h"
#include "platform/whole_file.h"
#include "tools/common/cli.h"

namespace assets {

namespace {
// The map is a function-local static, so the first call constructs it. A builder registered while
// other source files' statics are still being initialised therefore finds it ready, whatever the
// link order.
std::map<std::string, Builder>& registry() {
    static std::map<std::string, Builder> r;
    return r;
}
} // namespace

// A second registration under the same name replaces the first without an error, so names must be
// unique.
void register_builder(const std::string& name, Builder builder) { registry()[name] = std::move(builder); }
const std::map<std::string, Builder>& builders() { return registry(); }

} // namespace assets

namespace {

int run_program(int argc, char** argv) {
    CLI::App app{"kestrel-assets: builds the game's data files from the sources in assets/"};
    std::string src = "assets", out = "data", sheet, sound_sheet;
    app.add_option("--src", src, "folder of the editable sources")->capture_default_str();
    app.add_option("--out", out, "folder to write the data files into")->capture_default_str();
    app.add_option("--sheet", sheet, "write contact sheets (one PNG per image file of --out) into this folder");
    app.add_option("--sound-sheet", sound_sheet,
                   "write every effect and the music's first loop of --out as WAV files, each with its "
                   "spectrogram as a PNG, into this folder");
    if (const auto code = cli::parse(app, argc, argv, "kestrel-assets")) return *code;
    // The data files are never written over their own sources.
    const std::vector<platform::NamedFile> sources = {{src, "the sources' folder (--src)"}};
    // An empty path means the option was not given, as with --sheet by default, and is skipped. A
    // clash returns before any folder is created.
    for (const auto& output : {platform::NamedFile{out, "--out"}, platform::NamedFile{sheet, "--sheet"}}) {
        if (output.path.empty()) continue;
        if (const std::string clash = platform::file_clash(sources, {output}); !clash.empty()) {
            std::fprintf(stderr, "kestrel-assets: %s\n", clash.c_str());
            return 2;
        }
    }
    try {
        // Either sheet option makes this a run that reads --out and returns before the builders,
        // so the data must already have been built.
        if (!sheet.empty() || !sound_sheet.empty()) {
            if (!sheet.empty()) assets::write_sheets(out, sheet);
            if (!sound_sheet.empty()) assets::write_sound_sheet(out, sound_sheet);
            return 0;
        }
        assets::fs::create_directories(out);
        const assets::Context ctx{src, out};
        // A std::map is walked in key order, so the number prefixes set the sequence: "00-palette"
        // runs before "30-terrain". A builder that throws keeps the later ones from running.
        for (const auto& [name, build] : assets::builders()) build(ctx);
    } catch (const std::exception& e) {
        std::cerr << "kestrel-assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) { return cli::guarded_main("kestrel-assets", run_program, argc, argv); }
