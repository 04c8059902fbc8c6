// platform/sdl_audio.cpp -- SDL's audio device behind platform/sdl_audio.h. SDL itself calls
// the callback from its own thread with the device locked; push takes the same lock for the
// length of one copy.
#include "platform/sdl_audio.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/audio_ring.h"

namespace platform {

namespace {

// While it lives, what the sound libraries below SDL print on stderr (ALSA lists every step of
// its search for a card that is not there) goes nowhere: the one line the program prints from
// SDL's error says it all.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(2)) {
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, 2);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

} // namespace

struct SdlAudio::Device {
    SDL_AudioDeviceID id = 0;
    AudioRing ring;
    Uint32 callbacks = 0;  // callbacks run since the device started

    static void callback(void* self, Uint8* stream, int bytes) {
        auto* d = static_cast<Device*>(self);
        d->ring.pull(reinterpret_cast<std::int16_t*>(stream), bytes / static_cast<int>(2 * sizeof(std::int16_t)));
        ++d->callbacks;
    }
};

SdlAudio::SdlAudio(std::string& error) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio device (") + SDL_GetError() + "); playing without sound";
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) {
        // The dummy driver plays nothing: say so rather than seem to play.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        error = "no audio device (SDL's dummy audio driver); playing without sound";
        return;
    }
    auto device = std::make_unique<Device>();
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;  // about 11 ms a callback
    want.callback = &Device::callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really plays.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id == 0) {
        error = std::string("no audio device (it cannot be opened: ") + SDL_GetError() + "); playing without sound";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device->id, 0);
    device_ = std::move(device);
}

SdlAudio::~SdlAudio() {
    if (!device_) return;
    // The last frames (the end of a sound, or of the closing phrase) are heard, not cut: wait
    // until the ring is empty and two more callbacks have taken the fade out to the device.
    const Uint64 give_up = SDL_GetTicks64() + 100;
    Uint32 empty_at = 0;
    bool empty = false;
    while (SDL_GetTicks64() < give_up) {
        SDL_LockAudioDevice(device_->id);
        const Uint32 calls = device_->callbacks;
        if (!empty && device_->ring.queued() == 0) {
            empty = true;
            empty_at = calls;
        }
        SDL_UnlockAudioDevice(device_->id);
        if (empty && calls - empty_at >= 2) break;
        SDL_Delay(2);
    }
    SDL_CloseAudioDevice(device_->id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::push(const std::int16_t* frame) {
    if (!device_) return;
    SDL_LockAudioDevice(device_->id);
    device_->ring.push(frame);
    SDL_UnlockAudioDevice(device_->id);
}

} // namespace platform
