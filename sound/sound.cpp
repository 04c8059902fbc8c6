#include "sound/sound.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/files.h"
#include "sound/data.h"
#include "sound/synth.h"

namespace sound {

static_assert(SAMPLE_RATE * 2 / 1000 == 3 * TICK_SAMPLES && FRAME_SAMPLES % TICK_SAMPLES == 0);

namespace {

constexpr int TICKS_PER_FRAME = FRAME_SAMPLES / TICK_SAMPLES;
constexpr std::int32_t LIMIT = 30000;          // the limiter's ceiling, below full scale (32767)
constexpr std::int32_t UNITY = 1 << 16;        // gains in 1/65536
constexpr int LIMITER_RECOVERY_SHIFT = 12;     // the gain comes back by 1/4096 of the way a sample
constexpr std::int32_t SMOOTHING = 47800;      // the output's one-pole low pass, about 10 kHz
constexpr std::int32_t EFFECTS_GAIN = 170;     // the two buses into the limiter, in 256ths
constexpr std::int32_t MUSIC_GAIN = 140;

// An event's x on the drawn page (0..319) as a pan: never hard to one side.
int pan_of(std::int32_t x) { return 48 + std::clamp<std::int32_t>(x, 0, SOUND_X_MAX) * 160 / SOUND_X_MAX; }

// One step of the output's low pass, smooth + (g - smooth) * SMOOTHING / UNITY divided toward
// zero: smooth * UNITY taken into the sum, and toward zero a bias on a fall, so that the step
// waits on one product of the smooth value and a shift.
std::int32_t low_pass(std::int32_t smooth, std::int32_t g) {
    // (The bias from the difference's sign bit, not a branch: a fall and a rise are as likely.)
    const auto fall = static_cast<std::uint64_t>(static_cast<std::int64_t>(g) - smooth) >> 63;
    const auto bias = static_cast<std::int64_t>((0 - fall) & (UNITY - 1));
    return static_cast<std::int32_t>((std::int64_t{smooth} * (UNITY - SMOOTHING) + (std::int64_t{g} * SMOOTHING + bias)) >> 16);
}

} // namespace

class Mixer::Impl {
public:
    bool loaded = false;
    bool music_muted = false, effects_muted = false;
    bool m_was = false, n_was = false;
    Effects effects;
    Score score;
    std::array<Voice, EFFECT_VOICES> fx{};
    std::array<Voice, MAX_CHANNELS> music{};
    std::uint32_t serial = 0;

    // The effects' pool as the voice search reads it, noted again after each start and each
    // frame's samples (the only times a voice's state moves): the voices each effect's layer
    // holds and the free ones, a bit per voice, and each voice's order for stealing, the least
    // taken first: the lowest priority, then a releasing voice, then the oldest (a voice's
    // serial is its own, so no two are equal).
    static_assert(EFFECT_VOICES <= 32);
    std::array<std::uint32_t, SOUND_KIND_COUNT * MAX_LAYERS> held_by{};
    std::uint32_t free_voices = 0;
    std::array<std::uint64_t, EFFECT_VOICES> steal_order{};
    void note_voice(std::size_t i);
    void forget_voice(std::size_t i);
    void note_voices() {
        held_by.fill(0);
        free_voices = 0;
        for (std::size_t i = 0; i < fx.size(); ++i) note_voice(i);
    }

    // Where the music is.
    Section section = SECTION_LEVEL;
    std::size_t step = 0;          // in the section
    std::size_t row = 0;           // in the step
    int frame_in_row = 0;
    std::size_t level_resume = 0;  // the level music's step to go on from after a battle
    bool docked = false;

    // The limiter's gain and the smoothing's last outputs.
    std::int32_t gain = UNITY;
    std::int32_t smooth_l = 0, smooth_r = 0;

    std::array<std::int32_t, FRAME_SAMPLES> fx_l{}, fx_r{}, mu_l{}, mu_r{};
    std::array<std::int32_t, FRAME_SAMPLES> peak{};  // the louder side's size, for the limiter

