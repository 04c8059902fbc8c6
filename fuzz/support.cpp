// fuzz/support.cpp -- the harnesses' scratch folder, data copy and machine.
#include "fuzz/support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/headless.h"

#ifndef KESTREL_DATA_DIR
#error "KESTREL_DATA_DIR must name the built data folder"
#endif

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// Registered by scratch() itself, so the call here returns the folder already made. The error_code
// form keeps a failed removal from throwing out of an exit handler.
void remove_scratch() {
    std::error_code ec;
    fs::remove_all(scratch(), ec);
}

std::string read_whole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

const std::string& scratch() {
    // Kept on the heap for good: the removal at exit must still find the name.
    static const std::string* folder = [] {
        std::error_code ec;
        fs::path base = "/dev/shm";
        if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path();
        const fs::path p = base / ("kestrel-fuzz-" + std::to_string(::getpid()));
        // A run that aborted skipped its exit handler, so a reused process id may find old files
        // here.
        fs::remove_all(p, ec);
        fs::create_directories(p);
        std::atexit(remove_scratch);
        return new std::string(p.string());
    }();
    return *folder;
}

// Folders within `name` must already exist, as fopen creates none: a "data/..." name needs
// data_copy() first. Rewriting a file truncates it, so no tail of a longer earlier input remains.
std::string put_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Zero bytes skip fwrite and leave an empty file. fclose is checked because buffered bytes may
    // fail only when flushed.
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::fprintf(stderr, "fuzz: %s: cannot be written\n", path.c_str());
        std::abort();  // the harness cannot do its work: no input would be tried
    }
    return path;
}

std::string put_file(const std::string& name, const std::string& bytes) {
    return put_file(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The map sorts by name whatever order the folder lists, so an input byte used as an index keeps
// picking the same file.
const std::map<std::string, std::string>& data_files() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> all;
        for (const auto& entry : fs::directory_iterator(KESTREL_DATA_DIR)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name[0] != '.') all[name] = read_whole(entry.path());
        }
        if (all.empty()) {
            std::fprintf(stderr, "fuzz: %s holds no data files; build the data first\n", KESTREL_DATA_DIR);
            std::abort();
        }
        return all;
    }();
    return files;
}

// Filled on the first call only, so a harness that overwrites a file here must put the original
// back before its next input.
const std::string& data_copy() {
    static const std::string folder = [] {
        const std::string p = scratch() + "/data";
        fs::create_directories(p);
        for (const auto& [name, bytes] : data_files()) put_file("data/" + name, bytes);
        return p;
    }();
    return folder;
}

// set_system gets a bare pointer; the static owner keeps the machine alive until the next call
// replaces it.
void fresh_machine() {
    static std::unique_ptr<platform::HeadlessSystem> machine;
    machine = std::make_unique<platform::HeadlessSystem>();
    platform::set_system(machine.get());
}

} // namespace fuzz
