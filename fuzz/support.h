// fuzz/support.h -- what every harness shares: a scratch folder of its own in which the input
// becomes a file (the readers read files, so the input takes the same path as a real data
// file), the game's built data folder, and a headless machine for the readers that set the
// palette or draw.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace fuzz {

// A fresh folder for this process (memory-backed where the machine has one), removed at exit.
const std::string& scratch();
// Writes `size` bytes as scratch()/name and returns its path.
std::string put_file(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string put_file(const std::string& name, const std::string& bytes);
// The built data folder's files by name, read once.
const std::map<std::string, std::string>& data_files();
// A copy of the data folder inside scratch(), made once; returns its path.
const std::string& data_copy();
// Installs a fresh headless machine (clock at 0, no keys) for this input.
void fresh_machine();

} // namespace fuzz

// The harness entry libFuzzer calls, and the replayer of kept inputs in the ordinary build.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
