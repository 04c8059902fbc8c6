/*
 * Turns the effect patches and the music score into byte strings and back, with no file access of
 * its own. Each encoder pushes fields through a Writer and hands over its buffer at the end; each
 * decoder walks a Reader's cursor over the bytes in the same order, checking counts and indexes as
 * it goes. No field carries a tag or an offset, so the encoder and decoder of a form must change
 * together. A decoder builds a local result and returns it only after the last byte is accounted
 * for, so a failure leaves the caller with an exception and no partial data.
 */
#include "sound/data.h"

#include <stdexcept>

#include "platform/files.h"

namespace sound {
namespace {

constexpr char EFFECTS_MAGIC[4] = {'K', 'S', 'F', 'X'};
constexpr char SCORE_MAGIC[4] = {'K', 'S', 'N', 'G'};
constexpr std::uint8_t FORMAT_VERSION = 1;

class Writer {
public:
    void u8(unsigned v) { out_ += static_cast<char>(v & 0xFF); }
    // Low byte first: 0x1234 goes out as 0x34, 0x12. Bits above the sixteenth are dropped by the
    // mask in u8.
    void u16(unsigned v) { u8(v), u8(v >> 8); }
    void i16(int v) { u16(static_cast<unsigned>(v) & 0xFFFF); }
    void raw(const char* s, std::size_t n) { out_.append(s, n); }
    // Moves the buffer out, so this is the last call on a Writer.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Reads what a Writer wrote; every read past the end or out of range throws the file's error.
class Reader {
public:
    Reader(const std::string& bytes, const std::string& file) : bytes_(bytes), file_(file) {}
    // The position reported is the cursor's: after a value is read and refused, that is the byte
    // following it, not the value's own.
    [[noreturn]] void fail(const std::string& what) const {
        throw platform::DataError(file_, what + " (at byte " + std::to_string(at_) +
                                             "); build the data again with kestrel-assets");
    }
    unsigned u8() {
        if (at_ >= bytes_.size()) fail("ends too soon");
        // Through unsigned char, so that a byte such as 0xFF reads as 255 and not as a negative
        // number where char is signed.
        return static_cast<unsigned char>(bytes_[at_++]);
    }
    unsigned u16() {
        // Read in a statement of its own, because the operands of | have no fixed order and the
        // two bytes could otherwise be swapped.
        const unsigned lo = u8();
        return lo | (u8() << 8);
    }
    int i16() {
        const unsigned v = u16();
        // Undoes the two's complement of Writer::i16: 0xFFFF gives 65535 - 65536 = -1, and 0x8000
        // gives -32768.
        return v >= 0x8000 ? static_cast<int>(v) - 0x10000 : static_cast<int>(v);
    }
    // Hands the value back, so that a check can wrap the read it guards.
    unsigned at_most(unsigned v, unsigned most, const char* what) const {
        if (v > most) fail(std::string(what) + " " + std::to_string(v) + " is above " + std::to_string(most));
        return v;
    }
    void magic(const char (&m)[4], const char* kind) {
        for (char c : m)
            if (at_ >= bytes_.size() || bytes_[at_++] != c) {
                // Back to the start, so that the message points at byte 0 whichever letter
                // differed.
                at_ = 0;
                fail(std::string("is not a ") + kind + " file");
            }
        if (u8() != FORMAT_VERSION) fail(std::string("is a ") + kind + " file of another version");
    }
    void end() const {
        if (at_ != bytes_.size()) fail("has bytes after its end");
    }

private:
    // References, not copies: the bytes and the file name must outlive the Reader.
    const std::string& bytes_;
    const std::string& file_;
    std::size_t at_ = 0;
};

// A patch takes 29 bytes. The order here is the format, and read_patch must follow it field by
// field.
void write_patch(Writer& w, const Patch& p) {
    w.u8(p.wave), w.u8(p.duty), w.i16(p.duty_sweep), w.i16(p.pitch), w.i16(p.sweep), w.i16(p.sweep_ms);
    w.u8(p.vib_depth), w.u8(p.vib_rate), w.u16(p.vib_delay), w.u8(static_cast<unsigned>(p.arp)), w.u16(p.arp_ms);
    w.u16(p.attack), w.u16(p.decay), w.u16(p.release), w.u8(p.sustain), w.u16(p.hold), w.u16(p.repeat);
    w.u8(p.volume);
}

Patch read_patch(Reader& r) {
    Patch p;
    p.wave = static_cast<std::uint8_t>(r.at_most(r.u8(), WAVE_COUNT - 1, "wave"));
    p.duty = static_cast<std::uint8_t>(r.u8());
    p.duty_sweep = static_cast<std::int16_t>(r.i16());
    p.pitch = static_cast<std::int16_t>(r.i16());
    p.sweep = static_cast<std::int16_t>(r.i16());
    p.sweep_ms = static_cast<std::int16_t>(r.i16());
    if (p.sweep_ms < 0) r.fail("a sweep time below 0");
    p.vib_depth = static_cast<std::uint8_t>(r.u8());
    p.vib_rate = static_cast<std::uint8_t>(r.u8());
    p.vib_delay = static_cast<std::uint16_t>(r.u16());
    // Writer::u8 keeps the low 8 bits, so an arp of -1 is stored as 255; the cast to int8_t makes
    // it -1 again.
    p.arp = static_cast<std::int8_t>(static_cast<std::uint8_t>(r.u8()));
    p.arp_ms = static_cast<std::uint16_t>(r.u16());
    p.attack = static_cast<std::uint16_t>(r.u16());
    p.decay = static_cast<std::uint16_t>(r.u16());
    p.release = static_cast<std::uint16_t>(r.u16());
    p.sustain = static_cast<std::uint8_t>(r.u8());
    p.hold = static_cast<std::uint16_t>(r.u16());
    p.repeat = static_cast<std::uint16_t>(r.u16());
    p.volume = static_cast<std::uint8_t>(r.u8());
    return p;
}

} // namespace

std::string encode_effects(const Effects& e) {
    Writer w;
    w.raw(EFFECTS_MAGIC, 4);
    w.u8(FORMAT_VERSION);
    w.u16(static_cast<unsigned>(e.effects.size()));
    for (const Effect& fx : e.effects) {
        w.u8(fx.priority), w.u8(fx.voices), w.u8(fx.layer_count);
        for (std::size_t l = 0; l < fx.layer_count && l < MAX_LAYERS; ++l) write_patch(w, fx.layers[l]);
    }
    return w.take();
}

Effects decode_effects(const std::string& bytes, const std::string& file, std::size_t kinds) {
    Reader r(bytes, file);
    r.magic(EFFECTS_MAGIC, "sound effects");
    const unsigned count = r.u16();
    // The mixer finds an effect by using the event's kind as the index, so the count has to match
    // exactly, not merely be large enough.
    if (count != kinds)
        r.fail("holds " + std::to_string(count) + " effects where the game has " + std::to_string(kinds) + " sounds");
    Effects e;
    e.effects.resize(count);
    for (Effect& fx : e.effects) {
        fx.priority = static_cast<std::uint8_t>(r.u8());
        fx.voices = static_cast<std::uint8_t>(r.u8());
        if (fx.voices < 1 || fx.voices > 8) r.fail("an effect of " + std::to_string(fx.voices) + " voices (1 to 8)");
        fx.layer_count = static_cast<std::uint8_t>(r.u8());
        // Checked before the loop below, which indexes a fixed array of MAX_LAYERS patches.
        if (fx.layer_count < 1 || fx.layer_count > MAX_LAYERS)
            r.fail("an effect of " + std::to_string(fx.layer_count) + " layers (1 to 3)");
        for (std::size_t l = 0; l < fx.layer_count; ++l) fx.layers[l] = read_patch(r);
    }
    r.end();
    return e;
}

std::string encode_score(const Score& s) {
    Writer w;
    w.raw(SCORE_MAGIC, 4);
    w.u8(FORMAT_VERSION);
    w.u8(s.frames_per_row);
    w.u8(s.channels);
    w.u16(static_cast<unsigned>(s.instruments.size()));
    for (const Patch& p : s.instruments) write_patch(w, p);
    w.u16(static_cast<unsigned>(s.patterns.size()));
    for (const Pattern& p : s.patterns) {
        w.u16(static_cast<unsigned>(p.rows.size()));
        for (const Row& row : p.rows) w.u8(row.note), w.u8(row.instrument);
    }
    // The number of sections is not stored: both sides go through SECTION_COUNT of them in enum
    // order, so a change to that enum changes the format.
    for (const std::vector<Step>& section : s.sections) {
        w.u16(static_cast<unsigned>(section.size()));
        // Only the channels in use are written, 3 bytes each: a step of a 4-channel score takes 12
        // bytes.
        for (const Step& step : section)
            for (std::size_t c = 0; c < s.channels && c < MAX_CHANNELS; ++c)
                w.u16(step.pattern[c]), w.u8(static_cast<unsigned>(step.transpose[c]));
    }
    return w.take();
}

Score decode_score(const std::string& bytes, const std::string& file) {
    Reader r(bytes, file);
    r.magic(SCORE_MAGIC, "music score");
    Score s;
    s.frames_per_row = static_cast<std::uint8_t>(r.u8());
    if (s.frames_per_row < 1) r.fail("a row of 0 frames");
    s.channels = static_cast<std::uint8_t>(r.u8());
    if (s.channels < 1 || s.channels > MAX_CHANNELS) r.fail(std::to_string(s.channels) + " channels (1 to 8)");

    // Bounded before the reserve, so a bad count cannot ask for a huge allocation. The count must
    // also be at least 1, or `instruments - 1` in the row check would wrap around.
    const unsigned instruments = r.at_most(r.u16(), MAX_INSTRUMENTS, "instrument count");
    if (instruments < 1) r.fail("no instrument");
    s.instruments.reserve(instruments);
    for (unsigned i = 0; i < instruments; ++i) s.instruments.push_back(read_patch(r));

    const unsigned patterns = r.at_most(r.u16(), MAX_PATTERNS, "pattern count");
    s.patterns.resize(patterns);
    for (Pattern& p : s.patterns) {
        const unsigned rows = r.at_most(r.u16(), MAX_ROWS, "pattern length");
        if (rows < 1) r.fail("a pattern of no rows");
        p.rows.resize(rows);
        for (Row& row : p.rows) {
            // The highest value is 2 + 127 = 129; 0 and 1 are the hold and the release.
            row.note = static_cast<std::uint8_t>(r.at_most(r.u8(), NOTE_BASE + MAX_NOTE, "note"));
            // Checked on every row, holds and releases included, though the mixer looks the
            // instrument up only for a played note.
            row.instrument = static_cast<std::uint8_t>(r.at_most(r.u8(), instruments - 1, "instrument"));
        }
    }
    for (std::size_t n = 0; n < SECTION_COUNT; ++n) {
        const unsigned steps = r.at_most(r.u16(), MAX_STEPS, "step count");
        if (steps < 1) r.fail(std::string("an empty section ") + SECTION_NAMES[n]);
        std::vector<Step>& section = s.sections[n];
        section.resize(steps);
        for (Step& step : section) {
            // A Step starts with zeros, which would name pattern 0; this leaves the channels
            // beyond the score's own silent.
            step.pattern.fill(NO_PATTERN);
            bool any = false;
            for (std::size_t c = 0; c < s.channels; ++c) {
                const unsigned p = r.u16();
                if (p != NO_PATTERN) {
                    // With 5 patterns the highest number is 4. With none the limit stays 0 instead
                    // of wrapping, so only number 0 gets past this check, and the next line
                    // refuses it.
                    r.at_most(p, patterns - (patterns > 0 ? 1 : 0), "pattern number");
                    if (patterns == 0) r.fail("a pattern number with no patterns");
                    any = true;
                }
                step.pattern[c] = static_cast<std::uint16_t>(p);
                // Read for a silent channel too, since encode_score writes it for each channel in
                // use; skipping it would shift every later field.
                step.transpose[c] = static_cast<std::int8_t>(static_cast<std::uint8_t>(r.u8()));
            }
            if (!any) r.fail(std::string("a step of section ") + SECTION_NAMES[n] + " with no pattern");
        }
    }
    r.end();
    return s;
}

} // namespace sound
