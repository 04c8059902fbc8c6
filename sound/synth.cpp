#include "sound/synth.h"

#include <algorithm>
#include <array>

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

// The top of the scale's step: even there a tick's noise clocks and the register fit one word.
constexpr std::uint64_t MAX_STEP = (std::uint64_t{TOP_OCTAVE[11]} * SIXTEENTHS[15]) >> 16;
static_assert((((std::uint64_t{1} << 32) + 4 * MAX_STEP * TICK_SAMPLES) >> 32) + 15 <= 64);

std::int32_t ms_ticks(std::int32_t ms) { return std::max<std::int32_t>(ms_to_ticks(ms), 1); }

} // namespace

std::uint32_t phase_step(std::int32_t pitch16) {
    pitch16 = std::clamp<std::int32_t>(pitch16, 0, MAX_PITCH16);
    const std::int32_t note = pitch16 / 16;
    const std::uint64_t top = TOP_OCTAVE[static_cast<std::size_t>(note % 12)];
    const std::uint64_t fine = (top * SIXTEENTHS[static_cast<std::size_t>(pitch16 % 16)]) >> 16;
    return static_cast<std::uint32_t>(fine >> (10 - note / 12));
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
    enter(ATTACK, FULL, ms_ticks(patch.attack));
    control();
}

void Voice::release() {
    if (stage_ == OFF || stage_ == RELEASE || patch_ == nullptr) return;
    enter(RELEASE, 0, ms_ticks(patch_->release));
}

// Once a tick: the envelope's next stage, then pitch and duty for the tick's samples.
void Voice::control() {
    const Patch& p = *patch_;
    if (hold_ticks_ > 0 && ticks_ >= hold_ticks_ && stage_ != RELEASE) enter(RELEASE, 0, ms_ticks(p.release));
    if (repeat_ticks_ > 0 && stage_ != RELEASE && ticks_ >= repeat_ticks_) {
        // The next beat of a repeating sound: from the top of its envelope and pitch course.
        hold_ticks_ = hold_ticks_ > 0 ? std::max<std::int32_t>(hold_ticks_ - ticks_, 1) : 0;
        ticks_ = 0;
        sweep_acc_ = 0;
        enter(ATTACK, FULL, ms_ticks(p.attack));
    }
    if (pos_ >= len_) {
        switch (stage_) {
        case ATTACK: enter(DECAY, p.sustain * (FULL / 255), ms_to_ticks(p.decay)); break;
        case DECAY: stage_ = SUSTAIN; break;
        case RELEASE: stage_ = OFF, level_ = 0; return;
        default: break;
        }
    }

    std::int32_t pitch = pitch16_;
    if (p.sweep != 0 && (p.sweep_ms == 0 || ticks_ < ms_to_ticks(p.sweep_ms)))
        sweep_acc_ = std::clamp(sweep_acc_ + p.sweep, -MAX_SWEEP, MAX_SWEEP);
    pitch += sweep_acc_ / 15;  // 15 ticks to 10 ms
    if (arp_ticks_ > 0 && (ticks_ / arp_ticks_) % 2 == 1) pitch += p.arp * 16;
    if (p.vib_depth > 0 && ticks_ >= ms_to_ticks(p.vib_delay)) {
        vib_phase_ += static_cast<std::uint32_t>(p.vib_rate) * 286331u;  // tenths of a hertz at 1,500 ticks a second
        pitch += p.vib_depth * SINE32[vib_phase_ >> 27] / 127;
    }
    // Most ticks of most sounds hold their pitch and duty: worked out again only when they move.
    if (pitch != pitch_now_) step_ = phase_step(pitch), pitch_now_ = pitch;
    if (p.duty_sweep != 0) {
        const std::int64_t duty = std::clamp<std::int64_t>(p.duty + std::int64_t{p.duty_sweep} * ticks_ / 150, 8, 248);
        duty_ = static_cast<std::uint32_t>(duty) << 24;
    }
    if (ticks_ < MAX_TICKS) ++ticks_;
}

