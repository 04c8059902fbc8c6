// The sound's sources: assets/sound/effects.txt (one effect per sound the game raises) and
// assets/sound/music.txt (the score), read here and written as the data files the mixer
// reads (sound/data.h). The formats are described at the top of each source file.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "assets.h"
#include "platform/quote.h"
#include "sound/data.h"
#include "sound/sound.h"
#include "src/SOUNDS.h"

namespace assets {
namespace {

// A source line's place, for messages: "assets/sound/music.txt:12: ...".
struct Where {
    std::string file;
    int line = 0;
    // Throws on every path, and [[noreturn]] says so to the compiler: after a failed check the
    // callers carry straight on with no else or dummy return.
    [[noreturn]] void fail(const std::string& what) const {
        throw AssetError(file + ":" + std::to_string(line) + ": " + what);
    }
};

// The words of a line up to a comment: a word that starts with '#' (a sharp, as in F#5, is not one).
std::vector<std::string> words_of(const std::string& line) {
    // Splitting on whitespace means a '#' counts only as the first character of a word: "F#5 #
    // lead" gives just "F#5", and a line of only a comment gives an empty list, which both parsers
    // skip.
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        if (w[0] == '#') break;
        words.push_back(w);
    }
    return words;
}

// The one route from text to integer here, so each caller's lo..hi also has to fit the type it
// casts the result to.
long number(const Where& at, const std::string& text, long lo, long hi, const std::string& what) {
    std::size_t used = 0;
    long v = 0;
    try {
        v = std::stol(text, &used);
    } catch (const std::exception&) {
        // stol throws on text with no digits and on a value too big for long; zeroing used sends
        // both to the "not a whole number" failure below.
        used = 0;
    }
    // Comparing used with the length refuses trailing characters: "12x" stops at 2 of 3. Empty
    // text needs its own test, because there 0 equals 0.
    if (used != text.size() || text.empty()) at.fail(what + " " + platform::quote(text) + " is not a whole number");
    if (v < lo || v > hi)
        at.fail(what + " " + platform::quote(text) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// A note name (C4, F#3, Bb5; octave -1 to 9, C4 the middle C, MIDI 60) or a MIDI number.
int note_number(const Where& at, const std::string& text) {
    // Indexed by letter minus 'A', while an octave starts at C; that is why A and B hold the
    // highest values, 9 and 11.
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    // Only capitals A to G count as note names. Anything else, a lowercase "c4" included, goes to
    // the MIDI number branch and fails there as not a whole number.
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) && text[0] <= 'G') {
        int semi = semis[text[0] - 'A'];
        std::size_t i = 1;
        if (i < text.size() && text[i] == '#') ++semi, ++i;
        else if (i < text.size() && text[i] == 'b') --semi, ++i;
        const long octave = number(at, text.substr(i), -1, 9, "the octave of note " + platform::quote(text));
        // Octave -1 starts at 0, hence the + 1: C4 is (4 + 1) * 12 + 0 = 60 and Bb5 is 6 * 12 + 11
        // - 1 = 82. An accidental may cross the octave, so Cb4 gives 59, the same as B3.
        const int midi = static_cast<int>((octave + 1) * 12 + semi);
        // A valid letter and octave can still miss the range: Cb-1 comes to -1.
        if (midi < 0 || midi > sound::MAX_NOTE) at.fail("note " + platform::quote(text) + " is outside the MIDI range");
        return midi;
    }
    return static_cast<int>(number(at, text, 0, sound::MAX_NOTE, "note"));
}

// The position in this list is the number stored in Patch::wave, so reordering the names changes
// what the written data means.
const char* const WAVE_NAMES[] = {"pulse", "triangle", "saw", "noise"};

// One key=value of a patch; false when the key is not a patch's.
bool patch_field(const Where& at, sound::Patch& p, const std::string& key, const std::string& value, bool effect) {
    // These helpers capture the key and value at hand and check the range before narrowing; the
    // limit of 20000 fits both 16-bit types, so the casts cannot wrap.
    auto u8 = [&](std::uint8_t& f) { f = static_cast<std::uint8_t>(number(at, value, 0, 255, key)); };
    auto u16 = [&](std::uint16_t& f) { f = static_cast<std::uint16_t>(number(at, value, 0, 20000, key)); };
    auto i16 = [&](std::int16_t& f) { f = static_cast<std::int16_t>(number(at, value, -20000, 20000, key)); };
    if (key == "wave") {
        const auto* w = std::find(std::begin(WAVE_NAMES), std::end(WAVE_NAMES), value);
        if (w == std::end(WAVE_NAMES)) at.fail("wave " + platform::quote(value) + " is none of pulse, triangle, saw, noise");
        p.wave = static_cast<std::uint8_t>(w - std::begin(WAVE_NAMES));
    } else if (key == "duty") u8(p.duty);
    else if (key == "duty_sweep") i16(p.duty_sweep);
    else if (key == "note" && effect) p.pitch = static_cast<std::int16_t>(note_number(at, value) * 16 + p.pitch % 16);
    else if (key == "transpose" && !effect)
        p.pitch = static_cast<std::int16_t>(number(at, value, -48, 48, key) * 16 + p.pitch % 16);
    else if (key == "detune") {
        // Pitch counts sixteenths of a semitone, and detune replaces the part below a whole
        // semitone: after note=60 the pitch is 960, and detune=-3 makes it 957.
        const long d = number(at, value, -15, 15, key);
        p.pitch = static_cast<std::int16_t>(p.pitch - p.pitch % 16 + d);
    } else if (key == "sweep") i16(p.sweep);
    else if (key == "sweep_ms") {
        p.sweep_ms = static_cast<std::int16_t>(number(at, value, 0, 20000, key));
    } else if (key == "vib_depth") u8(p.vib_depth);
    else if (key == "vib_rate") u8(p.vib_rate);
    else if (key == "vib_delay") u16(p.vib_delay);
    else if (key == "arp") p.arp = static_cast<std::int8_t>(number(at, value, -48, 48, key));
    else if (key == "arp_ms") u16(p.arp_ms);
    else if (key == "attack") u16(p.attack);
    else if (key == "decay") u16(p.decay);
    else if (key == "sustain") u8(p.sustain);
    else if (key == "release") u16(p.release);
    else if (key == "hold") u16(p.hold);
    else if (key == "repeat") u16(p.repeat);
    else if (key == "volume") u8(p.volume);
    else return false;
    return true;
}

std::pair<std::string, std::string> key_value(const Where& at, const std::string& word) {
    // Splits at the first '=', so a value may itself contain one. An empty key or an empty value
    // is refused, which means callers get two non-empty strings.
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size())
        at.fail(platform::quote(word) + " is not of the form key=value");
    return {word.substr(0, eq), word.substr(eq + 1)};
}

