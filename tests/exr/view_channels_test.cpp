#include "image_limits.h"
#include "view_channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary {
namespace {

struct ViewCase {
    const char* name;
    std::vector<FileChannel> channels;
    std::vector<std::string> multiView;
    std::string wanted;
    std::vector<std::string> expected;  // "name=file's name@part" of the view taken, in order
    std::vector<std::string> views;
};

class ViewChannelsTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewChannelsTest, TheViewTakenByTheNamesWithoutIt) {
    const ViewChannels got = ChannelsOfView(GetParam().channels, GetParam().multiView, GetParam().wanted, {"ViewLayer.CryptoObject"});
    std::vector<std::string> described;
    for (const std::string& name : got.Names) {
        const FileChannel& channel = got.ByName.at(name);
        described.push_back(name + "=" + channel.Name + "@" + std::to_string(channel.Part));
    }
    EXPECT_EQ(described, GetParam().expected);
    EXPECT_EQ(got.Views, GetParam().views);
}

FileChannel In(const char* name, int part = 0, const char* partName = "", const char* view = "") {
    return {name, part, partName, view, ChannelType::Float};
}

const std::vector<FileChannel> kStereo = {In("ViewLayer.Combined.left.R"), In("ViewLayer.Combined.right.R"),
                                          In("ViewLayer.CryptoObject00.left.r"), In("ViewLayer.CryptoObject00.right.r")};

INSTANTIATE_TEST_SUITE_P(
    Files, ViewChannelsTest,
    ::testing::Values(
        ViewCase{"PlainFile", {In("R"), In("ViewLayer.Combined.R")}, {}, "", {"R=R@0", "ViewLayer.Combined.R=ViewLayer.Combined.R@0"}, {}},
        ViewCase{"StereoTheFirstViewByDefault", kStereo, {"left", "right"}, "",
                 {"ViewLayer.Combined.R=ViewLayer.Combined.left.R@0", "ViewLayer.CryptoObject00.r=ViewLayer.CryptoObject00.left.r@0"},
                 {"left", "right"}},
        ViewCase{"StereoTheViewAskedFor", kStereo, {"left", "right"}, "right",
                 {"ViewLayer.Combined.R=ViewLayer.Combined.right.R@0", "ViewLayer.CryptoObject00.r=ViewLayer.CryptoObject00.right.r@0"},
                 {"left", "right"}},
        // The default view's channels may leave its name out, as the library's own writer does.
        ViewCase{"DefaultViewUnnamed", {In("R"), In("right.R"), In("layer.Z"), In("layer.right.Z")}, {"left", "right"}, "",
                 {"R=R@0", "layer.Z=layer.Z@0"}, {"left", "right"}},
        ViewCase{"AViewPerPart", {In("R", 0, "beauty", "left"), In("R", 1, "beauty.right", "right")}, {}, "right", {"R=R@1"},
                 {"left", "right"}},
        ViewCase{"RankGroupPartsLendTheirName",
                 {In("R", 0, "rgba"), In("R", 1, "ViewLayer.CryptoObject00"), In("g", 1, "ViewLayer.CryptoObject00"),
                  In("ViewLayer.CryptoObject01.R", 2, "ViewLayer.CryptoObject01")},
                 {}, "",
                 {"R=R@0", "ViewLayer.CryptoObject00.R=R@1", "ViewLayer.CryptoObject00.g=g@1",
                  "ViewLayer.CryptoObject01.R=ViewLayer.CryptoObject01.R@2"},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewChannelsTest, AViewTheFileHasNotIsRefusedWithThoseItHas) {
    const struct {
        std::vector<std::string> multiView;
        const char* message;
    } cases[] = {{{"left", "right"}, "no view named 'centre' (the file has 'left', 'right')"},
                 {{}, "no view named 'centre': the file holds one view"}};
    for (const auto& c : cases) {
        try {
            ChannelsOfView(kStereo, c.multiView, "centre", {});
            ADD_FAILURE() << c.message;
        } catch (const EInvalidImage& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace tessary
