#include "tools/record/recorder.h"

#include <cerrno>

#include "tools/headless/state.h"

namespace record {

bool FrameKeys::key_down(int scancode) {
    if (scancode < 0 || scancode >= platform::KEY_COUNT) return real_.key_down(scancode);
    const auto k = static_cast<std::size_t>(scancode);
    if (!read_.test(k)) {
        read_.set(k);
        held_.set(k, real_.key_down(scancode));
    }
    return held_.test(k);
}

std::bitset<platform::KEY_COUNT> FrameKeys::take_frame() {
    const auto held = held_;
    read_.reset();
    held_.reset();
    return held;
}

void Recording::FRAME_BEGIN(long frame) {
    close_frame();  // the frame before ends with the Escape reading after its FRAME_END
    frames_ = frame;
    open_ = true;
}

void Recording::FRAME_END(long frame, const GAMETYPE& game) {
    if (audio_) {
        audio_->frame(game, keys_.key_down(platform::KEY_M), keys_.key_down(platform::KEY_N));
        if (speaker_) speaker_->push(audio_->samples());
    }
    if (!state_ || !failed_.empty()) return;
    headless::state_line(frame, game, audio_ ? audio_->crc() : 0, line_);
    line_ += '\n';
    if (std::fwrite(line_.data(), 1, line_.size(), state_) != line_.size()) failed_ = "cannot be written";
}

void Recording::finish() { close_frame(); }

void Recording::close_frame() {
    if (!open_) return;
    open_ = false;
    const auto held = keys_.take_frame();
    if (steps_.empty() || steps_.back().keys != held) steps_.push_back({frames_, held});
}

std::optional<std::string> create_recording_file(const std::string& folder, std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return std::nullopt;
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "kestrel-%Y%m%d-%H%M%S", &local) == 0) return std::nullopt;
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int n = 1; n <= 1000; ++n) {
        std::string name = stamp;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += ".keys";
        // "x": created here and now, or not at all; a file of that name is left alone.
        if (std::FILE* f = std::fopen((dir + name).c_str(), "wbx")) {
            std::fclose(f);
            return name;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace record