// Reads settings from words[from] on, the words before it being the caller's own: 1 skips "layer",
// 2 skips "instrument" and its name.
sound::Patch read_patch(const Where& at, const std::vector<std::string>& words, std::size_t from, bool effect) {
    sound::Patch p;
    // An effect starts from an absolute pitch, note 69 (A4) in sixteenths, 1104. An instrument's
    // pitch is an offset set by transpose, so it starts at 0.
    p.pitch = effect ? 69 * 16 : 0;
    p.hold = effect ? 100 : 0;
    for (std::size_t i = from; i < words.size(); ++i) {
        const auto [key, value] = key_value(at, words[i]);
        if (!patch_field(at, p, key, value, effect)) at.fail(platform::quote(key) + " is not a setting of a sound");
    }
    return p;
}

// ---- effects --------------------------------------------------------------------------------

sound::Effects parse_effects(const std::string& text, const std::string& name) {
    sound::Effects fx;
    // Sized once for all kinds, so that an effect can be stored at its kind's index whatever the
    // order in the source, and current stays valid while the file is read.
    fx.effects.resize(SOUND_KIND_COUNT);
    std::vector<bool> seen(SOUND_KIND_COUNT, false);
    // The effect that following layer lines add to; null until the first effect line.
    sound::Effect* current = nullptr;
    Where at{name, 0};
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so messages carry the line number an
        // editor shows, starting at 1.
        ++at.line;
        const auto words = words_of(line);
        if (words.empty()) continue;
        if (words[0] == "effect") {
            if (words.size() < 2) at.fail("an effect needs the name of its sound");
            const auto* k = std::find(SOUND_NAMES.begin(), SOUND_NAMES.end(), words[1]);
            if (k == SOUND_NAMES.end()) at.fail(platform::quote(words[1]) + " is no sound the game raises");
            // The position in SOUND_NAMES is taken as the sound's kind and as the index into
            // effects, so the names must keep the order of the kinds.
            const auto kind = static_cast<std::size_t>(k - SOUND_NAMES.begin());
            if (seen[kind]) at.fail("a second effect for " + platform::quote(words[1]));
            seen[kind] = true;
            current = &fx.effects[kind];
            current->layer_count = 0;
            for (std::size_t i = 2; i < words.size(); ++i) {
                const auto [key, value] = key_value(at, words[i]);
                if (key == "priority") current->priority = static_cast<std::uint8_t>(number(at, value, 0, 255, key));
                else if (key == "voices") current->voices = static_cast<std::uint8_t>(number(at, value, 1, 8, key));
                else at.fail(platform::quote(key) + " is not a setting of an effect (priority, voices)");
            }
        } else if (words[0] == "layer") {
            if (current == nullptr) at.fail("a layer before any effect");
            // Tested before the count is used as an index below, which keeps the write inside
            // layers.
            if (current->layer_count >= sound::MAX_LAYERS) at.fail("more than 3 layers in one effect");
            current->layers[current->layer_count++] = read_patch(at, words, 1, true);
        } else {
            at.fail(platform::quote(words[0]) + " is neither effect nor layer");
        }
    }
    // Completeness can be judged only after the last line, so these messages name the file and the
    // sound but no line.
    for (std::size_t k = 0; k < SOUND_KIND_COUNT; ++k) {
        if (!seen[k]) throw AssetError(name + ": no effect for the sound " + SOUND_NAMES[k]);
        if (fx.effects[k].layer_count == 0) throw AssetError(name + ": the effect " + SOUND_NAMES[k] + " has no layer");
    }
    return fx;
}