    void start_effect(const SOUND_EVENT& e);
    void music_frame(const SOUND_EVENTS& events);
    void play_row();
    std::size_t step_rows(const Step& s) const;
    void next_step(const SOUND_EVENTS& events);
};

namespace {

// The two buses into the limiter, at their gains, in place of the effects' bus, and the louder
// side's size of each sample. (At most 24 voices of 15 bits at 170 and 8 of them
// at 140 come to less than 2^28, so the sums are whole 32-bit numbers.)
template <std::int32_t FX_GAIN, std::int32_t MU_GAIN>
void sum_buses(Mixer::Impl& s) {
    for (std::size_t i = 0; i < FRAME_SAMPLES; ++i) {
        const std::int32_t l = (s.fx_l[i] * FX_GAIN + s.mu_l[i] * MU_GAIN) >> 8;
        const std::int32_t r = (s.fx_r[i] * FX_GAIN + s.mu_r[i] * MU_GAIN) >> 8;
        s.fx_l[i] = l, s.fx_r[i] = r;
        s.peak[i] = std::max(l < 0 ? -l : l, r < 0 ? -r : r);
    }
}

} // namespace

void Mixer::Impl::note_voice(std::size_t i) {
    const Voice& v = fx[i];
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (!v.active()) {
        free_voices |= bit;
        steal_order[i] = ~std::uint64_t{0};
        return;
    }
    held_by[static_cast<std::size_t>(v.owner) * MAX_LAYERS + static_cast<std::size_t>(v.layer)] |= bit;
    steal_order[i] = std::uint64_t{v.priority} << 40 | std::uint64_t{v.releasing() ? 0u : 1u} << 32 | v.serial;
}

void Mixer::Impl::forget_voice(std::size_t i) {
    const Voice& v = fx[i];
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (!v.active()) free_voices &= ~bit;
    else held_by[static_cast<std::size_t>(v.owner) * MAX_LAYERS + static_cast<std::size_t>(v.layer)] &= ~bit;
}

void Mixer::Impl::start_effect(const SOUND_EVENT& e) {
    if (e.KIND >= effects.effects.size() || e.KIND >= SOUND_KIND_COUNT) return;
    const Effect& fx_patch = effects.effects[e.KIND];
    const int pan = pan_of(e.X);
    constexpr std::size_t NONE = EFFECT_VOICES;
    for (int l = 0; l < fx_patch.layer_count; ++l) {
        const Patch& patch = fx_patch.layers[static_cast<std::size_t>(l)];
        // A flood of one sound retriggers the oldest of the voices it holds rather than taking more.
        std::size_t chosen = NONE;
        int held = 0;
        std::uint32_t mine = held_by[std::size_t{e.KIND} * MAX_LAYERS + static_cast<std::size_t>(l)];
        for (; mine != 0; mine &= mine - 1) {
            const std::size_t i = static_cast<std::size_t>(std::countr_zero(mine));
            ++held;
            if (chosen == NONE || fx[i].serial < fx[chosen].serial) chosen = i;
        }
        if (held < fx_patch.voices || chosen == NONE)
            chosen = free_voices != 0 ? static_cast<std::size_t>(std::countr_zero(free_voices)) : NONE;
        if (chosen == NONE) {
            // A full pool: the least important voice goes, if it matters no more than this.
            std::uint64_t least = (static_cast<std::uint64_t>(fx_patch.priority) + 1) << 40;
            for (std::size_t i = 0; i < NONE; ++i)
                if (steal_order[i] < least) least = steal_order[i], chosen = i;
        }
        if (chosen == NONE) return;  // everything sounding matters more
        Voice& v = fx[chosen];
        forget_voice(chosen);
        if (v.owner != e.KIND || v.layer != l) v.stop();  // stolen: starts afresh
        v.start(patch, patch.pitch, pan, ms_to_ticks(patch.hold));
        v.owner = e.KIND;
        v.layer = l;
        v.priority = fx_patch.priority;
        v.serial = ++serial;
        note_voice(chosen);
    }
}

std::size_t Mixer::Impl::step_rows(const Step& s) const {
    std::size_t rows = 1;
    for (std::size_t c = 0; c < score.channels; ++c)
        if (s.pattern[c] != NO_PATTERN) rows = std::max(rows, score.patterns[s.pattern[c]].rows.size());
    return rows;
}

void Mixer::Impl::play_row() {
    const Step& s = score.sections[section][step];
    for (std::size_t c = 0; c < score.channels; ++c) {
        if (s.pattern[c] == NO_PATTERN) {
            if (row == 0) music[c].release();  // a channel that rests in this step
            continue;
        }
        const Pattern& p = score.patterns[s.pattern[c]];
        if (row >= p.rows.size()) continue;
        const Row& r = p.rows[row];
        if (r.note == NOTE_HOLD) continue;
        if (r.note == NOTE_OFF) {
            music[c].release();
            continue;
        }
        const Patch& inst = score.instruments[r.instrument];
        const std::int32_t note = std::clamp<std::int32_t>(r.note - NOTE_BASE + s.transpose[c], 0, MAX_NOTE);
        // Channels sit a little apart: the even ones left of the middle, the odd ones right.
        const int pan = 128 + (c % 2 == 0 ? -1 : 1) * static_cast<int>(c / 2) * 24;
        music[c].start(inst, note * 16 + inst.pitch, pan, ms_to_ticks(inst.hold));
    }
}

void Mixer::Impl::next_step(const SOUND_EVENTS& events) {
    row = 0;
    const std::size_t count = score.sections[section].size();
    switch (section) {
    case SECTION_LEVEL:
    case SECTION_BATTLE: {
        if (docked) {
            section = SECTION_DOCK, step = 0;
            return;
        }
        const bool battle = events.BATTLE > 0;
        if (section == SECTION_LEVEL) {
            step = (step + 1) % count;
            if (battle) level_resume = step, section = SECTION_BATTLE, step = 0;
        } else {
            step = (step + 1) % count;
            if (!battle) section = SECTION_LEVEL, step = level_resume;
        }
        return;
    }
    case SECTION_DOCK:
        if (++step >= count) section = SECTION_QUIET, step = 0;
        return;
    default:
        step = (step + 1) % count;
        return;
    }
}

void Mixer::Impl::music_frame(const SOUND_EVENTS& events) {
    for (std::size_t i = 0; i < events.COUNT; ++i)
        if (events.LIST[i].KIND == SOUND_DOCK) docked = true;
    if (frame_in_row == 0) play_row();
    if (++frame_in_row >= score.frames_per_row) {
        frame_in_row = 0;
        if (++row >= step_rows(score.sections[section][step])) next_step(events);
    }
}

Mixer::Mixer() : impl_(std::make_unique<Impl>()) { impl_->note_voices(); }
Mixer::~Mixer() = default;

void Mixer::load(const std::string& patches_file, const std::string& score_file) {
    Impl& s = *impl_;
    s.loaded = false;
    auto read = [](const std::string& file) {
        const auto bytes = platform::read_file(file, MAX_SOUND_FILE_BYTES);
        if (!bytes) throw platform::cannot_open(file);
        return *bytes;
    };
    Effects effects = decode_effects(read(patches_file), patches_file, SOUND_KIND_COUNT);
    Score score = decode_score(read(score_file), score_file);
    s.effects = std::move(effects);
    s.score = std::move(score);
    for (Voice& v : s.fx) v.stop();
    for (Voice& v : s.music) v.stop();
    s.note_voices();
    s.section = SECTION_LEVEL;
    s.step = s.row = s.level_resume = 0;
    s.frame_in_row = 0;
    s.docked = false;
    s.gain = UNITY;
    s.smooth_l = s.smooth_r = 0;
    s.loaded = true;
}

void Mixer::mix_frame(const SOUND_EVENTS& events, bool m_held, bool n_held, std::int16_t* out) {
    Impl& s = *impl_;
    if (m_held && !s.m_was) s.music_muted = !s.music_muted;
    if (n_held && !s.n_was) s.effects_muted = !s.effects_muted;
    s.m_was = m_held;
    s.n_was = n_held;
    if (!s.loaded) {
        std::fill(out, out + FRAME_VALUES, std::int16_t{0});
        return;
    }

    // Muted sounds go on being played, unheard, so that unmuting joins them where they are.
    const std::size_t count = std::min(events.COUNT, events.LIST.size());
    for (std::size_t i = 0; i < count; ++i) s.start_effect(events.LIST[i]);
    s.music_frame(events);

    s.fx_l.fill(0), s.fx_r.fill(0), s.mu_l.fill(0), s.mu_r.fill(0);
    for (Voice& v : s.fx) v.render(s.fx_l.data(), s.fx_r.data(), TICKS_PER_FRAME);
    s.note_voices();
    for (std::size_t c = 0; c < s.score.channels; ++c) s.music[c].render(s.mu_l.data(), s.mu_r.data(), TICKS_PER_FRAME);

    if (s.music_muted && s.effects_muted) {
        // Both muted: digital silence from this frame on, and the output's state starts afresh.
        std::fill(out, out + FRAME_VALUES, std::int16_t{0});
        s.gain = UNITY;
        s.smooth_l = s.smooth_r = 0;
        return;
    }
    // The buses summed, the limiter's gain and the output's low pass: the gain and the low
    // pass are chains from sample to sample, and the rest is done in passes of its own around
    // them.
    std::int32_t* const left = s.fx_l.data();
    std::int32_t* const right = s.fx_r.data();
    if (s.effects_muted) sum_buses<0, MUSIC_GAIN>(s);
    else if (s.music_muted) sum_buses<EFFECTS_GAIN, 0>(s);
    else sum_buses<EFFECTS_GAIN, MUSIC_GAIN>(s);
    std::int32_t gain = s.gain, smooth_l = s.smooth_l, smooth_r = s.smooth_r;
    for (int i = 0; i < FRAME_SAMPLES; ++i) {
        const std::int32_t l = left[i], r = right[i];
        // The limiter: at once down to what keeps the louder side at the ceiling, slowly back.
        const std::int64_t peak = s.peak[static_cast<std::size_t>(i)];
        // (The division is a 32-bit one, as is the quotient.)
        if ((peak * gain >> 16) > LIMIT)
            gain = static_cast<std::int32_t>(std::uint32_t{LIMIT * UNITY} / static_cast<std::uint32_t>(peak));
        else gain += (UNITY - gain) >> LIMITER_RECOVERY_SHIFT;
        const std::int32_t gl = static_cast<std::int32_t>(std::int64_t{l} * gain >> 16);
        const std::int32_t gr = static_cast<std::int32_t>(std::int64_t{r} * gain >> 16);
        // Divided toward zero on both sides, so that silence comes out as 0.
        smooth_l = low_pass(smooth_l, gl);
        smooth_r = low_pass(smooth_r, gr);
        left[i] = smooth_l, right[i] = smooth_r;
    }
    s.gain = gain, s.smooth_l = smooth_l, s.smooth_r = smooth_r;
    for (int i = 0; i < FRAME_SAMPLES; ++i) {
        out[2 * i] = static_cast<std::int16_t>(std::clamp(left[i], -LIMIT, LIMIT));
        out[2 * i + 1] = static_cast<std::int16_t>(std::clamp(right[i], -LIMIT, LIMIT));
    }
}

bool Mixer::music_muted() const { return impl_->music_muted; }
bool Mixer::effects_muted() const { return impl_->effects_muted; }

void Mixer::set_muted(bool music, bool effects) {
    impl_->music_muted = music;
    impl_->effects_muted = effects;
}

int Mixer::voices_sounding() const {
    int n = 0;
    for (const Voice& v : impl_->fx) n += v.active() ? 1 : 0;
    return n;
}

long Mixer::music_loop_frames() const {
    const Impl& s = *impl_;
    if (!s.loaded) return 0;
    long rows = 0;
    for (const Step& step : s.score.sections[SECTION_LEVEL]) rows += static_cast<long>(s.step_rows(step));
    return rows * s.score.frames_per_row;
}

} // namespace sound
