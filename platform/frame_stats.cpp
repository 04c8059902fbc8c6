// platform/frame_stats.cpp -- frame intervals summed and binned as they come.
#include "platform/frame_stats.h"

#include <algorithm>
#include <cmath>

namespace platform {

void FrameStats::add(double seconds) {
    seconds = std::max(seconds, 0.0);
    const double bin = std::floor(seconds / BIN_SECONDS);
    ++bins_[bin >= BINS ? BINS : static_cast<std::size_t>(bin)];
    ++count_;
    sum_ += seconds;
    sum_sq_ += seconds * seconds;
    worst_ = std::max(worst_, seconds);
}

double FrameStats::mean_ms() const { return count_ ? sum_ / static_cast<double>(count_) * 1000.0 : 0.0; }

double FrameStats::sd_ms() const {
    if (count_ < 2) return 0.0;
    const double n = static_cast<double>(count_);
    const double mean = sum_ / n;
    return std::sqrt(std::max(sum_sq_ / n - mean * mean, 0.0)) * 1000.0;
}

double FrameStats::p99_ms() const {
    if (count_ == 0) return 0.0;
    // The smallest interval that at least 99% of the frames do not exceed.
    const long want = static_cast<long>(std::ceil(static_cast<double>(count_) * 0.99));
    long seen = 0;
    for (int i = 0; i < BINS; ++i) {
        seen += bins_[static_cast<std::size_t>(i)];
        if (seen >= want) return std::min((i + 1) * BIN_SECONDS, worst_) * 1000.0;
    }
    return worst_ms();
}

} // namespace platform
