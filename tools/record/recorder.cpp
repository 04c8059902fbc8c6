/*
 * Turns a played game into key-script steps and puts them on disk. FrameKeys latches the keys of
 * one frame, close_frame takes that set and adds a step when it differs from the last one, and
 * each new step goes both to memory and to the streamed copy. A frame is closed by the next
 * FRAME_BEGIN or by finish, so finish has to run before save_recording reads the frames and steps.
 */
#include "tools/record/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/headless/state.h"

namespace record {

bool FrameKeys::key_down(int scancode) {
    // Codes outside the table bypass the bitsets, whose set and test throw on a bad index; such a
    // reading is neither latched nor recorded.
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
    if (part_) {
        // At least once a second, so that a crash loses at most the last second of play.
        const auto now = std::chrono::steady_clock::now();
        if (now - flushed_ >= std::chrono::seconds(1)) {
            std::fflush(part_);
            flushed_ = now;
        }
    }
    // After the first failed write no more state lines are made, so failed_ keeps the first
    // reason. Sound and key flushing above go on.
    if (!state_ || !failed_.empty()) return;
    headless::state_line(frame, game, audio_ ? audio_->crc() : 0, line_);
    line_ += '\n';
    if (!state_->write(line_)) failed_ = state_->error();
}

void Recording::finish() {
    close_frame();
    if (part_) std::fflush(part_);
}

void Recording::close_frame() {
    // Makes the call harmless before the first frame, and when finish finds the last frame already
    // closed.
    if (!open_) return;
    open_ = false;
    const auto held = keys_.take_frame();
    // The first frame gives a step even with no key held. If a key goes down at frame 40 and stays
    // down, the next step is frame 40 and the frames after it add none.
    if (steps_.empty() || steps_.back().keys != held) {
        steps_.push_back({frames_, held});
        if (part_) {
            const std::string line = platform::KeyScript::format_step(steps_.back());
            std::fwrite(line.data(), 1, line.size(), part_);
        }
    }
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
        // O_EXCL below guards only the ".part" name, so the finished name needs its own look.
        if (::access((dir + name).c_str(), F_OK) == 0) continue;  // the finished name is taken
        // Created here and now, or not at all; a file of that name is left alone.
        const int fd = ::open((dir + name + ".part").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    // The last pass may have ended at the access check, which sets no errno when it succeeds, so
    // the reason is set here.
    errno = EEXIST;
    return std::nullopt;
}

std::vector<std::string> left_recordings(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 10 && name.compare(name.size() - 10, 10, ".keys.part") == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Saved save_recording(const std::string& path, const std::string& part, bool part_whole, std::uint32_t seed,
                     const Recording& recording, std::string& error) {
    const std::string leaf = std::filesystem::path(path).filename().string();
    const std::string text = platform::KeyScript::format(seed, recording.frames(), recording.steps(),
                                                         "recorded by kestrel-record; replay: kestrel-headless --keys " + leaf);
    if (platform::write_whole_file(path, text, error)) {
        ::unlink(part.c_str());
        return Saved::Whole;
    }
    if (part_whole) return Saved::InPart;
    // The streamed copy is cut too (a full disk): its room is most of what the finished file
    // needs, and the game is still whole in memory.
    ::unlink(part.c_str());
    // The second try reports into its own string, so that error still holds the first failure.
    std::string again;
    if (platform::write_whole_file(path, text, again)) return Saved::Whole;
    return Saved::Lost;
}

} // namespace record
