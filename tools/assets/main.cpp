// kestrel-assets: builds build/data/ from assets/, or draws contact sheets of built data.
#include <iostream>

#include "assets.h"
#include "tools/common/cli.h"

namespace assets {

namespace {
std::map<std::string, Builder>& registry() {
    static std::map<std::string, Builder> r;
    return r;
}
} // namespace

void register_builder(const std::string& name, Builder builder) { registry()[name] = std::move(builder); }
const std::map<std::string, Builder>& builders() { return registry(); }

} // namespace assets

int main(int argc, char** argv) {
    CLI::App app{"kestrel-assets: builds the game's data files from the sources in assets/"};
    std::string src = "assets", out = "data", sheet, sound_sheet;
    app.add_option("--src", src, "folder of the editable sources")->capture_default_str();
    app.add_option("--out", out, "folder to write the data files into")->capture_default_str();
    app.add_option("--sheet", sheet, "write contact sheets (one PNG per image file of --out) into this folder");
    app.add_option("--sound-sheet", sound_sheet,
                   "write every effect and the music's first loop of --out as WAV files, each with its "
                   "spectrogram as a PNG, into this folder");
    if (const auto code = cli::parse(app, argc, argv, "kestrel-assets")) return *code;
    try {
        if (!sheet.empty() || !sound_sheet.empty()) {
            if (!sheet.empty()) assets::write_sheets(out, sheet);
            if (!sound_sheet.empty()) assets::write_sound_sheet(out, sound_sheet);
            return 0;
        }
        assets::fs::create_directories(out);
        const assets::Context ctx{src, out};
        for (const auto& [name, build] : assets::builders()) build(ctx);
    } catch (const std::exception& e) {
        std::cerr << "kestrel-assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
