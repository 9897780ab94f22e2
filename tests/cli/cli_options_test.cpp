#include "cli_options.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(ParseArguments, OptionsMayStandBeforeOrAfterTheInputs) {
    const CliOptions options = ParseArguments({"in.rla", "-o", "out.psd", "--force-background"});
    EXPECT_EQ(options.Inputs, std::vector<std::string>{"in.rla"});
    EXPECT_EQ(options.Output, "out.psd");
    EXPECT_TRUE(options.ForceBackground);
    const CliOptions more = ParseArguments({"-b", "a.rla", "-q", "--list", "--", "-odd.rla"});
    EXPECT_EQ(more.Inputs, (std::vector<std::string>{"a.rla", "-odd.rla"}));
    EXPECT_TRUE(more.ForceBackground && more.Quiet && more.List);
}

TEST(ParseArguments, JobsDefaultToTheProcessorCount) {
    EXPECT_EQ(ParseArguments({"-j", "3", "a.rla"}).Jobs, 3U);
    EXPECT_EQ(ParseArguments({"a.rla", "-j12"}).Jobs, 12U);
    EXPECT_GE(ParseArguments({"a.rla"}).Jobs, 1U);
}

TEST(ParseArguments, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {}, {"-o"}, {"--bogus", "a.rla"}, {"-o", "x.psd", "a.rla", "b.rla"}, {"-o", "x.psd", "-d", "dir", "a.rla"},
    };
    for (const auto& arguments : bad) EXPECT_THROW(ParseArguments(arguments), UsageError) << ::testing::PrintToString(arguments);
    for (const char* jobs : {"0", "-1", "x", "99999"}) EXPECT_THROW(ParseArguments({"-j", jobs, "a.rla"}), UsageError) << jobs;
    EXPECT_TRUE(ParseArguments({"--help"}).Help);
    EXPECT_TRUE(ParseArguments({"--version"}).Version);
}

TEST(OutputPathFor, ReplacesTheExtensionBesideTheInputOrInTheFolder) {
    const CliOptions plain = ParseArguments({"x"});
    const CliOptions inFolder = ParseArguments({"-d", "/out", "x"});
    const CliOptions named = ParseArguments({"-o", "named.psd", "x"});
    const struct {
        const char* input;
        const CliOptions& options;
        const char* output;
    } table[] = {
        {"render.rla", plain, "render.psd"},
        {"/shots/a.b/frame.0001.RLA", plain, "/shots/a.b/frame.0001.psd"},
        {"/shots/a.b/noext", plain, "/shots/a.b/noext.psd"},
        {".hidden", plain, ".hidden.psd"},
        {"/shots/frame.rla", inFolder, "/out/frame.psd"},
        {"/shots/frame.rla", named, "named.psd"},
    };
    for (const auto& row : table) EXPECT_EQ(OutputPathFor(row.input, row.options), row.output) << row.input;
}

}  // namespace
}  // namespace tessary
