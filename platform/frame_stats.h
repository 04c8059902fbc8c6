// platform/frame_stats.h -- the pacing of a window's frames, for `kestrel --stats`: how many,
// and the mean, standard deviation, 99th percentile and worst of the intervals between them.
// Fixed storage, nothing allocated per frame.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

class FrameStats {
public:
    // One interval between two frames' ends, in seconds (negative ones count as 0).
    void add(double seconds);
    long count() const { return count_; }
    double mean_ms() const;
    double sd_ms() const;
    // To the histogram's resolution (10 us); intervals beyond its 100 ms count as the worst.
    double p99_ms() const;
    double worst_ms() const { return worst_ * 1000.0; }

private:
    static constexpr int BINS = 10000;
    static constexpr double BIN_SECONDS = 1e-5;
    std::array<std::uint32_t, BINS + 1> bins_{};  // the last: beyond the histogram
    long count_ = 0;
    double sum_ = 0.0, sum_sq_ = 0.0, worst_ = 0.0;
};

} // namespace platform
