// sound/synth.h -- one chip-style voice: a pulse of variable duty, a triangle, a saw or a
// shift-register noise, with an envelope, a pitch sweep, vibrato and a two-tone warble, panned
// into a stereo pair of sums. Integer arithmetic only, in a fixed order: the pitch, the
// envelope and the rest are worked out once per tick of 32 samples, the envelope's level then
// ramped sample by sample across the tick so that it moves without steps.
#pragma once
#include <cstdint>

#include "sound/data.h"

namespace sound {

constexpr int TICK_SAMPLES = 32;  // samples per control tick: 1,500 ticks a second at 48,000 Hz
// Milliseconds as whole ticks, 3 for every 2 ms.
constexpr std::int32_t ms_to_ticks(std::int32_t ms) { return ms * 3 / 2; }

// The phase step of a pitch in sixteenths of a semitone (MIDI scale), from tables of our own:
// no libm, so the same steps everywhere.
std::uint32_t phase_step(std::int32_t pitch16);

class Voice {
public:
    // Starts `patch` at `pitch16` (sixteenths of a semitone), panned by `pan` (0 left .. 256
    // right). A voice still sounding goes on from its level and phase, so a retrigger never clicks.
    // `hold_ticks`: ticks until the release starts by itself (0: only release() starts it).
    void start(const Patch& patch, std::int32_t pitch16, int pan, std::int32_t hold_ticks);
    void release();
    void stop() { stage_ = OFF; }
    bool active() const { return stage_ != OFF; }
    bool releasing() const { return stage_ == RELEASE; }
    // Adds `ticks` ticks of samples to left[0..] and right[0..].
    void render(std::int32_t* left, std::int32_t* right, int ticks);

    // Who holds the voice, for the mixer's bookkeeping.
    int owner = -1;
    int layer = 0;
    std::uint8_t priority = 0;
    std::uint32_t serial = 0;

private:
    enum Stage : std::uint8_t { OFF, ATTACK, DECAY, SUSTAIN, RELEASE };
    bool control();  // false: the voice has stopped
    void next_stage();
    void set_due();
    template <int WAVE> void render_wave(std::int32_t* __restrict left, std::int32_t* __restrict right, int ticks);
    void enter(Stage stage, std::int32_t target, std::int32_t ticks);

    const Patch* patch_ = nullptr;
    Stage stage_ = OFF;
    std::int32_t pitch16_ = 0;
    std::int32_t sweep_acc_ = 0;      // sweep so far, in 1/240 semitones (sixteenths over 15 ticks)
    std::int32_t ticks_ = 0;          // since the (re)start
    std::int32_t hold_ticks_ = 0;
    std::uint32_t vib_phase_ = 0;
    std::uint32_t phase_ = 0;
    std::uint32_t step_ = 0;
    std::uint32_t duty_ = 0x80000000u;
    std::int32_t pitch_now_ = -1;     // the pitch step_ is for
    std::int32_t repeat_ticks_ = 0, arp_ticks_ = 0;
    std::int32_t arp_pos_ = 0;        // ticks_ % arp_ticks_, counted rather than divided
    bool arp_high_ = false;           // in an odd one of the warble's arp_ticks_ (its upper tone)
    // The tick the sweep stops at, the vibrato starts at, and the first a hold's end or a
    // repeat's beat may be due at: past the last of them a tick looks at neither.
    std::int32_t sweep_ticks_ = 0, vib_ticks_ = 0, due_ticks_ = 0;
    std::uint16_t lfsr_ = 1;
    // Envelope: level in 1/2^24, a stage from `from_` to `to_` over `len_` ticks.
    std::int32_t level_ = 0, from_ = 0, to_ = 0, len_ = 1, pos_ = 0;
    // |to_ - from_| * pos_ / len_ so far (done_, done_rest_ over len_), and its steps a tick.
    std::int32_t per_tick_ = 0, per_tick_rest_ = 0, done_ = 0, done_rest_ = 0;
    bool down_ = false;
    std::int32_t pan_l_ = 128, pan_r_ = 128;
};

} // namespace sound
