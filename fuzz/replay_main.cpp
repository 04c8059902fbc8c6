// fuzz/replay_main.cpp -- the ordinary build's stand-in for libFuzzer: feeds every file named
// on the command line (or found in a folder named there) to the harness once, so inputs that
// once found a fault are tried again by the test suite without clang. A folder that does not
// exist is skipped: optional corpora may be absent on a fresh clone.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/support.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::set<fs::path> inputs;  // sorted, so a failure names the same file every time
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (const auto& e : fs::recursive_directory_iterator(argv[i]))
                if (e.is_regular_file()) inputs.insert(e.path());
        } else if (fs::is_regular_file(argv[i], ec)) {
            inputs.insert(argv[i]);
        } else {
            std::printf("skipped (absent): %s\n", argv[i]);
        }
    }
    for (const fs::path& p : inputs) {
        std::ifstream in(p, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("%s (%zu bytes)\n", p.string().c_str(), bytes.size());
        std::fflush(stdout);  // a crash below then names its input
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
