// fuzz/startup.cpp -- the whole start-up and the first second of play: a copy of the built
// data folder in which the input replaces one file (the first byte picks which, in the order
// of their names), then the game's own run on the headless backend, ended after 60 frames.
#include <unistd.h>

#include <bitset>
#include <iterator>

#include "fuzz/support.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "src/main.h"

namespace {

// Holds Escape after the last frame, as the runner's --frames does.
class SixtyFrames : public FRAME_OBSERVER {
public:
    void FRAME_END(long frame, const GAMETYPE&) override {
        if (frame >= 60) {
            std::bitset<platform::KEY_COUNT> keys;
            keys.set(platform::KEY_ESCAPE);
            machine.hold_keys(keys);
        }
    }
    platform::HeadlessSystem machine;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& files = fuzz::data_files();
    auto chosen = files.begin();
    std::advance(chosen, data[0] % files.size());
    const std::string& folder = fuzz::data_copy();
    fuzz::put_file("data/" + chosen->first, data + 1, size - 1);
    if (::chdir(folder.c_str()) == 0) {
        SixtyFrames observer;
        platform::set_system(&observer.machine);
        MAIN_RUN(static_cast<std::uint32_t>(size), &observer, "fuzz", "");  // the seed varies with the input
        platform::set_system(nullptr);
    }
    fuzz::put_file("data/" + chosen->first, chosen->second);
    return 0;
}
