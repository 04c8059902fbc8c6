// A page of the test's own, with guard bytes on both sides to catch writes outside it; the
// drawing routines reach it through SCREEN_BUFFER and SCREEN_BUFFER_PTR as they do in the game.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/image.h"
#include "src/SCREEN.h"
#include "support/page_fixture.h"

class GuardedPage : public ::testing::Test {
protected:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::size_t GUARD = 64;

    void SetUp() override { reset(); }
    void reset() {
        memory_.assign(GUARD + PAGE_BYTES + GUARD, 0xEE);
        SCREEN_BUFFER = memory_.data() + GUARD;
        fixture::format_page(SCREEN_BUFFER);
        SCREEN_BUFFER_PTR = SCREEN_BUFFER + 4;
        for (int i = 0; i < PAGE_W * PAGE_H; ++i) SCREEN_BUFFER_PTR[i] = background(i % PAGE_W, i / PAGE_W);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < GUARD; ++i) {
            ASSERT_EQ(memory_[i], 0xEE) << "written before the page";
            ASSERT_EQ(memory_[GUARD + PAGE_BYTES + i], 0xEE) << "written after the page";
        }
        EXPECT_EQ(SCREEN_BUFFER[PAGE_BYTES - 1], 0) << "spare byte written";
        SCREEN_BUFFER = SCREEN_BUFFER_PTR = nullptr;
    }
    // What the page holds before the test draws: a pattern, so that a pixel left alone shows.
    virtual std::uint8_t background(int x, int y) const { return static_cast<std::uint8_t>((x * 3 + y * 5) | 1); }
    Bytes pixels() const { return Bytes(SCREEN_BUFFER_PTR, SCREEN_BUFFER_PTR + PAGE_W * PAGE_H); }

    Bytes memory_;
};
