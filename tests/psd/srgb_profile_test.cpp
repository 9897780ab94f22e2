#include "srgb_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace tessary {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTagEntrySize = 12;

std::uint32_t U32At(Bytes p, std::size_t at) {
    return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) | (std::uint32_t{p[at + 2]} << 8) | p[at + 3];
}
std::uint32_t U16At(Bytes p, std::size_t at) { return (std::uint32_t{p[at]} << 8) | p[at + 1]; }
std::string TextAt(Bytes p, std::size_t at, std::size_t length) { return std::string(p.begin() + at, p.begin() + at + length); }
double FixedAt(Bytes p, std::size_t at) { return static_cast<std::int32_t>(U32At(p, at)) / 65536.0; }

std::uint32_t TagCount(Bytes p) { return U32At(p, kHeaderSize); }

struct TagEntry {
    std::uint32_t Offset = 0, Size = 0;
};

TagEntry FindTag(Bytes p, const std::string& signature) {
    for (std::uint32_t index = 0; index < TagCount(p); ++index) {
        const std::size_t at = kHeaderSize + 4 + kTagEntrySize * index;
        if (TextAt(p, at, 4) == signature) return {U32At(p, at + 4), U32At(p, at + 8)};
    }
    ADD_FAILURE() << "no tag " << signature;
    return {};
}

// X, Y and Z of an XYZType element.
double XyzComponent(Bytes p, const std::string& signature, int component) {
    return FixedAt(p, FindTag(p, signature).Offset + 8 + 4 * component);
}

TEST(SrgbProfileTest, HeaderNamesAnRgbDisplayProfile) {
    const Bytes p = SrgbProfile();
    ASSERT_GE(p.size(), kHeaderSize + 4);
    EXPECT_EQ(U32At(p, 0), p.size());
    EXPECT_EQ(p.size() % 4, 0U);
    EXPECT_EQ(p[8], 2) << "major version: readers of every age take version 2";
    EXPECT_EQ(TextAt(p, 12, 4), "mntr");
    EXPECT_EQ(TextAt(p, 16, 4), "RGB ");
    EXPECT_EQ(TextAt(p, 20, 4), "XYZ ");
    EXPECT_EQ(TextAt(p, 36, 4), "acsp");
}

TEST(SrgbProfileTest, TagElementsLieAlignedWithinTheProfile) {
    const Bytes p = SrgbProfile();
    const std::size_t tableEnd = kHeaderSize + 4 + kTagEntrySize * TagCount(p);
    ASSERT_LE(tableEnd, p.size());
    for (std::uint32_t index = 0; index < TagCount(p); ++index) {
        const std::size_t at = kHeaderSize + 4 + kTagEntrySize * index;
        const std::uint32_t offset = U32At(p, at + 4), size = U32At(p, at + 8);
        SCOPED_TRACE(TextAt(p, at, 4));
        EXPECT_GE(offset, tableEnd);
        EXPECT_EQ(offset % 4, 0U);
        EXPECT_GE(size, 8U);
        EXPECT_LE(std::uint64_t{offset} + size, p.size());
    }
}

struct TagCase {
    const char* Signature;
    const char* Type;
};

class SrgbProfileTagTest : public ::testing::TestWithParam<TagCase> {};

// The tags that a matrix-and-curves display profile needs, each of the type ICC v2 readers expect.
TEST_P(SrgbProfileTagTest, TagHasItsType) {
    const Bytes p = SrgbProfile();
    const TagEntry tag = FindTag(p, GetParam().Signature);
    ASSERT_GE(tag.Size, 4U);
    EXPECT_EQ(TextAt(p, tag.Offset, 4), GetParam().Type);
}

INSTANTIATE_TEST_SUITE_P(Tags, SrgbProfileTagTest,
                         ::testing::Values(TagCase{"desc", "desc"}, TagCase{"cprt", "text"}, TagCase{"wtpt", "XYZ "},
                                           TagCase{"rXYZ", "XYZ "}, TagCase{"gXYZ", "XYZ "}, TagCase{"bXYZ", "XYZ "},
                                           TagCase{"rTRC", "curv"}, TagCase{"gTRC", "curv"}, TagCase{"bTRC", "curv"}),
                         [](const auto& info) { return std::string(info.param.Signature); });

