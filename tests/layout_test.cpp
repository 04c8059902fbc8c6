// tests/layout_test.cpp -- the seam between game and machine: only the SDL backend
// (platform/sdl_system.cpp) may include SDL, and only the web backend
// (platform/web_system.cpp) Emscripten. Reads the source tree, links nothing of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A preprocessor line that pulls in an SDL header: #include / #include_next of SDL*.h or
// SDL2/..., or a __has_include probe for one. Lines in comments or strings do not count.
bool includes_sdl(const std::string& line) {
    static const std::regex include(R"(^\s*#\s*include(_next)?\s*[<"]\s*(SDL2/|SDL))");
    static const std::regex probe(R"(^\s*#.*__has_include(_next)?\s*\(\s*[<"]\s*(SDL2/|SDL))");
    return std::regex_search(line, include) || std::regex_search(line, probe);
}

// The same for Emscripten's own headers (emscripten.h, emscripten/..., html5 through it).
bool includes_emscripten(const std::string& line) {
    static const std::regex include(R"(^\s*#\s*include(_next)?\s*[<"]\s*emscripten[./])");
    static const std::regex probe(R"(^\s*#.*__has_include(_next)?\s*\(\s*[<"]\s*emscripten[./])");
    return std::regex_search(line, include) || std::regex_search(line, probe);
}

bool is_source(const fs::path& p) {
    static const std::vector<std::string> exts = {".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp",
                                                  ".c", ".cc", ".cpp", ".cxx"};
    for (const auto& e : exts)
        if (p.extension() == e) return true;
    return false;
}

// Every source file under the scanned folders with a line that `includes`, relative to the tree.
std::vector<std::string> files_including(const fs::path& root, bool (*includes)(const std::string&), int& scanned) {
    std::vector<std::string> found;
    scanned = 0;
    for (const char* dir : {"src", "tools", "tests", "bench", "platform"}) {
        if (!fs::is_directory(root / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            if (!entry.is_regular_file() || !is_source(entry.path())) continue;
            ++scanned;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line))
                if (includes(line)) {
                    found.push_back(fs::relative(entry.path(), root).generic_string());
                    break;
                }
        }
    }
    return found;
}

TEST(Layout, RecognisesSdlIncludes) {
    const struct { const char* line; bool sdl; } cases[] = {
        {"#include <SDL.h>", true},
        {"#include <SDL2/SDL.h>", true},
        {"  #  include \"SDL_video.h\"", true},
        {"#include_next <SDL_events.h>", true},
        {"#if __has_include(<SDL2/SDL.h>)", true},
        {"#include \"platform/sdl_system.h\"", false},
        {"#include <string>", false},
        {"// #include <SDL.h>", false},
        {"const char* s = \"#include <SDL.h>\";", false},
    };
    for (const auto& c : cases) EXPECT_EQ(includes_sdl(c.line), c.sdl) << c.line;
}

TEST(Layout, OnlyTheSdlBackendIncludesSdl) {
    int scanned = 0;
    const auto found = files_including(KESTREL_SOURCE_DIR, includes_sdl, scanned);
    // The backend itself must be seen, or the scan proves nothing.
    ASSERT_GT(scanned, 10) << "no sources found under " << KESTREL_SOURCE_DIR;
    EXPECT_NE(std::find(found.begin(), found.end(), "platform/sdl_system.cpp"), found.end())
        << "the scan did not find the SDL backend's own include";
    for (const auto& file : found)
        EXPECT_EQ(file, "platform/sdl_system.cpp") << file << " includes SDL; only the SDL backend may";
}

TEST(Layout, OnlyTheWebBackendIncludesEmscripten) {
    const struct { const char* line; bool emscripten; } cases[] = {
        {"#include <emscripten.h>", true},
        {"#include <emscripten/html5.h>", true},
        {"#if __has_include(<emscripten/emscripten.h>)", true},
        {"#include \"platform/web_system.h\"", false},
        {"// #include <emscripten/html5.h>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(includes_emscripten(c.line), c.emscripten) << c.line;

    int scanned = 0;
    const auto found = files_including(KESTREL_SOURCE_DIR, includes_emscripten, scanned);
    EXPECT_NE(std::find(found.begin(), found.end(), "platform/web_system.cpp"), found.end())
        << "the scan did not find the web backend's own include";
    for (const auto& file : found)
        EXPECT_EQ(file, "platform/web_system.cpp") << file << " includes Emscripten; only the web backend may";
}

} // namespace
