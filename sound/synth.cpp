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
constexpr std::array<std::int32_t, WAVE_COUNT> WAVE_GAIN = {150, 256, 180, 150};

constexpr std::int32_t FULL = 1 << 24;  // the envelope's top
constexpr std::int32_t MAX_PITCH16 = 131 * 16 + 15;

std::int32_t ms_ticks(std::int32_t ms) { return std::max<std::int32_t>(ms * TICKS_PER_MS, 1); }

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
    if (p.repeat > 0 && stage_ != RELEASE && ticks_ >= ms_ticks(p.repeat)) {
        // The next beat of a repeating sound: from the top of its envelope and pitch course.
        hold_ticks_ = hold_ticks_ > 0 ? std::max<std::int32_t>(hold_ticks_ - ticks_, 1) : 0;
        ticks_ = 0;
        sweep_acc_ = 0;
        enter(ATTACK, FULL, ms_ticks(p.attack));
    }
    if (pos_ >= len_) {
        switch (stage_) {
        case ATTACK: enter(DECAY, p.sustain * (FULL / 255), p.decay * TICKS_PER_MS); break;
        case DECAY: stage_ = SUSTAIN; break;
        case RELEASE: stage_ = OFF, level_ = 0; return;
        default: break;
        }
    }

    std::int32_t pitch = pitch16_;
    if (p.sweep != 0 && (p.sweep_ms == 0 || ticks_ < p.sweep_ms * TICKS_PER_MS)) sweep_acc_ += p.sweep;
    pitch += sweep_acc_ / 30;
    if (p.arp != 0 && p.arp_ms > 0 && (ticks_ / ms_ticks(p.arp_ms)) % 2 == 1) pitch += p.arp * 16;
    if (p.vib_depth > 0 && ticks_ >= p.vib_delay * TICKS_PER_MS) {
        vib_phase_ += static_cast<std::uint32_t>(p.vib_rate) * 143166u;  // tenths of a hertz at 3,000 ticks a second
        pitch += p.vib_depth * SINE32[vib_phase_ >> 27] / 127;
    }
    step_ = phase_step(pitch);
    const std::int32_t duty = std::clamp<std::int32_t>(p.duty + p.duty_sweep * ticks_ / 300, 8, 248);
    duty_ = static_cast<std::uint32_t>(duty) << 24;
    ++ticks_;
}

void Voice::render_tick(std::int32_t* left, std::int32_t* right) {
    if (stage_ == OFF) return;
    control();
    if (stage_ == OFF) return;
    // The envelope's level at the end of this tick, reached in even steps over its samples.
    std::int32_t level = level_;
    std::int32_t delta = 0;
    if (stage_ != SUSTAIN) {
        pos_ = std::min(pos_ + 1, len_);
        const std::int64_t span = std::int64_t{to_} - from_;
        const std::int32_t next = from_ + static_cast<std::int32_t>(span * pos_ / len_);
        delta = (next - level) / TICK_SAMPLES;
        level_ = next;
    }
    const std::int32_t gain = WAVE_GAIN[patch_->wave] * patch_->volume;  // up to 65280
    for (int i = 0; i < TICK_SAMPLES; ++i) {
        std::int32_t wave = 0;
        switch (patch_->wave) {
        // Its high and low parts balance, whatever the duty: no offset to thump on each start.
        case WAVE_PULSE: wave = (phase_ < duty_ ? 65535 : 0) - static_cast<std::int32_t>(duty_ >> 16); break;
        case WAVE_TRIANGLE: {
            const std::int32_t u = static_cast<std::int32_t>(phase_ >> 15);
            wave = u < 65536 ? u - 32768 : 98303 - u;
            break;
        }
        case WAVE_SAW: wave = static_cast<std::int32_t>(phase_ >> 16) - 32768; break;
        default: {
            // The noise register is clocked four times as fast as the pitch's cycle.
            const std::uint64_t run = std::uint64_t{phase_} + (std::uint64_t{step_} << 2);
            for (std::uint64_t k = run >> 32; k > 0; --k) {
                const unsigned tap = patch_->duty >= 128 ? 6u : 1u;
                const unsigned bit = (lfsr_ ^ (lfsr_ >> tap)) & 1u;
                lfsr_ = static_cast<std::uint16_t>((lfsr_ >> 1) | (bit << 14));
            }
            phase_ = static_cast<std::uint32_t>(run);
            wave = (lfsr_ & 1u) ? 32767 : -32767;
            break;
        }
        }
        if (patch_->wave != WAVE_NOISE) phase_ += step_;
        level += delta;
        // wave * level: 16 bits by 15 bits; then the wave's and patch's gain, 16 bits.
        const std::int32_t enveloped = wave * (level >> 9) >> 15;
        const std::int32_t s = static_cast<std::int32_t>((std::int64_t{enveloped} * gain) >> 16);
        left[i] += s * pan_l_ >> 8;
        right[i] += s * pan_r_ >> 8;
    }
}

} // namespace sound
