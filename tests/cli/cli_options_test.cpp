#include "cli_options.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(ParseArguments, GnuStyleOptionsBeforeOrAfterTheInputs) {
    const CliOptions options = ParseArguments({"in.rla", "-o", "out.psd", "--force-background"});
    EXPECT_EQ(options.Inputs, std::vector<std::string>{"in.rla"});
    EXPECT_EQ(options.Output, "out.psd");
    EXPECT_TRUE(options.ForceBackground);
    const CliOptions combined = ParseArguments({"-bq", "a.rla", "--output-dir=out", "--", "-odd.rla"});
    EXPECT_EQ(combined.Inputs, (std::vector<std::string>{"a.rla", "-odd.rla"}));
    EXPECT_TRUE(combined.ForceBackground && combined.Quiet);
    EXPECT_EQ(ParseArguments({"-ob.psd", "a.rla"}).Output, "b.psd");
    EXPECT_EQ(ParseArguments({"-o", "-", "-"}).Inputs, std::vector<std::string>{"-"});
    EXPECT_EQ(ParseArguments({"--list", "--format=json", "a.rla"}).Format, ListFormat::Json);
    EXPECT_EQ(ParseArguments({"--list", "--format", "tsv", "a.rla"}).Format, ListFormat::Tsv);
    const CliOptions compact16 = ParseArguments({"--compact", "--depth=16", "a.rla"});
    EXPECT_TRUE(compact16.Compact);
    EXPECT_EQ(compact16.Depth, 16);
}

// An EXR input is told which of these it ignores.
TEST(ParseArguments, RlaOnlyOptionsAreNoted) {
    EXPECT_EQ(ParseArguments({"a.exr"}).RlaOnlyGiven, std::vector<std::string>{});
    EXPECT_EQ(ParseArguments({"-b", "--group=none", "--edges", "split", "--no-depth-channel", "--depth=16", "a.exr"}).RlaOnlyGiven,
              (std::vector<std::string>{"--force-background", "--edges", "--group", "--no-depth-channel"}));
    const CliOptions exr = ParseArguments({"--cryptomatte=crypto_asset", "--linear", "a.exr"});
    EXPECT_TRUE(exr.RlaOnlyGiven.empty());
    EXPECT_EQ(exr.Cryptomatte, "crypto_asset");
    EXPECT_TRUE(exr.Linear);
}

TEST(ParseArguments, JobsZeroOrNoneMeanOnePerCore) {
    EXPECT_EQ(ParseArguments({"-j", "3", "a.rla"}).Jobs, 3U);
    EXPECT_EQ(ParseArguments({"a.rla", "-j12"}).Jobs, 12U);
    EXPECT_EQ(ParseArguments({"a.rla", "--jobs=5"}).Jobs, 5U);
    EXPECT_GE(ParseArguments({"a.rla"}).Jobs, 1U);
    EXPECT_EQ(ParseArguments({"-j0", "a.rla"}).Jobs, ParseArguments({"a.rla"}).Jobs);
}

// As getopt-based tools: a script may append an option to override what the command had.
TEST(ParseArguments, AnOptionGivenAgainTakesItsLastValue) {
    const CliOptions options = ParseArguments({"--depth=16", "-j", "2", "a.rla", "--depth=8", "-j3", "-o", "x.psd", "--output=y.psd",
                                               "--edges=whole", "--edges=split", "-q", "-q"});
    EXPECT_EQ(options.Depth, 8);
    EXPECT_EQ(options.Jobs, 3U);
    EXPECT_EQ(options.Output, "y.psd");
    EXPECT_TRUE(options.SplitEdges);
    EXPECT_EQ(ParseArguments({"--list", "--format=tsv", "--format=json", "a.rla"}).Format, ListFormat::Json);
    EXPECT_EQ(ParseArguments({"--id-channel=node", "--id-channel=aux:2", "a.rla"}).IdChannel.AuxIndex, 2);
    EXPECT_TRUE(ParseArguments({"-n", "-d", "out", "a.rla"}).NoClobber);
}