struct PrimaryCase {
    const char* Signature;
    double X, Y, Z;
};

void PrintTo(const PrimaryCase& c, std::ostream* os) { *os << c.Signature; }

class SrgbPrimaryTest : public ::testing::TestWithParam<PrimaryCase> {};

// The widely published sRGB primaries adapted to D50 by Bradford, which take D50 as (0.96422,
// 1, 0.82521) where ICC fixes Z at 0.8249: hence the margin.
TEST_P(SrgbPrimaryTest, MatchesThePublishedD50Primary) {
    const Bytes p = SrgbProfile();
    EXPECT_NEAR(XyzComponent(p, GetParam().Signature, 0), GetParam().X, 5e-4);
    EXPECT_NEAR(XyzComponent(p, GetParam().Signature, 1), GetParam().Y, 5e-4);
    EXPECT_NEAR(XyzComponent(p, GetParam().Signature, 2), GetParam().Z, 5e-4);
}

INSTANTIATE_TEST_SUITE_P(Primaries, SrgbPrimaryTest,
                         ::testing::Values(PrimaryCase{"rXYZ", 0.4360747, 0.2225045, 0.0139322},
                                           PrimaryCase{"gXYZ", 0.3850649, 0.7168786, 0.0971045},
                                           PrimaryCase{"bXYZ", 0.1430804, 0.0606169, 0.7141733}),
                         [](const auto& info) { return std::string(info.param.Signature); });

// So that RGB white lands on the profile connection space's white, which ICC fixes at D50.
TEST(SrgbProfileTest, PrimariesAddUpToTheD50White) {
    const Bytes p = SrgbProfile();
    const double d50[3] = {0.9642, 1.0, 0.8249};
    for (int component = 0; component < 3; ++component) {
        SCOPED_TRACE(component);
        EXPECT_NEAR(XyzComponent(p, "wtpt", component), d50[component], 1.0 / 65536);
        EXPECT_NEAR(FixedAt(p, 68 + 4 * component), d50[component], 1.0 / 65536);
        const double sum = XyzComponent(p, "rXYZ", component) + XyzComponent(p, "gXYZ", component) +
                           XyzComponent(p, "bXYZ", component);
        EXPECT_NEAR(sum, d50[component], 2.0 / 65536);
    }
}

// The curve's linear value at `code` (0 to 1), interpolated as readers do.
double CurveAt(Bytes p, std::uint32_t offset, double code) {
    const std::uint32_t points = U32At(p, offset + 8);
    const double position = code * (points - 1);
    const auto below = static_cast<std::uint32_t>(position);
    const std::uint32_t above = std::min(below + 1, points - 1);
    const double low = U16At(p, offset + 12 + 2 * below), high = U16At(p, offset + 12 + 2 * above);
    return (low + (high - low) * (position - below)) / 65535.0;
}

class SrgbCurveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SrgbCurveTest, IsTheSrgbTransferFunction) {
    const Bytes p = SrgbProfile();
    const TagEntry tag = FindTag(p, GetParam());
    const std::uint32_t points = U32At(p, tag.Offset + 8);
    ASSERT_GT(points, 1U) << "a table; a single entry would be a pure gamma";
    ASSERT_LE(12 + 2 * std::uint64_t{points}, tag.Size);
    EXPECT_EQ(U16At(p, tag.Offset + 12), 0U);
    EXPECT_EQ(U16At(p, tag.Offset + 12 + 2 * (points - 1)), 65535U);
    for (std::uint32_t point = 1; point < points; ++point)
        ASSERT_LE(U16At(p, tag.Offset + 10 + 2 * point), U16At(p, tag.Offset + 12 + 2 * point)) << "at " << point;
    EXPECT_NEAR(CurveAt(p, tag.Offset, 0.5), 0.214041, 1e-4);    // mid grey: a 2.2 gamma gives 0.2176
    EXPECT_NEAR(CurveAt(p, tag.Offset, 0.02), 0.001548, 3e-5);   // the straight toe: 0.02 / 12.92
}

INSTANTIATE_TEST_SUITE_P(Channels, SrgbCurveTest, ::testing::Values("rTRC", "gTRC", "bTRC"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tessary
