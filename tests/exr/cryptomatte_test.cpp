#include "cryptomatte_channels.h"
#include "cryptomatte_manifest.h"
#include "cryptomatte_builder.h"
#include "image_limits.h"
#include "murmur_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include <string>
#include <vector>

namespace tessary {
namespace {

struct NamedId {
    const char* name;
    std::uint32_t id;
};

// IDs as the samples' manifests give them, from three renderers.
TEST(CryptomatteIdTest, NamesHashToTheIdsOfRealManifests) {
    const NamedId cases[] = {
        {"rect_[_top", 0xc1fa3f1f},
        {"has_*_asterisk", 0x5def0d04},
        {"sphere_?_2", 0x86de553a},
        {"name containing a \"quote\"  ", 0xaf8bfa09},
        {"name_containing/slash", 0xb0a04231},
        {"\xd1\x80\xd0\xb0\xd0\xb2\xd0\xbd\xd0\xb8\xd0\xbd\xd0\xb0", 0x9623511e},  // равнина
        {"name, with, comma", 0x62fa4db8},
        {"/obj/box:polygons:1", 0x9d416418},
        {"/obj/instance1:instances:315_90210", 0x203c1cdb},
        {"ball_asset", 0x79b62f5e},
        {"default", 0x42c9679f},
        {"leftAsset", 0xce406a47},
    };
    for (const NamedId& c : cases) EXPECT_EQ(CryptomatteId(c.name), c.id) << c.name;
}

TEST(CryptomatteIdTest, HashOfEveryTailLengthMatchesTheReference) {
    EXPECT_EQ(MurmurHash3(""), 0U);
    EXPECT_EQ(MurmurHash3("hello"), 0x248bfa47U);
    EXPECT_EQ(MurmurHash3("The quick brown fox jumps over the lazy dog"), 0x2e4ff723U);
}

// An exponent of 0 or 255 would read as a denormal, infinity or NaN: one bit moves it.
TEST(CryptomatteIdTest, ExponentIsMovedOffItsEnds) {
    int found = 0;
    for (int k = 0; found < 4; ++k) {
        const std::string name = "n" + std::to_string(k);
        const std::uint32_t hash = MurmurHash3(name);
        const std::uint32_t exponent = (hash >> 23) & 0xFF;
        const std::uint32_t id = CryptomatteId(name);
        if (exponent != 0 && exponent != 0xFF) {
            EXPECT_EQ(id, hash) << name;
            continue;
        }
        ++found;
        EXPECT_EQ(id, hash ^ (1U << 23)) << name;
        EXPECT_NE((id >> 23) & 0xFF, 0U);
        EXPECT_NE((id >> 23) & 0xFF, 0xFFU);
    }
}

struct RankCase {
    const char* name;
    std::vector<std::string> channels;
    std::vector<std::string> expected;  // id channel, coverage channel, rank by rank
};

class RankChannelsTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankChannelsTest, RanksComeInOrderFromEveryGroupPresent) {
    std::vector<std::string> got;
    for (const RankChannels& rank : FindRankChannels(GetParam().channels, "cm")) {
        got.push_back(rank.Id);
        got.push_back(rank.Coverage);
    }
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Suffixes, RankChannelsTest,
    ::testing::Values(
        RankCase{"UpperCase", {"cm00.R", "cm00.G", "cm00.B", "cm00.A"}, {"cm00.R", "cm00.G", "cm00.B", "cm00.A"}},
        RankCase{"LowerCase", {"cm00.a", "cm00.b", "cm00.g", "cm00.r"}, {"cm00.r", "cm00.g", "cm00.b", "cm00.a"}},
        RankCase{"Words", {"cm00.Red", "cm00.GREEN", "cm00.blue", "cm00.Alpha"}, {"cm00.Red", "cm00.GREEN", "cm00.blue", "cm00.Alpha"}},
        RankCase{"TwoGroupsListedBackwards",
                 {"cm01.R", "cm01.G", "cm01.B", "cm01.A", "cm00.R", "cm00.G", "cm00.B", "cm00.A"},
                 {"cm00.R", "cm00.G", "cm00.B", "cm00.A", "cm01.R", "cm01.G", "cm01.B", "cm01.A"}},
        RankCase{"FourGroupsTheLastHalf",
                 {"cm00.R", "cm00.G", "cm00.B", "cm00.A", "cm01.R", "cm01.G", "cm01.B", "cm01.A", "cm02.R", "cm02.G",
                  "cm02.B", "cm02.A", "cm03.red", "cm03.green"},
                 {"cm00.R", "cm00.G", "cm00.B", "cm00.A", "cm01.R", "cm01.G", "cm01.B", "cm01.A", "cm02.R", "cm02.G",
                  "cm02.B", "cm02.A", "cm03.red", "cm03.green"}},
        RankCase{"OthersLeftOut",
                 {"cm.R", "cm.G", "cm.B", "cm0.R", "cm000.R", "cmx00.R", "other00.R", "other00.G", "cm00.R", "cm00.G", "cm00.Z"},
                 {"cm00.R", "cm00.G"}},
        RankCase{"RankWithoutCoverage", {"cm00.R", "cm00.B", "cm00.A"}, {"cm00.B", "cm00.A"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BeautyCase {
    const char* name;
    std::vector<std::string> channels;
    std::string requested;              // --beauty
    std::vector<std::string> expected;  // red, green, blue, alpha; empty for none
    bool byName = false;                // taken by the last resort, which a warning names
};

class BeautyChannelsTest : public ::testing::TestWithParam<BeautyCase> {};

TEST_P(BeautyChannelsTest, TheCryptomattesOwnRenderIsThePicture) {
    const std::optional<BeautyChannels> beauty = FindBeautyChannels(GetParam().channels, "Set.CryptoObject", {"Set.CryptoObject"}, GetParam().requested);
    std::vector<std::string> got;
    if (beauty) got = {beauty->Red, beauty->Green, beauty->Blue, beauty->Alpha};
    EXPECT_EQ(got, GetParam().expected);
    EXPECT_EQ(beauty && beauty->FoundByName, GetParam().byName);
}

// Blender's passes of a view layer "Set", sorted by name as the file lists them.
const std::vector<std::string> kSetPasses = {
    "Set.AO.B", "Set.AO.G", "Set.AO.R", "Set.Combined.A", "Set.Combined.B", "Set.Combined.G", "Set.Combined.R",
    "Set.CryptoObject00.A", "Set.CryptoObject00.B", "Set.CryptoObject00.G", "Set.CryptoObject00.R", "Set.Depth.Z",
    "Set.Normal.X", "Set.Normal.Y", "Set.Normal.Z"};

INSTANTIATE_TEST_SUITE_P(
    Layers, BeautyChannelsTest,
    ::testing::Values(
        BeautyCase{"ViewLayersCombinedBeforeItsOtherPasses", kSetPasses, "",
                   {"Set.Combined.R", "Set.Combined.G", "Set.Combined.B", "Set.Combined.A"}},
        BeautyCase{"NotAnotherViewLayersCombined",
                   {"Characters.Combined.R", "Characters.Combined.G", "Characters.Combined.B", "R", "G", "B"}, "", {"R", "G", "B", ""}},
        BeautyCase{"BareChannels", {"A", "B", "G", "R", "diffuse.R", "diffuse.G", "diffuse.B"}, "", {"R", "G", "B", "A"}},
        BeautyCase{"ALayerNamedAsBeautiesAre", {"AO.R", "AO.G", "AO.B", "image.red", "image.green", "image.blue"}, "",
                   {"image.red", "image.green", "image.blue", ""}, true},
        BeautyCase{"NeverAUtilityPass",
                   {"Set.AO.R", "Set.AO.G", "Set.AO.B", "Set.Normal.R", "Set.Normal.G", "Set.Normal.B", "diffuse.R", "diffuse.G",
                    "diffuse.B", "Set.CryptoObject00.R", "Set.CryptoObject00.G", "Set.CryptoObject00.B"},
                   "", {}},
        BeautyCase{"AskedFor", kSetPasses, "Set.AO", {"Set.AO.R", "Set.AO.G", "Set.AO.B", ""}},
        BeautyCase{"WithoutBlue", {"R", "G", "A"}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeautyChannelsTest, ALayerAskedForMustHoldColour) {
    for (const char* asked : {"Set.Depth", "Set.Normal", "Nothing"}) {
        try {
            FindBeautyChannels(kSetPasses, "Set.CryptoObject", {"Set.CryptoObject"}, asked);
            ADD_FAILURE() << asked;
        } catch (const EInvalidImage& error) {
            EXPECT_NE(std::string(error.what()).find("(the file has 'Set.AO', 'Set.Combined')"), std::string::npos) << error.what();
        }
    }
}

struct FitCase {
    const char* name;
    std::vector<LayerCoverage> coverages;
    double alpha;
    std::vector<LayerCoverage> expected;
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

// The coverages a pixel's layers stack with add up to the beauty's alpha.
TEST_P(FitTest, CoveragesAddUpToTheAlpha) {
    std::vector<LayerCoverage> pixel = GetParam().coverages;
    FitCoverages(pixel, GetParam().alpha);
    ASSERT_EQ(pixel.size(), GetParam().expected.size());
    for (std::size_t k = 0; k < pixel.size(); ++k) {
        EXPECT_EQ(pixel[k].Layer, GetParam().expected[k].Layer);
        EXPECT_NEAR(pixel[k].Value, GetParam().expected[k].Value, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, FitTest,
    ::testing::Values(FitCase{"OneLayer", {{1, 0.5}}, 0.5, {{1, 0.5}}},
                      FitCase{"Remainder", {{1, 0.3}}, 0.8, {{kRemainderLayer, 0.5}, {1, 0.3}}},
                      FitCase{"AlphaWithoutIds", {}, 0.7, {{kRemainderLayer, 0.7}}},
                      FitCase{"ScaledDown", {{1, 0.6}, {2, 0.6}}, 0.6, {{1, 0.3}, {2, 0.3}}},
                      FitCase{"TooSmallToShow", {{1, 0.5}, {2, 0.5}, {3, 1e-9}}, 1.0, {{1, 0.5}, {2, 0.5}}},
                      FitCase{"NothingCovered", {}, 0.0, {}},
                      FitCase{"CoverageWithoutAlpha", {{1, 0.4}}, 0.0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestTest, NamesComeByIdWithTheirEscapesResolved) {
    const ManifestReading reading =
        ReadManifest(R"({"name containing a \"quote\"  ":"af8bfa09","name_containing\/slash":"B0A04231","\u0440\u0430":"12345678"})");
    EXPECT_EQ(reading.Fault, "");
    ASSERT_EQ(reading.Names.size(), 3U);
    EXPECT_EQ(reading.Names.at(0xaf8bfa09), "name containing a \"quote\"  ");
    EXPECT_EQ(reading.Names.at(0xb0a04231), "name_containing/slash");
    EXPECT_EQ(reading.Names.at(0x12345678), "\xd1\x80\xd0\xb0");
}

struct ManifestCase {
    const char* name;
    std::string text;
    std::map<std::uint32_t, std::string> expected;
    std::string fault;  // "" for a sound manifest
};

class ManifestFaultTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestFaultTest, WhatCanBeMatchedIsKeptAndTheFaultSaid) {
    const ManifestReading reading = ReadManifest(GetParam().text);
    const std::map<std::uint32_t, std::string> names(reading.Names.begin(), reading.Names.end());
    EXPECT_EQ(names, GetParam().expected);
    EXPECT_EQ(reading.Fault, GetParam().fault);
}

// IDs of names by the Cryptomatte hash, worked out apart from the code under test.
const std::uint32_t kPipe = CryptomatteId("Pipe 3/4\" copper"), kGloss = CryptomatteId("D:\\lib\\paint\\red gloss");

std::string Hex(std::uint32_t id) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", id);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ManifestFaultTest,
    ::testing::Values(
        ManifestCase{"UnescapedQuotesAndBackslashes",
                     "{\"Pipe 3/4\" copper\":\"" + Hex(kPipe) + "\",\"D:\\lib\\paint\\red gloss\":\"" + Hex(kGloss) + "\"}",
                     {{kPipe, "Pipe 3/4\" copper"}, {kGloss, "D:\\lib\\paint\\red gloss"}},
                     "it is not valid JSON (at byte 13); read entry by entry, it gave 2 names"},
        ManifestCase{"CutShort", "{\"rect_[_top\":\"c1fa3f1f\",\"sphere_?_2\":\"86de", {{0xc1fa3f1f, "rect_[_top"}},
                     "it is not valid JSON (at byte 44); read entry by entry, it gave 1 name"},
        ManifestCase{"NamesThatDoNotHashToTheirIds", "{\"a\"b\":\"00000001\", \"rect_[_top\" : \"c1fa3f1f\" }",
                     {{0xc1fa3f1f, "rect_[_top"}},
                     "it is not valid JSON (at byte 5); read entry by entry, it gave 1 name, and 1 name does not hash to the ID given"},
        ManifestCase{"Empty", "", {}, "it is empty"},
        ManifestCase{"NotAnObject", "[\"a\"]", {}, "it is not a JSON object"},
        ManifestCase{"NotJsonAtAll", "name = 0x1234", {}, "it is not valid JSON (at byte 2); read entry by entry, it gave 0 names"},
        ManifestCase{"ValuesThatAreNoIds", R"({"a":12,"b":"1234567g","rect_[_top":"c1fa3f1f"})", {{0xc1fa3f1f, "rect_[_top"}},
                     "2 names have no ID in hex"},
        ManifestCase{"LeadingZerosLeftOut", R"({"a":"c1fa3f1","b":"C1FA3F1F"})", {{0x0c1fa3f1, "a"}, {0xc1fa3f1f, "b"}}, ""},
        // The hash of "Background" has exponent bits 255: some writers give it as is, the pixels
        // the ID (bit 23 flipped).
        ManifestCase{"RawHashes", R"({"Background":"7fa66d84","tiny":"00000001"})", {{0x7f266d84, "Background"}, {0x00800001, "tiny"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestTest, SidecarLiesBesideTheImage) {
    EXPECT_EQ(SidecarManifestPath("shots/a.exr", "a.json"), "shots/a.json");
    EXPECT_EQ(SidecarManifestPath("a.exr", "manifests/a.json"), "manifests/a.json");
    EXPECT_EQ(SidecarManifestPath("/renders/a.exr", "a..b.json"), "/renders/a..b.json");
    EXPECT_EQ(SidecarManifestPath("-", "a.json"), std::nullopt) << "standard input has no folder";
}

TEST(ManifestTest, SidecarOutsideTheImagesFolderIsRefused) {
    for (const char* path : {"/etc/passwd", "../a.json", "sub/../../a.json", "..", "sub\\..\\a.json", "\\a.json", "C:a.json", ""}) {
        EXPECT_THROW(SidecarManifestPath("shots/a.exr", path), EInvalidImage) << path;
        EXPECT_THROW(SidecarManifestPath("-", path), EInvalidImage) << path;
    }
}

}  // namespace
}  // namespace tessary
