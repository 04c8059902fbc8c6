// kestrel-state-diff A B: compares two state files of the headless runner (JSON Lines, one
// object per frame) and names the first frame and field where they part, for the checks that
// the same seed and keys give the same game from every build. Exit 0 when the files hold the
// same bytes, 1 when they differ, 2 for wrong use.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

// In the order the fields were written, so "first" means first on the line.
using json = nlohmann::ordered_json;

namespace {

// The path of the first field that differs between a and b ("ship.x", "shots[3].y"), or
// empty when they are equal.
std::string first_difference(const json& a, const json& b, const std::string& at) {
    if (a.type() != b.type()) return at.empty() ? "(the whole line)" : at;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string key = at.empty() ? it.key() : at + "." + it.key();
            if (!b.contains(it.key())) return key + " (only in the first)";
            const std::string d = first_difference(*it, b.at(it.key()), key);
            if (!d.empty()) return d;
        }
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) return (at.empty() ? it.key() : at + "." + it.key()) + " (only in the second)";
        return "";
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const std::string d = first_difference(a[i], b[i], at + "[" + std::to_string(i) + "]");
            if (!d.empty()) return d;
        }
        if (a.size() != b.size())
            return at + " (" + std::to_string(a.size()) + " against " + std::to_string(b.size()) + " entries)";
        return "";
    }
    return a == b ? "" : at;
}

// The value at a path first_difference gave, for the message.
std::string value_at(const json& j, const std::string& path) {
    const json* v = &j;
    std::size_t pos = 0;
    while (pos < path.size() && v) {
        if (path[pos] == '.') ++pos;
        if (path[pos] == '[') {
            const std::size_t close = path.find(']', pos);
            const std::size_t i = std::stoul(path.substr(pos + 1, close - pos - 1));
            v = v->is_array() && i < v->size() ? &(*v)[i] : nullptr;
            pos = close + 1;
            continue;
        }
        const std::size_t end = path.find_first_of(".[ ", pos);
        const std::string key = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        v = v->is_object() && v->contains(key) ? &v->at(key) : nullptr;
        pos = end == std::string::npos ? path.size() : end;
        if (pos < path.size() && path[pos] == ' ') break;
    }
    return v ? v->dump() : "-";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kestrel-state-diff A.jsonl B.jsonl\n";
        return 2;
    }
    std::ifstream a(argv[1], std::ios::binary), b(argv[2], std::ios::binary);
    if (!a || !b) {
        std::cerr << "kestrel-state-diff: " << (a ? argv[2] : argv[1]) << ": cannot be read\n";
        return 2;
    }
    std::string la, lb;
    for (long line = 1;; ++line) {
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool gb = static_cast<bool>(std::getline(b, lb));
        if (!ga && !gb) return 0;
        if (ga != gb) {
            std::cout << "line " << line << ": " << (ga ? argv[2] : argv[1]) << " ends here, the other goes on\n";
            return 1;
        }
        if (la == lb) continue;
        const json ja = json::parse(la, nullptr, false), jb = json::parse(lb, nullptr, false);
        if (ja.is_discarded() || jb.is_discarded()) {
            std::cout << "line " << line << ": differs (not JSON)\n";
            return 1;
        }
        const std::string frame = ja.contains("frame") ? ja["frame"].dump() : std::to_string(line);
        std::string field = first_difference(ja, jb, "");
        if (field.empty()) field = "(the same values, written differently)";
        std::cout << "frame " << frame << ", field " << field << ": " << value_at(ja, field) << " against "
                  << value_at(jb, field) << "\n";
        return 1;
    }
}
