// platform/key_script.cpp -- the key-script format: read, checked and written.
#include "platform/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/files.h"
#include "platform/quote.h"

namespace platform {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can give.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Read in both directions: key_code looks up a code by name, format_step a name by code. Names
// must be in lower case here, since key_code lowers the script's word before comparing.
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
    // The number must use up the whole word, so "12x" gives -1 just as an unknown name does. "-3"
    // parses but falls to the range check, which also keeps the code a valid bitset index.
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), code);
    if (ec != std::errc() || end != word.data() + word.size() || code < 0 || code >= KEY_COUNT)
        return -1;
    return code;
}

// A line's first `most` words, with the game's one tokenizer: blanks and commas separate
// them. The bound keeps a line of millions of words from becoming millions of strings.
std::vector<std::string> split_words(const std::string& line, std::size_t most) {
    std::vector<std::string> words;
    TextReader reader;
    reader.open_text(line);
    std::string word;
    while (words.size() < most && reader.next_name(word) == TextReader::Status::Ok) words.push_back(word);
    return words;
}

// A header needs at most two pairs; a third pair is a repeated or an unknown key either way.
constexpr std::size_t HEADER_MOST_WORDS = 6;

bool is_header(const std::vector<std::string>& note) {
    return !note.empty() && (note[0] == "seed" || note[0] == "frames");
}

// "# Seed 5", "# seeds 5", "# frame 10": meant as a header, surely, but not one.
bool looks_like_header(const std::vector<std::string>& note) {
    // The second word must be all digits, so "# seeds of the run" stays an ordinary comment and
    // draws no warning.
    if (note.size() < 2 || note[1].empty() || note[1].find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::string first = lower(note[0]);
    return first == "seed" || first == "seeds" || first == "frame" || first == "frames";
}

} // namespace

KeyScript KeyScript::load(const std::string& path) {
    const std::optional<std::string> text = read_file(path, MAX_KEY_SCRIPT_BYTES);
    if (!text) throw cannot_open(path);
    // Only parse runs inside the try: a script that fits the byte limit can still run out of
    // memory as its steps are built, and the error should then name the file.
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
    // The test is <= so that the text after the last newline counts as a line too. For "1 up\n" (5
    // characters) the second pass starts at 5, finds an empty line and sets pos to 6, which ends
    // the loop. Empty text gives one blank line and a script without steps.
    while (pos <= text.size()) {
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++line_no;
        const std::string at = "line " + std::to_string(line_no) + ": ";
        // Throws, and the code after each call relies on that: words[1] and the key bits are used
        // without further checks. read_header receives the same lambda, so its errors carry the
        // line number too.
        auto fail = [&](const std::string& what) { throw DataError(name, at + what); };
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            // A comment line before the first step that begins with "seed" or "frames" is the
            // script's header: "# seed 2027 frames 700" makes it a replay that needs no options.
            const std::vector<std::string> note = split_words(line.substr(hash + 1), HEADER_MOST_WORDS);
            // Only blanks and tabs may stand before the '#', so "5 up # seed 3" is a step with a
            // remark and sets no seed.
            const bool whole_line = line.find_first_not_of(" \t") == hash;
            if (whole_line && is_header(note)) {
                if (!script.steps_.empty())
                    fail("a header after the first step (it belongs before frame " +
                         std::to_string(script.steps_.front().frame) + ")");
                // Values gather in the script across lines: "# seed 5" followed by "# frames 10"
                // works like one header, and a second seed on a later line is refused as a repeat.
                script.read_header(note, fail);
            } else if (whole_line && script.steps_.empty() && looks_like_header(note)) {
                script.warnings_.push_back(name + ": " + at + quote(line.substr(hash)) +
                                           " is read as a comment, not as the header \"# seed N frames N\"");
            }
            // Cut only after the header check, which needs the comment's text. A line that was all
            // comment is now blank and is skipped below.
            line.erase(hash);
        }
        // One word more than a line may have, so that an overlong line shows itself in the count
        // below without being split to its end.
        const std::vector<std::string> words = split_words(line, KEY_SCRIPT_MOST_WORDS + 1);
        if (words.empty()) continue;

        long frame = 0;
        const std::string& f = words[0];
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), frame);
        if (ec != std::errc() || end != f.data() + f.size())
            fail(quote(f) + " is not a frame number");
        if (frame < 1) fail("frame " + f + " is before frame 1");  // a plain number: from_chars took it
        // Frames must strictly rise, because keys_at finds its step by binary search.
        if (!script.steps_.empty() && frame <= script.steps_.back().frame)
            fail("frame " + f + " does not come after frame "
                 + std::to_string(script.steps_.back().frame));
        if (words.size() == 1) fail("no keys after frame " + f + " (write \"-\" for none)");
        if (words.size() > KEY_SCRIPT_MOST_WORDS)
            fail("more than " + std::to_string(KEY_SCRIPT_MOST_WORDS) + " words (a frame and each of the " +
                 std::to_string(KEY_COUNT) + " keys at most once)");

        Step step{frame, {}};
        // "-" means no keys only when it stands alone. In "5 - up" it goes to key_code like any
        // other word and is refused as unknown.
        if (!(words.size() == 2 && words[1] == "-")) {
            for (std::size_t i = 1; i < words.size(); ++i) {
                const int code = key_code(words[i]);
                if (code < 0)
                    fail("unknown key " + quote(words[i])
                         + " (escape, space, up, down, left, right, m, n, a scan code 0-127, or - alone)");
                // Compared by code, not by spelling, so a key given once by name and once by its
                // number is also caught.
                if (step.keys.test(static_cast<std::size_t>(code)))
                    fail("key " + quote(words[i]) + " named twice at frame " + f);
                step.keys.set(static_cast<std::size_t>(code));
            }
        }
        script.steps_.push_back(step);
    }
    return script;
}