namespace {

// One tick of the noise, whose register is clocked four times as fast as the pitch's cycle.
// The register's bits to come are one sequence s: s[0..14] the register now (bit 0 the next
// out), s[j] = s[j - 15] ^ s[j - 15 + tap] after, the register after c clocks s[c..c + 14] and
// the value heard then s[c]. So a tick works out its bits in blocks of 15 - tap at once, then
// reads each sample's bit at the clocks counted to it: nothing per sample waits on the last.
// (phase_step's clamp keeps a tick's clocks and the register within the word.)
void noise_tick(std::uint32_t& phase, std::uint32_t step, std::uint16_t& lfsr, unsigned tap, std::int16_t* out) {
    const std::uint64_t stride = std::uint64_t{step} << 2;
    const std::uint64_t end = phase + stride * TICK_SAMPLES;
    const unsigned clocks = static_cast<unsigned>(end >> 32);
    std::uint64_t bits = lfsr;
    const unsigned block = 15 - tap;
    for (unsigned known = 15; known < clocks + 15; known += block)
        bits |= (((bits >> (known - 15)) ^ (bits >> (known - 15 + tap))) & ((std::uint64_t{1} << block) - 1)) << known;
    std::uint64_t run = phase;
    for (int i = 0; i < TICK_SAMPLES; ++i) {
        run += stride;
        out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>((bits >> (run >> 32)) & 1u) * 65534 - 32767);
    }
    lfsr = static_cast<std::uint16_t>((bits >> clocks) & 0x7FFFu);
    phase = static_cast<std::uint32_t>(end);
}

// One tick of a wave's values, 16 bits each. Each wave has a loop of its own, so that nothing
// is decided per sample but the wave's value.
template <int WAVE>
void wave_tick(std::uint32_t& phase, std::uint32_t step, std::uint32_t duty, std::int16_t* out) {
    const std::int32_t low = -static_cast<std::int32_t>(duty >> 16);
    for (int i = 0; i < TICK_SAMPLES; ++i) {
        std::int32_t wave;
        if constexpr (WAVE == WAVE_PULSE) {
            // Its high and low parts balance, whatever the duty: no offset to thump on each start.
            wave = ((phase < duty ? 65535 : 0) + low) >> 1;
        } else if constexpr (WAVE == WAVE_TRIANGLE) {
            const std::int32_t u = static_cast<std::int32_t>(phase >> 15);
            wave = u < 65536 ? u - 32768 : 98303 - u;
        } else {
            wave = static_cast<std::int32_t>(phase >> 16) - 32768;
        }
        phase += step;
        out[i] = static_cast<std::int16_t>(wave);
    }
}

// An amplitude ramp from `from` by `delta` a sample, 15 bits each: both ends are in 0..32767,
// and truncated steps never pass the far one.
void ramp(std::int32_t from, std::int32_t delta, std::int16_t* out) {
    for (int i = 0; i < TICK_SAMPLES; ++i) out[i] = static_cast<std::int16_t>(from + delta * (i + 1));
}

} // namespace

void Voice::render_tick(std::int32_t* left, std::int32_t* right) {
    if (stage_ == OFF) return;
    control();
    if (stage_ == OFF) return;
    // The envelope's level at the end of this tick, reached in even steps over its samples.
    const std::int32_t start = level_;
    if (stage_ != SUSTAIN) {
        if (pos_ < len_) {
            ++pos_;
            done_ += per_tick_, done_rest_ += per_tick_rest_;
            if (done_rest_ >= len_) done_rest_ -= len_, ++done_;
        }
        level_ = down_ ? from_ - done_ : from_ + done_;
    }
    // Level, the wave's and the patch's gain and the pan in one amplitude per side, 15 bits.
    const std::int64_t gain = WAVE_GAIN[patch_->wave] * patch_->volume;  // up to 76500
    auto amp = [gain](std::int32_t level, std::int32_t pan) {
        return static_cast<std::int32_t>(std::min<std::int64_t>(((std::int64_t{level >> 9} * gain) >> 16) * pan >> 8, 32767));
    };
    const std::int32_t al = amp(start, pan_l_), ar = amp(start, pan_r_);
    std::int16_t wave[TICK_SAMPLES], gain_l[TICK_SAMPLES], gain_r[TICK_SAMPLES];
    ramp(al, (amp(level_, pan_l_) - al) / TICK_SAMPLES, gain_l);
    ramp(ar, (amp(level_, pan_r_) - ar) / TICK_SAMPLES, gain_r);
    const unsigned tap = patch_->duty >= 128 ? 6u : 1u;
    switch (patch_->wave) {
    case WAVE_PULSE: wave_tick<WAVE_PULSE>(phase_, step_, duty_, wave); break;
    case WAVE_TRIANGLE: wave_tick<WAVE_TRIANGLE>(phase_, step_, duty_, wave); break;
    case WAVE_SAW: wave_tick<WAVE_SAW>(phase_, step_, duty_, wave); break;
    default: noise_tick(phase_, step_, lfsr_, tap, wave); break;
    }
    // 16 bits by 15: in lanes of 16-bit products where the machine has them.
    for (int i = 0; i < TICK_SAMPLES; ++i) {
        left[i] += static_cast<std::int32_t>(wave[i]) * gain_l[i] >> 15;
        right[i] += static_cast<std::int32_t>(wave[i]) * gain_r[i] >> 15;
    }
}

} // namespace sound
