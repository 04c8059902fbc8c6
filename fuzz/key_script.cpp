// fuzz/key_script.cpp -- the headless runner's key scripts: parse, then ask for the keys of
// every frame the script names and of the frames around them.
#include "fuzz/support.h"
#include "platform/files.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const platform::KeyScript script = platform::KeyScript::load(fuzz::put_file("input.keys", data, size));
        for (const auto& step : script.steps()) {
            script.keys_at(step.frame - 1);
            script.keys_at(step.frame);
        }
    } catch (const platform::DataError&) {
    }
    return 0;
}