// ---- the score ------------------------------------------------------------------------------

sound::Score parse_score(const std::string& text, const std::string& name) {
    sound::Score score;
    // A channel's position in this list is its index in each step's pattern and transpose arrays.
    std::vector<std::string> channels;
    // Names exist only in the source: these map each to its index in score.instruments or
    // score.patterns, and the indices are what rows and steps store. Lookups happen as lines are
    // read, so a name must be defined above its first use.
    std::map<std::string, std::size_t> instruments, patterns;
    std::map<std::string, sound::Row> aliases;
    Where at{name, 0};

    enum class In { TOP, PATTERN, SECTION } in_block = In::TOP;
    // Points into score.patterns, which may reallocate when a pattern is added. That happens only
    // outside a block, and the same line sets the pointer anew.
    sound::Pattern* pattern = nullptr;
    std::uint8_t pattern_instrument = 0;
    std::vector<sound::Step>* section = nullptr;
    std::vector<bool> sections_seen(sound::SECTION_COUNT, false);

    auto instrument_of = [&](const std::string& n) {
        const auto i = instruments.find(n);
        if (i == instruments.end()) at.fail("no instrument " + platform::quote(n));
        return static_cast<std::uint8_t>(i->second);
    };

    std::istringstream input(text);
    for (std::string line; std::getline(input, line);) {
        ++at.line;
        const auto words = words_of(line);
        if (words.empty()) continue;
        // Handled before the block branches, since inside a block any other line is taken as rows
        // or as a step.
        if (words[0] == "end") {
            if (in_block == In::TOP) at.fail("an end outside any pattern or section");
            if (in_block == In::PATTERN && pattern->rows.empty()) at.fail("a pattern of no rows");
            if (in_block == In::PATTERN && pattern->rows.size() > sound::MAX_ROWS) at.fail("a pattern of over 256 rows");
            in_block = In::TOP;
            continue;
        }
        if (in_block == In::PATTERN) {
            // Each word is one row, so line breaks inside a pattern carry no meaning and a pattern
            // may be laid out freely.
            for (const std::string& w : words) {
                sound::Row row;
                // Tested before the aliases, so an alias named "." or "-" would never be used.
                if (w == ".") row.note = sound::NOTE_HOLD;
                else if (w == "-") row.note = sound::NOTE_OFF;
                else if (const auto a = aliases.find(w); a != aliases.end()) row = a->second;
                else {
                    // Without a slash this is npos, and substr(0, npos) is the whole word: "C4"
                    // takes the pattern's instrument, "C4/lead" names its own.
                    const std::size_t slash = w.find('/');
                    row.note = static_cast<std::uint8_t>(note_number(at, w.substr(0, slash)) + sound::NOTE_BASE);
                    row.instrument = slash == std::string::npos ? pattern_instrument : instrument_of(w.substr(slash + 1));
                }
                pattern->rows.push_back(row);
            }
            continue;
        }
        if (in_block == In::SECTION) {
            sound::Step step;
            // Channels the line does not mention keep NO_PATTERN, which is also what the empty
            // step test below looks for.
            step.pattern.fill(sound::NO_PATTERN);
            long times = 1;
            for (const std::string& w : words) {
                // An 'x' followed by a digit is a repeat count wherever it stands in the line, so
                // a channel name cannot begin that way: "x1=bass" fails as a bad count.
                if (w.size() > 1 && w[0] == 'x' && std::isdigit(static_cast<unsigned char>(w[1]))) {
                    times = number(at, w.substr(1), 1, 64, "repeat count");
                    continue;
                }
                const auto [ch, what] = key_value(at, w);
                const auto c = std::find(channels.begin(), channels.end(), ch);
                if (c == channels.end()) at.fail("no channel " + platform::quote(ch));
                const std::size_t ci = static_cast<std::size_t>(c - channels.begin());
                // The search starts at 1 so that the pattern name has at least one character. For
                // "bass-12" the sign is at 4, the name "bass" and the transpose -12; the first '+'
                // or '-' after the start ends the name, so a pattern called "a-b" cannot be
                // played.
                std::size_t sign = what.find_first_of("+-", 1);
                const std::string pname = what.substr(0, sign);
                const auto p = patterns.find(pname);
                if (p == patterns.end()) at.fail("no pattern " + platform::quote(pname));
                step.pattern[ci] = static_cast<std::uint16_t>(p->second);
                if (sign != std::string::npos) {
                    // A '+' is dropped but a '-' stays, as it is the sign of the number: "+7"
                    // gives "7", "-12" stays "-12".
                    const std::string t = what.substr(sign + (what[sign] == '+' ? 1 : 0));
                    step.transpose[ci] = static_cast<std::int8_t>(number(at, t, -48, 48, "transpose"));
                }
            }
            if (std::all_of(step.pattern.begin(), step.pattern.end(), [](std::uint16_t p) { return p == sound::NO_PATTERN; }))
                at.fail("a step with no pattern");
            // Repeats are written out as copies: "x4" adds four steps, and all four count towards
            // MAX_STEPS at the end.
            for (long t = 0; t < times; ++t) section->push_back(step);
            continue;
        }
        const std::string& key = words[0];
        if (key == "tempo") {
            if (words.size() != 2) at.fail("tempo takes one number: game frames per row");
            score.frames_per_row = static_cast<std::uint8_t>(number(at, words[1], 1, 60, "tempo"));
        } else if (key == "channels") {
            // Steps store channel positions, so the list may not change once set. An empty list is
            // refused below, which lets a non-empty one stand for "already seen".
            if (!channels.empty()) at.fail("a second channels line");
            channels.assign(words.begin() + 1, words.end());
            if (channels.empty() || channels.size() > sound::MAX_CHANNELS) at.fail("1 to 8 channels");
            score.channels = static_cast<std::uint8_t>(channels.size());
        } else if (key == "instrument") {
            if (words.size() < 2) at.fail("an instrument needs a name");
            if (instruments.count(words[1])) at.fail("a second instrument " + platform::quote(words[1]));
            if (score.instruments.size() >= sound::MAX_INSTRUMENTS) at.fail("more than 64 instruments");
            // The size before push_back is the index the new instrument is about to get.
            instruments[words[1]] = score.instruments.size();
            score.instruments.push_back(read_patch(at, words, 2, false));
        } else if (key == "alias") {
            if (words.size() != 3) at.fail("alias takes a token and NOTE/INSTRUMENT");
            const std::size_t slash = words[2].find('/');
            // An alias stands outside any pattern, so there is no default instrument to fall back
            // on and it must name one.
            if (slash == std::string::npos) at.fail("an alias plays NOTE/INSTRUMENT");
            sound::Row row;
            row.note = static_cast<std::uint8_t>(note_number(at, words[2].substr(0, slash)) + sound::NOTE_BASE);
            row.instrument = instrument_of(words[2].substr(slash + 1));
            // The finished row is stored and later copied into patterns. Defining the token again
            // replaces it for later rows only; those already read keep the old one.
            aliases[words[1]] = row;
        } else if (key == "pattern") {
            if (words.size() != 3) at.fail("pattern takes a name and its instrument");
            if (patterns.count(words[1])) at.fail("a second pattern " + platform::quote(words[1]));
            if (score.patterns.size() >= sound::MAX_PATTERNS) at.fail("too many patterns");
            patterns[words[1]] = score.patterns.size();
            score.patterns.emplace_back();
            // Taken after emplace_back, which may move the whole vector.
            pattern = &score.patterns.back();
            pattern_instrument = instrument_of(words[2]);
            in_block = In::PATTERN;
        } else if (key == "section") {
            if (words.size() != 2) at.fail("section takes one name");
            const auto* n = std::find(sound::SECTION_NAMES.begin(), sound::SECTION_NAMES.end(), words[1]);
            if (n == sound::SECTION_NAMES.end()) at.fail("section " + platform::quote(words[1]) + " is none of level, battle, dock, quiet");
            const auto si = static_cast<std::size_t>(n - sound::SECTION_NAMES.begin());
            if (sections_seen[si]) at.fail("a second section " + words[1]);
            // A step finds its channels by name, so the list has to be known before the first step
            // is read.
            if (channels.empty()) at.fail("a section before the channels line");
            sections_seen[si] = true;
            section = &score.sections[si];
            in_block = In::SECTION;
        } else {
            at.fail(platform::quote(key) + " is none of tempo, channels, instrument, alias, pattern, section");
        }
    }
    // A block left open would also have skipped the row checks made at its end line.
    if (in_block != In::TOP) throw AssetError(name + ": the last pattern or section has no end");
    for (std::size_t s = 0; s < sound::SECTION_COUNT; ++s) {
        // All sections are required, and one that was opened and closed without a step counts as
        // missing.
        if (score.sections[s].empty()) throw AssetError(name + ": no section " + sound::SECTION_NAMES[s]);
        if (score.sections[s].size() > sound::MAX_STEPS) throw AssetError(name + ": a section of too many steps");
    }
    return score;
}

void build_sound(const Context& ctx) {
    const fs::path effects = ctx.src / "sound" / "effects.txt";
    const fs::path music = ctx.src / "sound" / "music.txt";
    // Both sources are parsed before either data file is written, so an error in the score does
    // not leave new effects beside an old score.
    const sound::Effects fx = parse_effects(read_source(effects), effects.string());
    const sound::Score score = parse_score(read_source(music), music.string());
    write_data(ctx.out / sound::PATCHES_FILE, sound::encode_effects(fx));
    write_data(ctx.out / sound::SCORE_FILE, sound::encode_score(score));
}

} // namespace

KESTREL_ASSET_BUILDER("50-sound", build_sound);

} // namespace assets
