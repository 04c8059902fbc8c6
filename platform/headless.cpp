// platform/headless.cpp -- the machine without a window, and the key scripts that drive it.
#include "platform/headless.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/files.h"
#include "platform/quote.h"

namespace platform {

HeadlessSystem::HeadlessSystem() : screen_(static_cast<std::size_t>(SCREEN_W) * SCREEN_H, 0) {}

void HeadlessSystem::set_palette(int index, std::uint32_t entry) {
    if (index < 0 || index > 255) return;
    entries_[static_cast<std::size_t>(index)] = entry;
    palette_[static_cast<std::size_t>(index)] = palette_rgb(entry);
}

bool HeadlessSystem::key_down(int scancode) {
    return scancode >= 0 && scancode < KEY_COUNT && held_.test(static_cast<std::size_t>(scancode));
}

// The virtual clock runs on a grid of exact 1/60 s steps, one step per wait: the machine
// never runs late, so a start long past costs one step, like a real clock a frame after it.
// The game hands back its previous reading as a float32, which may be rounded up past the
// clock; the wait must still return a reading at least 1/60 after that start, so such a
// frame ends a little after its grid point (nudged past double rounding too). The grid
// itself does not move for that, so the next frame is that much shorter, the clock never
// drifts and a steady run keeps reading 60 frames per second on the game's counter.
// (Repeating whole steps instead would make about every other frame two steps long.)
// A start ahead by more than a step is no rounding: the grid moves to it, in one call.
double FrameClock::wait_frame(float start) {
    ++steps_;
    const double grid = base_ + static_cast<double>(steps_) / 60.0;
    const double from = static_cast<double>(start);
    double next = grid;
    if (std::isfinite(from) && next - from < FRAME_SECONDS) {
        next = from + FRAME_SECONDS;
        while (next - from < FRAME_SECONDS)
            next = std::nextafter(next, std::numeric_limits<double>::infinity());
        if (next - grid > FRAME_SECONDS) {
            base_ = next;
            steps_ = 0;
        }
    }
    clock_ = next;
    return clock_;
}

void HeadlessSystem::print_line(const std::string& text) {
    printed_.push_back(text);
    std::cerr << text << '\n';
}

// ---- KeyScript ------------------------------------------------------------------

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const struct { const char* name; int code; } KEY_NAMES[] = {
    {"escape", KEY_ESCAPE}, {"space", KEY_SPACE}, {"up", KEY_UP},
    {"down", KEY_DOWN},     {"left", KEY_LEFT},   {"right", KEY_RIGHT},
    {"m", KEY_M},           {"n", KEY_N},  // the sound's mute keys: music, effects
};

// A scan code by name or number; -1 when it is neither.
int key_code(const std::string& word) {
    const std::string name = lower(word);
    for (const auto& n : KEY_NAMES)
        if (name == n.name) return n.code;
    int code = -1;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), code);
    if (ec != std::errc() || end != word.data() + word.size() || code < 0 || code >= KEY_COUNT)
        return -1;
    return code;
}

// A line's words, with the game's one tokenizer: blanks and commas separate them.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    TextReader reader;
    reader.open_text(line);
    std::string word;
    while (reader.next_name(word) == TextReader::Status::Ok) words.push_back(word);
    return words;
}

} // namespace

KeyScript KeyScript::load(const std::string& path) {
    const std::optional<std::string> text = read_file(path, MAX_KEY_SCRIPT_BYTES);
    if (!text) throw cannot_open(path);
    try {
        return parse(*text, path);
    } catch (const std::bad_alloc&) {
        no_memory_for(path);
    }
}