TEST(ParseArguments, UsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"-o"},
        {"--bogus", "a.rla"},
        {"-o", "x.psd", "a.rla", "b.rla"},
        {"-o", "x.psd", "-d", "dir", "a.rla"},
        {"--list", "-o", "x.psd", "a.rla"},
        {"--list", "-b", "a.rla"},
        {"--list", "--compact", "a.rla"},
        {"--list", "-d", "out", "a.rla"},
        {"--list", "-n", "a.rla"},
        {"--format=json", "a.rla"},
        {"--list", "--format=xml", "a.rla"},
        {"--list", "--depth=16", "a.rla"},
        {"--list", "--unpremultiply", "a.rla"},
        {"--list", "--premultiplied", "a.rla"},
        {"--premultiplied", "--unpremultiply", "a.rla"},
        {"--premultiplied", "--edges=split", "a.rla"},
        {"--edges=soft", "a.rla"},
        {"--list", "--edges=whole", "a.rla"},
        {"--list", "--no-depth-channel", "a.rla"},
        {"--list", "--group=material", "a.rla"},
        {"--list", "--linear", "a.exr"},
        {"--group=object", "a.rla"},
        {"--depth=12", "a.rla"},
        {"--id-channel=depth", "a.rla"},
        {"--id-channel=aux:9", "a.rla"},
        {"-o", "", "a.rla"},      // an empty name is no name
        {"--output=", "a.rla"},
        {"-d", "", "a.rla"},
        {"-"},                    // standard input has no name to derive an output from
        {"-o", "x.psd", "-", "-"},  // and can be read once
    };
    for (const auto& arguments : bad) EXPECT_THROW(ParseArguments(arguments), UsageError) << ::testing::PrintToString(arguments);
    for (const char* jobs : {"-1", "x", "99999"}) EXPECT_THROW(ParseArguments({"-j", jobs, "a.rla"}), UsageError) << jobs;
    EXPECT_TRUE(ParseArguments({"--help"}).Help);
    EXPECT_TRUE(ParseArguments({"--version"}).Version);
}

// --help is written by hand; every long option the parser knows must be in it.
TEST(ParseArguments, HelpListsEveryLongOption) {
    for (const char* option : {"--output", "--output-dir", "--no-clobber", "--force-background", "--compact", "--jobs", "--list", "--format",
                               "--id-channel", "--depth", "--premultiplied", "--edges", "--no-depth-channel", "--group",
                               "--quiet", "--help", "--version", "--cryptomatte", "--beauty", "--view", "--linear"}) {
        EXPECT_NE(std::string(kUsageText).find(option), std::string::npos) << option;
        const bool takesValue = std::string(option) == "--output" || std::string(option) == "--output-dir" ||
                                std::string(option) == "--jobs" || std::string(option) == "--format" ||
                                std::string(option) == "--id-channel" || std::string(option) == "--depth" ||
                                std::string(option) == "--edges" || std::string(option) == "--group" ||
                                std::string(option) == "--cryptomatte" || std::string(option) == "--beauty" ||
                                std::string(option) == "--view";
        if (!takesValue) {
            EXPECT_NO_THROW(ParseArguments({option, "a.rla"})) << option;
        }
    }
}

