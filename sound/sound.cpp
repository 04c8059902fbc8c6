#include "sound/sound.h"

#include <algorithm>

namespace sound {

class Mixer::Impl {
public:
    bool loaded = false;
    bool music_muted = false, effects_muted = false;
    bool m_was = false, n_was = false;
};

Mixer::Mixer() : impl_(new Impl) {}
Mixer::~Mixer() { delete impl_; }

void Mixer::load(const std::string&, const std::string&) {}

void Mixer::mix_frame(const SOUND_EVENTS&, bool m_held, bool n_held, std::int16_t* out) {
    Impl& s = *impl_;
    if (m_held && !s.m_was) s.music_muted = !s.music_muted;
    if (n_held && !s.n_was) s.effects_muted = !s.effects_muted;
    s.m_was = m_held;
    s.n_was = n_held;
    std::fill(out, out + FRAME_VALUES, std::int16_t{0});
}

bool Mixer::music_muted() const { return impl_->music_muted; }
bool Mixer::effects_muted() const { return impl_->effects_muted; }

} // namespace sound
