// Channel formats from masks, and pixel reads and writes of each size.

#include "drawing/SurfaceView.h"

#include <gtest/gtest.h>

namespace {

// The shifts line up the mask's top bit with bit 7 of a byte. Mask 0x07E0 ends at bit 10 and
// shifts right by 3; 0x001F ends at bit 4 and shifts left by 3.
struct ChannelCase {
    uint32_t Mask;
    uint32_t Length, ShiftRight, ShiftLeft;
    uint32_t FullExpandsTo;
    uint32_t FullContractsTo;
};

class ChannelFormatTest : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelFormatTest, DerivesShiftsAndExpandsWithoutReplication) {
    const ChannelCase& c = GetParam();
    const ChannelFormat format = MakeChannelFormat(c.Mask);
    EXPECT_EQ(format.Length, c.Length);
    EXPECT_EQ(format.ShiftRight, c.ShiftRight);
    EXPECT_EQ(format.ShiftLeft, c.ShiftLeft);
    EXPECT_EQ(format.Expand(0xFFFFFFFF), c.FullExpandsTo);
    EXPECT_EQ(format.Contract(0xFF), c.FullContractsTo);
    // The low bits that do not fit are dropped, not rounded.
    const uint32_t kept = c.Length >= 8 ? 0xFF : (0xFF << (8 - c.Length)) & 0xFF;
    // For 5 bits kept is 0xF8, so 0x87 comes back as 0x80, where rounding would give 0x88; for 6
    // bits it comes back as 0x84.
    EXPECT_EQ(format.Expand(format.Contract(0x87)), 0x87u & kept);
}

// A full 5-bit channel expands to 248 and not 255, because its top bits are not copied into the
// low ones. The 10-bit mask loses its two lowest bits both ways, so 0xFF contracts to 0xFF << 22 =
// 0x3FC00000.
INSTANTIATE_TEST_SUITE_P(Masks, ChannelFormatTest,
                         testing::Values(ChannelCase{0xF800, 5, 8, 0, 248, 0xF800}, // 5-6-5 red
                                         ChannelCase{0x07E0, 6, 3, 0, 252, 0x07E0}, // 5-6-5 green
                                         ChannelCase{0x001F, 5, 0, 3, 248, 0x001F}, // blue
                                         ChannelCase{0x7C00, 5, 7, 0, 248, 0x7C00}, // 5-5-5 red
                                         ChannelCase{0x03E0, 5, 2, 0, 248, 0x03E0}, // 5-5-5 green
                                         ChannelCase{0xFF0000, 8, 16, 0, 255, 0xFF0000},
                                         ChannelCase{0x0000FF, 8, 0, 0, 255, 0x0000FF},
                                         ChannelCase{0x3FF00000, 10, 22, 0, 255,
                                                     0x3FC00000})); // 10-bit

TEST(SurfaceViewTest, ReadsAndWritesEachPixelSizeLowByteFirst) {
    uint8_t bytes[12] = {};
    for (int32_t bits : {8, 16, 24, 32}) {
        std::fill(std::begin(bytes), std::end(bytes), 0xEE);
        const SurfaceView view = MakeDirectView(bytes, 2, 1, 8, bits, 0xFF0000, 0xFF00, 0xFF);
        // Writing the second pixel makes the byte offset depend on the pixel size; at 32 bits it
        // fills bytes 4 to 7, and byte 8 is still inside the buffer for the check after it.
        WritePixel(view, 1, 0, 0x44332211);
        const int32_t n = bits / 8;
        EXPECT_EQ(bytes[n], 0x11) << bits;
        EXPECT_EQ(bytes[2 * n - 1], (0x44332211u >> (8 * (n - 1))) & 0xFF) << bits;
        EXPECT_EQ(bytes[2 * n], 0xEE) << "the byte after the pixel is untouched, " << bits;
        // Four bytes need their own mask because shifting a 32-bit value by 32 is undefined. At 24
        // bits the value read back is 0x332211.
        EXPECT_EQ(ReadPixel(view, 1, 0), 0x44332211u & (n == 4 ? 0xFFFFFFFF : (1u << (8 * n)) - 1));
    }
}

} // namespace
