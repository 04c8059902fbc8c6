// Runs the kestrel-headless program as a user would and reads what it wrote.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/files.h"

namespace testrun {

namespace fs = std::filesystem;

inline fs::path binary_dir() { return KESTREL_BINARY_DIR; }
inline fs::path data_dir() { return binary_dir() / "data"; }

struct Result {
    int code = -1;
    std::string err;  // what the program wrote on stderr
};

// Runs kestrel-headless with the given arguments (already quoted where needed). `shell_first`
// runs in the same shell just before it ("ulimit -v 262144;" for a machine short of memory).
inline Result headless(const std::string& args, const std::string& shell_first = "") {
    const fs::path err = fs::temp_directory_path() / ("kestrel-run-" + std::to_string(::getpid()) + ".err");
    const std::string cmd = shell_first + " " + (binary_dir() / "kestrel-headless").string() + " " + args + " 2>" + err.string();
    Result r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = platform::read_file(err.string()).value_or(std::string());
    fs::remove(err);
    return r;
}

// The file's bytes; empty when it cannot be read. Outputs such as a whole level's state run
// to hundreds of megabytes, past the bound the game sets for its own text files.
inline std::string read_file(const fs::path& p) {
    return platform::read_file(p.string(), std::uint64_t{1} << 34).value_or(std::string());
}

inline std::vector<nlohmann::json> read_states(const fs::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

// A fresh empty folder under the system's temp folder.
inline fs::path temp_folder(const std::string& name) {
    const fs::path p = fs::temp_directory_path() / ("kestrel-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

} // namespace testrun
