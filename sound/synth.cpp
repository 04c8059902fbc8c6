#include "sound/synth.h"

#include <algorithm>
#include <array>
#include <limits>

namespace sound {
namespace {

// Phase steps (2^32 per cycle at 48,000 Hz) of MIDI notes 120..131, the top octave: lower
// octaves shift them right. From 440 * 2^((n - 69) / 12) * 2^32 / 48000, worked out once.
constexpr std::array<std::uint32_t, 12> TOP_OCTAVE = {
    749115498u, 793660223u, 840853716u, 890853480u, 943826385u, 999949222u,
    1059409297u, 1122405052u, 1189146729u, 1259857073u, 1334772074u, 1414141751u};
// 2^(k / 192) in 1/65536, for the sixteenths of a semitone.
constexpr std::array<std::uint32_t, 16> SIXTEENTHS = {65536, 65773, 66011, 66250, 66489, 66730, 66971, 67213,
                                                      67456, 67700, 67945, 68191, 68438, 68685, 68933, 69183};
// One cycle of a sine in 32 steps, 127 at the top: the vibrato's course.
constexpr std::array<std::int8_t, 32> SINE32 = {0,   25,   49,   71,   90,   106,  117,  125,  127, 125,  117,
                                                106, 90,   71,   49,   25,   0,    -25,  -49,  -71, -90,  -106,
                                                -117, -125, -127, -125, -117, -106, -90, -71,  -49, -25};
// Each wave's loudness against the triangle's, in 256ths: the square edges sound louder.
constexpr std::array<std::int32_t, WAVE_COUNT> WAVE_GAIN = {300, 256, 180, 150};

constexpr std::int32_t FULL = 1 << 24;  // the envelope's top
constexpr std::int32_t MAX_PITCH16 = 131 * 16 + 15;
// A sweep goes no further than the whole scale, and a voice's own clock stops counting after
// about four days of one note: nothing a file holds can run a sum past its type.
constexpr std::int32_t MAX_SWEEP = 132 * 16 * 15;
constexpr std::int32_t MAX_TICKS = 1 << 30;
constexpr std::int32_t NEVER = std::numeric_limits<std::int32_t>::max();  // a tick the clock never reaches

// The top of the scale's step: even there a tick's noise clocks and the register fit one word.
constexpr std::uint64_t MAX_STEP = (std::uint64_t{TOP_OCTAVE[11]} * SIXTEENTHS[15]) >> 16;
static_assert((((std::uint64_t{1} << 32) + 4 * MAX_STEP * TICK_SAMPLES) >> 32) + 15 <= 64);
static_assert(TICK_SAMPLES % 4 == 0);

// Every pitch's phase step, worked out by the compiler from the two tables above: a sweeping
// voice looks one up each tick.
constexpr auto PHASE_STEPS = [] {
    std::array<std::uint32_t, MAX_PITCH16 + 1> steps{};
    for (std::int32_t pitch16 = 0; pitch16 <= MAX_PITCH16; ++pitch16) {
        const std::int32_t note = pitch16 / 16;
        const std::uint64_t top = TOP_OCTAVE[static_cast<std::size_t>(note % 12)];
        const std::uint64_t fine = (top * SIXTEENTHS[static_cast<std::size_t>(pitch16 % 16)]) >> 16;
        steps[static_cast<std::size_t>(pitch16)] = static_cast<std::uint32_t>(fine >> (10 - note / 12));
    }
    return steps;
}();

std::int32_t ms_ticks(std::int32_t ms) { return std::max<std::int32_t>(ms_to_ticks(ms), 1); }

} // namespace

std::uint32_t phase_step(std::int32_t pitch16) {
    return PHASE_STEPS[static_cast<std::size_t>(std::clamp<std::int32_t>(pitch16, 0, MAX_PITCH16))];
}

void Voice::enter(Stage stage, std::int32_t target, std::int32_t ticks) {
    stage_ = stage;
    from_ = level_;
    to_ = target;
    len_ = std::max<std::int32_t>(ticks, 1);
    pos_ = 0;
    // The course from_ + span * pos_ / len_ (toward zero), as a quotient and a remainder that
    // grow a tick at a time: the one division is here, not in every tick.
    const std::int32_t span = to_ - from_;
    down_ = span < 0;
    const std::int32_t size = down_ ? -span : span;
    per_tick_ = size / len_, per_tick_rest_ = size % len_;
    done_ = 0, done_rest_ = 0;
}

void Voice::start(const Patch& patch, std::int32_t pitch16, int pan, std::int32_t hold_ticks) {
    patch_ = &patch;
    pitch16_ = pitch16;
    sweep_acc_ = 0;
    ticks_ = 0;
    arp_pos_ = 0, arp_high_ = false;
    hold_ticks_ = hold_ticks;
    vib_phase_ = 0;
    pan = std::clamp(pan, 0, 256);
    pan_l_ = 256 - pan;
    pan_r_ = pan;
    if (stage_ == OFF) level_ = 0, phase_ = 0;
    repeat_ticks_ = patch.repeat > 0 ? ms_ticks(patch.repeat) : 0;
    arp_ticks_ = patch.arp != 0 && patch.arp_ms > 0 ? ms_ticks(patch.arp_ms) : 0;
    duty_ = static_cast<std::uint32_t>(std::clamp<std::int32_t>(patch.duty, 8, 248)) << 24;
    pitch_now_ = -1;
    // The patch's settings as the ticks they start or stop at, so that a tick compares its count.
    sweep_ticks_ = patch.sweep == 0 ? 0 : patch.sweep_ms == 0 ? NEVER : ms_to_ticks(patch.sweep_ms);
    vib_ticks_ = patch.vib_depth > 0 ? ms_to_ticks(patch.vib_delay) : NEVER;
    set_due();
    enter(ATTACK, FULL, ms_ticks(patch.attack));
    control();
}

void Voice::release() {
    if (stage_ == OFF || stage_ == RELEASE || patch_ == nullptr) return;
    enter(RELEASE, 0, ms_ticks(patch_->release));
}

void Voice::set_due() {
    due_ticks_ = std::min(hold_ticks_ > 0 ? hold_ticks_ : NEVER, repeat_ticks_ > 0 ? repeat_ticks_ : NEVER);
}

// Once a tick: the envelope's next stage, then pitch and duty for the tick's samples. Most
// ticks reach neither a stage's end nor a hold's or a repeat's: those look at two counts.
inline bool Voice::control() {
    if (ticks_ >= due_ticks_ || pos_ >= len_) {
        next_stage();
        if (stage_ == OFF) return false;
    }
    const Patch& p = *patch_;
    std::int32_t pitch = pitch16_;
    if (ticks_ < sweep_ticks_) sweep_acc_ = std::clamp(sweep_acc_ + p.sweep, -MAX_SWEEP, MAX_SWEEP);
    pitch += sweep_acc_ / 15;  // 15 ticks to 10 ms
    if (arp_high_) pitch += p.arp * 16;
    if (ticks_ >= vib_ticks_) {
        vib_phase_ += static_cast<std::uint32_t>(p.vib_rate) * 286331u;  // tenths of a hertz at 1,500 ticks a second
        pitch += p.vib_depth * SINE32[vib_phase_ >> 27] / 127;
    }
    // Most ticks of most sounds hold their pitch and duty: worked out again only when they move.
    if (pitch != pitch_now_) step_ = phase_step(pitch), pitch_now_ = pitch;
    if (p.duty_sweep != 0) {
        const std::int64_t duty = std::clamp<std::int64_t>(p.duty + std::int64_t{p.duty_sweep} * ticks_ / 150, 8, 248);
        duty_ = static_cast<std::uint32_t>(duty) << 24;
    }
    if (ticks_ < MAX_TICKS) {
        ++ticks_;
        if (arp_ticks_ > 0 && ++arp_pos_ == arp_ticks_) arp_pos_ = 0, arp_high_ = !arp_high_;
    }
    return true;
}

// A hold's end, a repeat's beat, and the envelope's stage when the last one has run its course.
void Voice::next_stage() {
    const Patch& p = *patch_;
    if (ticks_ >= due_ticks_) {
        if (hold_ticks_ > 0 && ticks_ >= hold_ticks_ && stage_ != RELEASE) enter(RELEASE, 0, ms_ticks(p.release));
        if (repeat_ticks_ > 0 && stage_ != RELEASE && ticks_ >= repeat_ticks_) {
            // The next beat of a repeating sound: from the top of its envelope and pitch course.
            hold_ticks_ = hold_ticks_ > 0 ? std::max<std::int32_t>(hold_ticks_ - ticks_, 1) : 0;
            ticks_ = 0;
            arp_pos_ = 0, arp_high_ = false;
            sweep_acc_ = 0;
            enter(ATTACK, FULL, ms_ticks(p.attack));
            set_due();
        }
    }
    if (pos_ >= len_) {
        switch (stage_) {
        case ATTACK: enter(DECAY, p.sustain * (FULL / 255), ms_to_ticks(p.decay)); break;
        case DECAY: stage_ = SUSTAIN; break;
        case RELEASE: stage_ = OFF, level_ = 0; break;
        default: break;
        }
    }
}

namespace {

// The noise's register bits to come, for a tick of `clocks` clocks. The register is clocked
// four times as fast as the pitch's cycle. Its bits are one sequence s: s[0..14] the register
// now (bit 0 the next out), s[j] = s[j - 15] ^ s[j - 15 + tap] after, the register after c
// clocks s[c..c + 14] and the value heard then s[c]. So a tick works out its bits in blocks
// of 15 - tap at once, then reads each sample's bit at the clocks counted to it: nothing per
// sample waits on the last. (phase_step's clamp keeps a tick's clocks and the register within
// the word.)
std::uint64_t noise_bits(std::uint16_t lfsr, unsigned tap, unsigned clocks) {
    std::uint64_t bits = lfsr;
    const unsigned block = 15 - tap;
    for (unsigned known = 15; known < clocks + 15; known += block)
        bits |= (((bits >> (known - 15)) ^ (bits >> (known - 15 + tap))) & ((std::uint64_t{1} << block) - 1)) << known;
    return bits;
}

// One tick of a wave's values, 16 bits each, from `phase` on. As 16-bit words: the triangle
// rises from -32768 through the cycle's first half and falls back through its second, its
// fall the rise's bits inverted; the saw rises through the whole cycle.
template <int WAVE>
void wave_tick(std::uint32_t phase, std::uint32_t step, std::uint32_t duty, std::int16_t* out) {
    // A pulse's high and low parts balance, whatever the duty: no offset to thump on each start.
    const std::int32_t low = -static_cast<std::int32_t>(duty >> 16);
    // (The pulse's high part is 32767 above its low, and its test `phase < duty` is made on
    // both shifted by half a cycle, as whole numbers with a sign, which vector lanes compare.)
    const std::int32_t low_value = low >> 1;
    const std::int32_t biased_duty = static_cast<std::int32_t>(duty ^ 0x80000000u);
    [[maybe_unused]] std::uint32_t course[TICK_SAMPLES];  // the triangle's, before it is narrowed
    std::uint32_t at = phase;
    for (int i = 0; i < TICK_SAMPLES; ++i, at += step) {
        if constexpr (WAVE == WAVE_PULSE) {
            const std::int32_t biased = static_cast<std::int32_t>(at ^ 0x80000000u);
            out[i] = static_cast<std::int16_t>(low_value + (biased < biased_duty ? 32767 : 0));
        } else if constexpr (WAVE == WAVE_TRIANGLE) {
            const std::uint32_t fall = 0u - (at >> 31);  // all ones in the falling half
            course[i] = (at >> 15) ^ fall;
        } else {
            out[i] = static_cast<std::int16_t>((at >> 16) ^ 0x8000u);
        }
    }
    // (Narrowed in a pass of its own, which the compiler makes of whole vectors.)
    if constexpr (WAVE == WAVE_TRIANGLE)
        for (int i = 0; i < TICK_SAMPLES; ++i) out[i] = static_cast<std::int16_t>((course[i] ^ 0x8000u) & 0xFFFFu);
}

// One tick of the noise, from its register bits (noise_bits): each sample hears the bit of
// the clocks counted to it, looked up in the tick's values, one for each clock.
void noise_tick(std::uint64_t run, std::uint64_t stride, std::uint64_t bits, unsigned clocks, std::int16_t* out) {
    std::int16_t value[64 + 1];
    for (unsigned c = 0; c <= clocks; ++c) value[c] = static_cast<std::int16_t>(static_cast<std::int32_t>((bits >> c) & 1u) * 65534 - 32767);
    // Four samples at a time, each counted from the last of the four before: four
    // independent reads instead of a chain of them.
    const std::uint64_t stride2 = stride * 2, stride3 = stride * 3, stride4 = stride * 4;
    for (int i = 0; i < TICK_SAMPLES; i += 4, run += stride4) {
        out[i] = value[(run + stride) >> 32];
        out[i + 1] = value[(run + stride2) >> 32];
        out[i + 2] = value[(run + stride3) >> 32];
        out[i + 3] = value[(run + stride4) >> 32];
    }
}

// 1, 2, .. TICK_SAMPLES, in the width of the ramp's steps.
constexpr auto COUNTS = [] {
    std::array<std::int16_t, TICK_SAMPLES> counts{};
    for (int i = 0; i < TICK_SAMPLES; ++i) counts[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + 1);
    return counts;
}();

// A tick's wave into both sides at amplitudes held through the tick, 16 bits by 15, each
// side's product truncated on its own: in lanes of 16-bit products where the machine has them.
void held_sum(const std::int16_t* wave, std::int32_t al, std::int32_t ar, std::int32_t* __restrict left,
              std::int32_t* __restrict right) {
    const std::int16_t gl = static_cast<std::int16_t>(al), gr = static_cast<std::int16_t>(ar);
    for (int i = 0; i < TICK_SAMPLES; ++i) {
        left[i] += static_cast<std::int32_t>(wave[i]) * gl >> 15;
        right[i] += static_cast<std::int32_t>(wave[i]) * gr >> 15;
    }
}

// ... and at amplitudes ramped from al and ar by dl and dr a sample, 15 bits each: both ends
// are in 0..32767 and truncated steps never pass the far one, so the ramps stay in 16 bits.
void ramped_sum(const std::int16_t* wave, std::int32_t al, std::int32_t dl, std::int32_t ar, std::int32_t dr,
                std::int32_t* __restrict left, std::int32_t* __restrict right) {
    const std::int16_t al16 = static_cast<std::int16_t>(al), dl16 = static_cast<std::int16_t>(dl);
    const std::int16_t ar16 = static_cast<std::int16_t>(ar), dr16 = static_cast<std::int16_t>(dr);
    for (int i = 0; i < TICK_SAMPLES; ++i) {
        const std::int16_t gl = static_cast<std::int16_t>(al16 + dl16 * COUNTS[static_cast<std::size_t>(i)]);
        const std::int16_t gr = static_cast<std::int16_t>(ar16 + dr16 * COUNTS[static_cast<std::size_t>(i)]);
        left[i] += static_cast<std::int32_t>(wave[i]) * gl >> 15;
        right[i] += static_cast<std::int32_t>(wave[i]) * gr >> 15;
    }
}

// A pulse's tick at held amplitudes: each sample adds a side's product for the high or the
// low value, as wave_tick and held_sum would.
void pulse_held(std::uint32_t phase, std::uint32_t step, std::uint32_t duty, std::int32_t al, std::int32_t ar,
                std::int32_t* __restrict left, std::int32_t* __restrict right) {
    const std::int32_t low_value = -static_cast<std::int32_t>(duty >> 16) >> 1, high_value = low_value + 32767;
    const std::int32_t low_l = low_value * al >> 15, rise_l = (high_value * al >> 15) - low_l;
    const std::int32_t low_r = low_value * ar >> 15, rise_r = (high_value * ar >> 15) - low_r;
    const std::int32_t biased_duty = static_cast<std::int32_t>(duty ^ 0x80000000u);
    std::uint32_t at = phase;
    for (int i = 0; i < TICK_SAMPLES; ++i, at += step) {
        const std::int32_t high = static_cast<std::int32_t>(at ^ 0x80000000u) < biased_duty ? -1 : 0;
        left[i] += low_l + (high & rise_l);
        right[i] += low_r + (high & rise_r);
    }
}

} // namespace

void Voice::render(std::int32_t* left, std::int32_t* right, int ticks) {
    if (stage_ == OFF) return;
    // One loop for each wave, so that nothing is decided per sample but the wave's value.
    switch (patch_->wave) {
    case WAVE_PULSE: render_wave<WAVE_PULSE>(left, right, ticks); break;
    case WAVE_TRIANGLE: render_wave<WAVE_TRIANGLE>(left, right, ticks); break;
    case WAVE_SAW: render_wave<WAVE_SAW>(left, right, ticks); break;
    default: render_wave<WAVE_NOISE>(left, right, ticks); break;
    }
}

template <int WAVE>
void Voice::render_wave(std::int32_t* __restrict left, std::int32_t* __restrict right, int ticks) {
    // The wave's and the patch's gain, and the noise's register, are the patch's for every tick.
    const std::int64_t gain = WAVE_GAIN[patch_->wave] * patch_->volume;  // up to 76500
    const unsigned tap = patch_->duty >= 128 ? 6u : 1u;
    // Level, gain and the pan in one amplitude per side, 15 bits.
    auto amp = [gain](std::int32_t level, std::int32_t pan) {
        return static_cast<std::int32_t>(std::min<std::int64_t>(((std::int64_t{level >> 9} * gain) >> 16) * pan >> 8, 32767));
    };
    // Each side's amplitude at the end of the tick before, which is where this one starts.
    std::int32_t end_l = amp(level_, pan_l_), end_r = amp(level_, pan_r_);
    for (int t = 0; t < ticks; ++t, left += TICK_SAMPLES, right += TICK_SAMPLES) {
        if (!control()) return;
        // The envelope's level at the end of this tick, reached in even steps over its samples:
        // an amplitude per side, ramped from the tick's first by a step a sample.
        const std::int32_t al = end_l, ar = end_r;
        if (stage_ != SUSTAIN) {
            const std::int32_t start = level_;
            if (pos_ < len_) {
                ++pos_;
                done_ += per_tick_, done_rest_ += per_tick_rest_;
                if (done_rest_ >= len_) done_rest_ -= len_, ++done_;
            }
            level_ = down_ ? from_ - done_ : from_ + done_;
            if (level_ != start) end_l = amp(level_, pan_l_), end_r = amp(level_, pan_r_);
        }
        const std::int32_t dl = (end_l - al) / TICK_SAMPLES;
        const std::int32_t dr = (end_r - ar) / TICK_SAMPLES;
        // Most ticks of most sounds hold their amplitude; a pulse's tick then hears one of two
        // values a side, each worked out once.
        const bool held = dl == 0 && dr == 0;
        std::int16_t wave[TICK_SAMPLES];
        if constexpr (WAVE == WAVE_NOISE) {
            const std::uint64_t stride = std::uint64_t{step_} << 2;
            const std::uint64_t end = phase_ + stride * TICK_SAMPLES;
            const unsigned clocks = static_cast<unsigned>(end >> 32);
            const std::uint64_t bits = noise_bits(lfsr_, tap, clocks);
            noise_tick(phase_, stride, bits, clocks, wave);
            if (held) held_sum(wave, al, ar, left, right);
            else ramped_sum(wave, al, dl, ar, dr, left, right);
            lfsr_ = static_cast<std::uint16_t>((bits >> clocks) & 0x7FFFu);
            phase_ = static_cast<std::uint32_t>(end);
        } else {
            if (WAVE == WAVE_PULSE && held) {
                pulse_held(phase_, step_, duty_, al, ar, left, right);
            } else {
                wave_tick<WAVE>(phase_, step_, duty_, wave);
                if (held) held_sum(wave, al, ar, left, right);
                else ramped_sum(wave, al, dl, ar, dr, left, right);
            }
            phase_ += step_ * TICK_SAMPLES;
        }
    }
}

} // namespace sound
