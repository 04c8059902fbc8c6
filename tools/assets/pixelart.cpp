// Reader of text pixel art, the editable source of the game's sprites (see assets.h).
#include <cctype>
#include <sstream>

#include "assets.h"
#include "platform/quote.h"

namespace assets {
namespace {

// The position in this table is the ramp number that parse_colour multiplies by 16, so the order
// must match the palette's ramps.
const char* const RAMP_NAMES[16] = {"grey", "sky", "steel", "rock", "sand", "green", "olive", "red",
                                    "orange", "yellow", "purple", "cyan", "magenta", "teal", "flesh", "navy"};

// Text that is all white space gives an empty string, because the first loop stops at b. The casts
// matter: std::isspace is undefined for negative char values.
std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Accepts a palette index from 0 to 255 or RAMP:SHADE, with the ramp named or numbered: "steel:3"
// and "2:3" both give 2 * 16 + 3 = 35.
int parse_colour(const std::string& text, const std::string& where) {
    const std::string t = trim(text);
    // Base 0 also takes hexadecimal and octal, so "0x10" is 16 and "010" is 8. Comparing used with
    // the length rejects trailing text such as "12x"; when stoi throws, as on empty text, v is
    // still -1 and fails the range test.
    auto number = [&](const std::string& s, int max) {
        std::size_t used = 0;
        int v = -1;
        try { v = std::stoi(s, &used, 0); } catch (...) { used = 0; }
        if (used != s.size() || v < 0 || v > max) throw AssetError(where + ": bad colour " + platform::quote(t));
        return v;
    };
    const std::size_t colon = t.find(':');
    if (colon == std::string::npos) return number(t, 255);
    const std::string ramp = trim(t.substr(0, colon));
    int r = -1;
    for (int i = 0; i < 16; ++i)
        if (ramp == RAMP_NAMES[i]) r = i;
    if (r < 0) r = number(ramp, 15);
    return r * 16 + number(trim(t.substr(colon + 1)), 15);
}

} // namespace

// A line-by-line state machine: legend and image blocks each run to their own "end", and any error
// throws, so no partial map is returned.
std::map<int, Picture> parse_art(const std::string& text, const std::string& name) {
    std::map<int, Picture> images;
    // Indexed by the character's unsigned value; -1 marks one without a colour. The table lasts
    // across blocks, so a later legend adds to or overrides it for the images that end after it.
    int legend[256];
    for (int& v : legend) v = -1;
    std::istringstream in(text);
    std::string line;
    int lineno = 0;
    enum { Top, Legend, Image } state = Top;
    int number = -1;
    std::vector<std::string> rows;
    auto where = [&] { return name + ":" + std::to_string(lineno); };
    while (std::getline(in, line)) {
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim(line);
        // Tested before blank and '#' lines are skipped, because inside an image every line but
        // "end" is a row.
        if (state == Image) {
            if (t == "end") {
                if (rows.empty()) throw AssetError(where() + ": image " + std::to_string(number) + " is empty");
                // The first row fixes the width that the others must match.
                Picture p(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
                for (int y = 0; y < p.h; ++y) {
                    if (static_cast<int>(rows[y].size()) != p.w)
                        throw AssetError(name + ": image " + std::to_string(number) + " row " +
                                         std::to_string(y) + " is not " + std::to_string(p.w) + " wide");
                    for (int x = 0; x < p.w; ++x) {
                        const int c = legend[static_cast<unsigned char>(rows[y][x])];
                        if (c < 0)
                            throw AssetError(name + ": image " + std::to_string(number) +
                                             " uses " + platform::quote(std::string(1, rows[y][x])) + ", not in the legend");
                        p.at(x, y) = static_cast<std::uint8_t>(c);
                    }
                }
                if (!images.emplace(number, std::move(p)).second)
                    throw AssetError(where() + ": image " + std::to_string(number) + " given twice");
                rows.clear();
                state = Top;
            } else {
                // Rows are stored trimmed, so they may be indented. A space can't serve as a
                // pixel, since legend keys are trimmed too.
                rows.push_back(t);
            }
            continue;
        }
        if (t.empty() || t[0] == '#') continue;
        if (state == Legend) {
            if (t == "end") { state = Top; continue; }
            const std::size_t eq = t.find('=');
            // The split is at the first '=', so '=' itself can't be a legend character.
            if (eq == std::string::npos || trim(t.substr(0, eq)).size() != 1)
                throw AssetError(where() + ": legend lines are 'CHAR = COLOUR'");
            legend[static_cast<unsigned char>(trim(t.substr(0, eq))[0])] = parse_colour(t.substr(eq + 1), where());
            continue;
        }
        if (t == "legend") { state = Legend; continue; }
        if (t.rfind("image", 0) == 0) {
            // stoi skips leading spaces and ignores what follows the digits, so "image 12 ship" is
            // image 12.
            try { number = std::stoi(t.substr(5)); } catch (...) { number = -1; }
            if (number < 0) throw AssetError(where() + ": 'image N' needs a number");
            state = Image;
            continue;
        }
        throw AssetError(where() + ": expected 'legend' or 'image N', found " + platform::quote(t));
    }
    // Without this check, an image cut off by the end of the file would be dropped silently.
    if (state != Top) throw AssetError(name + ": missing 'end' at the end of the file");
    return images;
}

std::map<int, Picture> load_art(const fs::path& path) { return parse_art(read_source(path), path.string()); }

// Turns the sparse map into a list indexed by image number, with filler in the gaps: images 0 and
// 3 with min_count 2 give four entries, 1 and 2 being filler. Keys must not be negative, which
// parse_art ensures.
std::vector<Picture> number_images(const std::map<int, Picture>& images, const Picture& filler, int min_count) {
    int count = min_count;
    if (!images.empty()) count = std::max(count, images.rbegin()->first + 1);
    std::vector<Picture> out(static_cast<std::size_t>(count), filler);
    for (const auto& [n, p] : images) out[static_cast<std::size_t>(n)] = p;
    return out;
}

} // namespace assets