KeyScript KeyScript::parse(const std::string& text, const std::string& name) {
    KeyScript script;
    std::size_t pos = 0;
    int line_no = 0;
    while (pos <= text.size()) {
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++line_no;
        auto fail = [&](const std::string& what) {
            throw DataError(name, "line " + std::to_string(line_no) + ": " + what);
        };
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            // A comment line before the first step that begins with "seed" or "frames" is the
            // script's header: "# seed 2027 frames 700" makes it a replay that needs no options.
            const std::vector<std::string> note = split_words(line.substr(hash + 1));
            if (script.steps_.empty() && line.find_first_not_of(" \t") == hash && !note.empty() &&
                (note[0] == "seed" || note[0] == "frames"))
                script.read_header(note, fail);
            line.erase(hash);
        }
        const std::vector<std::string> words = split_words(line);
        if (words.empty()) continue;

        long frame = 0;
        const std::string& f = words[0];
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), frame);
        if (ec != std::errc() || end != f.data() + f.size())
            fail(quote(f) + " is not a frame number");
        if (frame < 1) fail("frame " + f + " is before frame 1");  // a plain number: from_chars took it
        if (!script.steps_.empty() && frame <= script.steps_.back().frame)
            fail("frame " + f + " does not come after frame "
                 + std::to_string(script.steps_.back().frame));
        if (words.size() == 1) fail("no keys after frame " + f + " (write \"-\" for none)");

        Step step{frame, {}};
        if (!(words.size() == 2 && words[1] == "-")) {
            for (std::size_t i = 1; i < words.size(); ++i) {
                const int code = key_code(words[i]);
                if (code < 0)
                    fail("unknown key " + quote(words[i])
                         + " (escape, space, up, down, left, right, m, n, a scan code 0-127, or - alone)");
                step.keys.set(static_cast<std::size_t>(code));
            }
        }
        script.steps_.push_back(step);
    }
    return script;
}

std::string KeyScript::format(std::uint32_t seed, long frames, const std::vector<Step>& steps,
                              const std::string& note) {
    // Anything parse would read otherwise is a fault of the caller, not of a file.
    const std::vector<std::string> note_words = split_words(note);
    if (note.find('\n') != std::string::npos ||
        (!note_words.empty() && (note_words[0] == "seed" || note_words[0] == "frames")))
        throw std::logic_error("KeyScript::format: the note \"" + note + "\" would not read back as a comment");
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].frame < 1 || (i > 0 && steps[i].frame <= steps[i - 1].frame))
            throw std::logic_error("KeyScript::format: step " + std::to_string(i) + " at frame " +
                                   std::to_string(steps[i].frame) + " does not rise from frame 1");
    std::string text = "# seed " + std::to_string(seed) + " frames " + std::to_string(frames) + "\n";
    if (!note.empty()) text += "# " + note + "\n";
    for (const Step& step : steps) {
        text += std::to_string(step.frame);
        if (step.keys.none()) text += " -";
        for (int code = 0; code < KEY_COUNT; ++code) {
            if (!step.keys.test(static_cast<std::size_t>(code))) continue;
            const char* name = nullptr;
            for (const auto& n : KEY_NAMES)
                if (n.code == code) name = n.name;
            text += ' ';
            text += name ? std::string(name) : std::to_string(code);
        }
        text += '\n';
    }
    return text;
}

template <class Fail>
void KeyScript::read_header(const std::vector<std::string>& words, Fail& fail) {
    if (words.size() % 2 != 0) fail("the header wants \"seed N\" and \"frames N\" in pairs");
    for (std::size_t i = 0; i < words.size(); i += 2) {
        const std::string& key = words[i];
        const std::string& value = words[i + 1];
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        const bool whole = ec == std::errc() && end == value.data() + value.size();
        if (key == "seed") {
            if (!whole || n > std::numeric_limits<std::uint32_t>::max())
                fail("the seed " + quote(value) + " is not a whole number from 0 to 4294967295");
            seed_ = static_cast<std::uint32_t>(n);
        } else if (key == "frames") {
            if (!whole || n < 1 || n > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
                fail("the frame count " + quote(value) + " is not a whole number above 0");
            frames_ = static_cast<long>(n);
        } else {
            fail("the header knows \"seed\" and \"frames\", not " + quote(key));
        }
    }
}

std::bitset<KEY_COUNT> KeyScript::keys_at(long frame) const {
    // The last step that has begun by this frame.
    const auto after = std::upper_bound(steps_.begin(), steps_.end(), frame,
                                        [](long f, const Step& s) { return f < s.frame; });
    if (after == steps_.begin()) return {};
    return std::prev(after)->keys;
}

} // namespace platform