std::string KeyScript::format_start(std::uint32_t seed) { return "# seed " + std::to_string(seed) + "\n"; }

std::string KeyScript::format_step(const Step& step) {
    std::string text = std::to_string(step.frame);
    // parse refuses a frame with no word after it, so an empty set of keys has to be written as
    // "-".
    if (step.keys.none()) text += " -";
    for (int code = 0; code < KEY_COUNT; ++code) {
        if (!step.keys.test(static_cast<std::size_t>(code))) continue;
        const char* key = nullptr;
        for (const auto& n : KEY_NAMES)
            if (n.code == code) key = n.name;
        text += ' ';
        text += key ? std::string(key) : std::to_string(code);
    }
    text += '\n';
    return text;
}

std::string KeyScript::format(std::uint32_t seed, long frames, const std::vector<Step>& steps,
                              const std::string& note) {
    // Anything parse would read otherwise is a fault of the caller, not of a file.
    const std::vector<std::string> note_words = split_words(note, HEADER_MOST_WORDS);
    // A newline would make the rest of the note a script line of its own, and a note that starts
    // like a header would set values or raise a warning when read back.
    if (note.find('\n') != std::string::npos || is_header(note_words) || looks_like_header(note_words))
        throw std::logic_error("KeyScript::format: the note \"" + note + "\" would not read back as a comment");
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].frame < 1 || (i > 0 && steps[i].frame <= steps[i - 1].frame))
            throw std::logic_error("KeyScript::format: step " + std::to_string(i) + " at frame " +
                                   std::to_string(steps[i].frame) + " does not rise from frame 1");
    // The header comes first since parse rejects one that follows a step.
    std::string text = "# seed " + std::to_string(seed) + " frames " + std::to_string(frames) + "\n";
    if (!note.empty()) text += "# " + note + "\n";
    for (const Step& step : steps) text += format_step(step);
    return text;
}

template <class Fail>
void KeyScript::read_header(const std::vector<std::string>& words, Fail& fail) {
    // An odd count leaves a key without its value, and the loop below would then read past the end
    // of words.
    if (words.size() % 2 != 0) fail("the header wants \"seed N\" and \"frames N\" in pairs");
    for (std::size_t i = 0; i < words.size(); i += 2) {
        const std::string& key = words[i];
        const std::string& value = words[i + 1];
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        const bool whole = ec == std::errc() && end == value.data() + value.size();
        // On overflow from_chars still moves past all the digits, so a 30-digit frame count is
        // reported as too large and not as something other than a number.
        const bool too_big = ec == std::errc::result_out_of_range && end == value.data() + value.size();
        if (key == "seed") {
            if (seed_) fail("the header gives \"seed\" twice");
            // Parsed in 64 bits so that 4294967296 is seen and refused instead of wrapping to 0 in
            // the cast.
            if (!whole || n > std::numeric_limits<std::uint32_t>::max())
                fail("the seed " + quote(value) + " is not a whole number from 0 to 4294967295");
            seed_ = static_cast<std::uint32_t>(n);
        } else if (key == "frames") {
            if (frames_) fail("the header gives \"frames\" twice");
            if (too_big || (whole && n > static_cast<std::uint64_t>(MOST_FRAMES)))
                fail("the frame count " + quote(value) + " is above the largest, " + std::to_string(MOST_FRAMES));
            if (!whole || n < 1) fail("the frame count " + quote(value) + " is not a whole number above 0");
            frames_ = static_cast<long>(n);
        } else {
            fail("the header knows \"seed\" and \"frames\", not " + quote(key));
        }
    }
}

// Each step gives the full set of keys held until the next one. With steps at frames 10 and 20,
// frame 9 has no keys, 15 gets the step at 10, and 20 already gets the step at 20. The last step
// holds for all later frames.
std::bitset<KEY_COUNT> KeyScript::keys_at(long frame) const {
    // The last step that has begun by this frame.
    const auto after = std::upper_bound(steps_.begin(), steps_.end(), frame,
                                        [](long f, const Step& s) { return f < s.frame; });
    if (after == steps_.begin()) return {};
    return std::prev(after)->keys;
}

} // namespace platform
