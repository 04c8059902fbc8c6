// platform/sdl_audio.h -- the window's sound: SDL's audio device, 16-bit stereo at 48,000 Hz
// (SDL converts where the device differs), fed one game frame of samples per frame through
// platform::AudioRing. Without a device the game plays on in silence.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio_ring.h"

namespace platform {

class SdlAudio final : public AudioSink {
public:
    // Opens the default audio device and starts it. When there is none to be had (no sound
    // server or card, SDL's dummy driver, a busy device) `error` gets one line saying so and
    // every push is dropped.
    explicit SdlAudio(std::string& error);
    // Lets what is queued play out (three frames at most, waited for 100 ms at most), then
    // closes the device.
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool playing() const { return device_ != nullptr; }
    // One game frame: AudioRing::FRAME_VALUES values, interleaved left, right. Never waits for
    // the device beyond the copy.
    void push(const std::int16_t* frame) override;

private:
    struct Device;
    std::unique_ptr<Device> device_;
};

} // namespace platform