// As getopt_long: a long option may be shortened to any prefix that names only it.
TEST(ParseArguments, AcceptsUnambiguousPrefixesOfLongOptions) {
    EXPECT_EQ(ParseArguments({"--forc", "a.rla"}).ForceBackground, true);
    EXPECT_EQ(ParseArguments({"--output-d", "dir", "a.rla"}).OutputDir, "dir");
    EXPECT_TRUE(ParseArguments({"--comp", "a.rla"}).Compact);
    EXPECT_TRUE(ParseArguments({"--form", "json", "--lis", "a.rla"}).List);
    EXPECT_EQ(ParseArguments({"--id=node", "a.rla"}).IdChannel.Which, IdChannelRequest::Kind::Node);
    // Values and inputs are never taken for options.
    EXPECT_EQ(ParseArguments({"-o", "--lis", "a.rla"}).Output, "--lis");
    EXPECT_EQ(ParseArguments({"--output", "--lis", "a.rla"}).Output, "--lis");
    EXPECT_EQ(ParseArguments({"-qo", "--lis", "a.rla"}).Output, "--lis");
    EXPECT_EQ(ParseArguments({"--", "--comp"}).Inputs, std::vector<std::string>{"--comp"});

    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refused[] = {
        {{"--out=x.psd", "a.rla"}, "option '--out' is ambiguous; possibilities: '--output' '--output-dir'"},
        {{"--output=", "a.rla"}, "--output takes a file name, not an empty one"},
        {{"--f", "a.rla"}, "option '--f' is ambiguous; possibilities: '--force-background' '--format'"},
        {{"--bogus", "a.rla"}, "unrecognized option '--bogus'"},
    };
    for (const auto& row : refused) {
        try {
            ParseArguments(row.arguments);
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(row.arguments);
        } catch (const UsageError& error) {
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

// Windows programs take "/?" for help; everything else that starts with "/" is a path there as
// on Linux.
TEST(ParseArguments, SlashArgumentsArePaths) {
    EXPECT_EQ(ParseArguments({"/renders/small.rla"}).Inputs, std::vector<std::string>{"/renders/small.rla"});
    EXPECT_EQ(ParseArguments({"/help", "/list"}).Inputs, (std::vector<std::string>{"/help", "/list"}));
#ifdef _WIN32
    EXPECT_TRUE(ParseArguments({"/?"}).Help);
#else
    EXPECT_EQ(ParseArguments({"/?"}).Inputs, std::vector<std::string>{"/?"});
#endif
}

// An 80-column terminal, and the manual page made from the help, show every line whole.
TEST(ParseArguments, HelpFitsEightyColumns) {
    std::size_t start = 0;
    for (std::size_t end; (end = std::string_view(kUsageText).find('\n', start)) != std::string_view::npos; start = end + 1)
        EXPECT_LT(end - start, 80U) << std::string_view(kUsageText).substr(start, end - start);
}

TEST(OutputPathFor, ReplacesTheExtensionBesideTheInputOrInTheFolder) {
    const CliOptions plain = ParseArguments({"x"});
    const CliOptions inFolder = ParseArguments({"-d", "/out", "x"});
    const CliOptions named = ParseArguments({"-o", "named.psd", "x"});
    const CliOptions inDrive = ParseArguments({"-d", "D:", "x"});
    const struct {
        const char* input;
        const CliOptions& options;
        const char* output;
    } table[] = {
        {"render.rla", plain, "render.psd"},
        {"/shots/a.b/frame.0001.RLA", plain, "/shots/a.b/frame.0001.psd"},
        {"/shots/a.b/noext", plain, "/shots/a.b/noext.psd"},
        {".hidden", plain, ".hidden.psd"},
        {"/shots/frame.rla", named, "named.psd"},
#ifdef _WIN32
        // Windows names end their folder at either slash or at a drive.
        {"C:\\shots\\a.b\\noext", plain, "C:\\shots\\a.b\\noext.psd"},
        {"C:\\shots/frame.RLA", plain, "C:\\shots/frame.psd"},
        {"D:frame.rla", plain, "D:frame.psd"},
        {"/shots/frame.rla", inFolder, "/out\\frame.psd"},  // the name it makes has the system's separator
        {"C:\\shots\\frame.rla", inFolder, "/out\\frame.psd"},
        {"C:\\shots\\frame.rla", inDrive, "D:frame.psd"},
#else
        {"/shots/frame.rla", inFolder, "/out/frame.psd"},
        {"C:\\shots\\frame.rla", plain, "C:\\shots\\frame.psd"},
        {"/shots/frame.rla", inDrive, "D:/frame.psd"},
#endif
    };
    for (const auto& row : table) EXPECT_EQ(OutputPathFor(row.input, row.options), row.output) << row.input;
}

}  // namespace
}  // namespace tessary
