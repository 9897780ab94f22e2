#include "cli_options.h"

#include "ascii.h"
#include "folder_separators.h"
#include "long_options.h"

#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>

#include <algorithm>
#include <thread>

namespace tessary {

const char* const kUsageText =
    "Usage: tessary-convert [OPTION]... INPUT...\n"
    "Splits each RLA or RPF render, or OpenEXR image with Cryptomatte, into a\n"
    "layered PSD with one layer per object ID.\n"
    "\n"
    "  -o, --output=FILE          write the PSD to FILE (one input only); - is\n"
    "                             standard output\n"
    "  -d, --output-dir=DIR       write the PSDs into folder DIR, which is made\n"
    "                             when missing and its parent folder exists\n"
    "  -n, --no-clobber           skip an input whose output exists, and say so\n"
    "  -b, --force-background     make the layer of object 0 an opaque copy of the\n"
    "                             picture\n"
    "      --compact              smaller file: layers cropped to their objects,\n"
    "                             runs packed, the picture itself as the merged\n"
    "                             image\n"
    "      --depth=BITS           bits per channel of the PSD: 8 (the default) or\n"
    "                             16, which keeps 10, 16-bit and float colour whole\n"
    "      --premultiplied        keep the colour as the file stores it,\n"
    "                             premultiplied by the matte; by default layers\n"
    "                             hold straight colour (divided by it)\n"
    "      --edges=HOW            split (the default where 3ds Max stored coverage\n"
    "                             and the colour behind): an edge pixel goes to\n"
    "                             both layers, the front object's own colour and\n"
    "                             the one behind, so hiding a layer leaves no\n"
    "                             crack; whole: each pixel to its own object's layer\n"
    "      --no-depth-channel     leave out the \"Depth\" channel made from 3ds Max's\n"
    "                             Z (black near, white far, for Lens Blur)\n"
    "      --group=BY             none (the default), or material: layers in\n"
    "                             groups by 3ds Max's material effects ID\n"
    "      --order=ORDER          how the layers stack: id (the default: by ID, or\n"
    "                             a Cryptomatte's by coverage) or depth (the\n"
    "                             nearest on top, by each layer's median depth;\n"
    "                             needs 3ds Max's Z or an OpenEXR depth channel)\n"
    "      --cryptomatte=NAME     of an OpenEXR file, the Cryptomatte whose IDs\n"
    "                             become layers (by default the first whose name\n"
    "                             holds \"object\")\n"
    "      --beauty=LAYER         of an OpenEXR file, the layer whose colour the\n"
    "                             layers take (by default the Cryptomatte's own\n"
    "                             render: ViewLayer.Combined for\n"
    "                             ViewLayer.CryptoObject, else R, G, B)\n"
    "      --view=NAME            of a multi-view (stereo) OpenEXR file, the view\n"
    "                             to convert (by default the first)\n"
    "      --linear               keep an OpenEXR file's colour linear (by default\n"
    "                             it becomes sRGB); the PSD then carries a linear\n"
    "                             sRGB profile\n"
    "  -j, --jobs=N               convert N files at once (0, the default: one per\n"
    "                             core); what they print comes in input order\n"
    "      --id-channel=CHANNEL   where the object IDs come from: object, node or\n"
    "                             material (3ds Max's O, I, E channels), or aux:N\n"
    "                             (the Nth aux channel); by default object, or\n"
    "                             node where named nodes give more layers\n"
    "      --list                 decode only; print the layout, the size and each\n"
    "                             object ID's pixel count\n"
    "      --format=FORMAT        what a conversion writes: psd, or psb (the large\n"
    "                             document format, which Tessary writes on its own\n"
    "                             past 30,000 pixels or 2 GB, and for -o NAME.psb);\n"
    "                             with --list, how it prints: text (the default),\n"
    "                             json (one object a line) or tsv\n"
    "  -q, --quiet                no progress display, no line per converted file\n"
    "                             and no summary line at the end\n"
    "  -h, --help                 show this text\n"
    "      --version              show the version\n"
    "\n"
    "Each PSD is written next to its input with the extension replaced by .psd.\n"
    "An INPUT of - reads standard input (then -o is needed). An existing output is\n"
    "replaced only once the new file is complete; a FIFO or device is written\n"
    "straight through. A long option may be shortened to any prefix that names\n"
    "only it (--comp); an option given twice takes its last value. A batch of\n"
    "several inputs ends with a line such as \"12 converted, 1 skipped, 2 failed\".\n"
    "\n"
    "Exit status: 0 no input failed, 1 some failed, 2 usage error.\n";

namespace {

unsigned ParseJobs(const std::string& text) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("--jobs takes a number from 0 to 9999, not '" + text + "'");
    const int jobs = std::stoi(text);
    return jobs == 0 ? std::max(1U, std::thread::hardware_concurrency()) : static_cast<unsigned>(jobs);
}

IdChannelRequest ParseIdChannel(const std::string& text) {
    using Kind = IdChannelRequest::Kind;
    if (text.empty()) return {};
    if (text == "object") return {Kind::Object};
    if (text == "node") return {Kind::Node};
    if (text == "material") return {Kind::Material};
    const std::string digits = text.starts_with("aux:") ? text.substr(4) : "";
    if (!digits.empty() && digits.size() <= 1 && digits.find_first_not_of("12345678") == std::string::npos)
        return {Kind::Aux, std::stoi(digits)};
    throw UsageError("--id-channel takes object, node, material or aux:N (N from 1 to 8), not '" + text + "'");
}

ListFormat ParseFormat(const std::string& text) {
    if (text == "text") return ListFormat::Text;
    if (text == "json") return ListFormat::Json;
    if (text == "tsv") return ListFormat::Tsv;
    throw UsageError("--format takes text, json or tsv with --list, not '" + text + "'");
}

// Of a conversion: psd or psb; an output named .psb asks for the large document format too.
std::optional<DocumentFormat> ParseDocumentFormat(const std::string& text, bool given, const std::string& output) {
    if (!given) return AsciiLower(output).ends_with(".psb") ? std::optional(DocumentFormat::Psb) : std::nullopt;
    if (text == "psd") return DocumentFormat::Psd;
    if (text == "psb") return DocumentFormat::Psb;
    throw UsageError("--format takes psd or psb for a conversion, not '" + text + "'");
}

std::vector<OptionName> OptionNamesOf(const CLI::App& app) {
    std::vector<OptionName> names;
    for (const CLI::Option* option : app.get_options()) {
        const char letter = option->get_snames().empty() ? 0 : option->get_snames().front().front();
        for (const std::string& name : option->get_lnames()) names.push_back({name, letter, option->get_items_expected_min() > 0});
    }
    return names;
}

// "/?" asks a Windows program for its help; any other argument that begins with "/" is a path.
std::vector<std::string> WithWindowsHelp(std::vector<std::string> arguments) {
#ifdef _WIN32
    for (std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument == "/?") argument = "--help";
    }
#endif
    return arguments;
}

// What a usage error says beyond CLI11's own words.
[[noreturn]] void Refuse(const std::string& why) { throw UsageError(why); }

void CheckCombinations(const CliOptions& options, const CLI::App& app) {
    if (options.Inputs.empty()) Refuse("no input file given");
    if (options.List) {
        for (const char* name : {"--output", "--output-dir", "--no-clobber", "--force-background", "--compact", "--unpremultiply", "--premultiplied",
                                 "--depth", "--edges", "--no-depth-channel", "--linear",
                                 "--group"})
            if (app.count(name) > 0) Refuse(std::string("--list writes no file, so ") + name + " does nothing with it");
    }
    if (app.count("--premultiplied") > 0 && app.count("--unpremultiply") > 0)
        Refuse("--premultiplied and --unpremultiply contradict each other");
    if (options.Premultiplied && app.count("--edges") > 0 && options.SplitEdges)
        Refuse("--premultiplied keeps edge pixels whole, so --edges=split cannot be used with it");
    if (!options.Output.empty() && options.Inputs.size() > 1) Refuse("--output names one output, but there are several inputs");
    if (!options.Output.empty() && !options.OutputDir.empty()) Refuse("--output and --output-dir cannot be used together");
    const auto dashes = std::count(options.Inputs.begin(), options.Inputs.end(), "-");
    if (dashes > 1) Refuse("standard input (-) can be read only once");
    if (dashes == 1 && !options.List && options.Output.empty())
        Refuse("standard input (-) has no name to derive an output from: name it with --output");
}

}  // namespace

CliOptions ParseArguments(const std::vector<std::string>& arguments) {
    CliOptions options;
    CLI::App app;
    app.set_help_flag();  // --help prints kUsageText, which lists every option
    // As getopt-based tools: an option given again overrides, so a script may append to a command.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string jobs = "0";
    std::string format = "text";
    std::string idChannel;
    app.add_option("-o,--output", options.Output);
    app.add_option("-d,--output-dir", options.OutputDir);
    app.add_flag("-n,--no-clobber", options.NoClobber);
    app.add_option("-j,--jobs", jobs);
    app.add_flag("-b,--force-background", options.ForceBackground);
    app.add_flag("--compact", options.Compact);
    app.add_flag("--premultiplied", options.Premultiplied);
    app.add_flag("--unpremultiply");  // straight colour is the default; kept for scripts that ask for it
    app.add_flag("--no-depth-channel", options.NoDepthChannel);
    std::string group = "none";
    app.add_option("--group", group);
    std::string edges = "split";
    app.add_option("--edges", edges);
    std::string depth = "8";
    app.add_option("--depth", depth);
    std::string order = "id";
    app.add_option("--order", order);
    app.add_option("--cryptomatte", options.Cryptomatte);
    app.add_option("--beauty", options.Beauty);
    app.add_option("--view", options.View);
    app.add_flag("--linear", options.Linear);
    app.add_flag("--list", options.List);
    app.add_option("--format", format);
    app.add_option("--id-channel", idChannel);
    app.add_flag("-q,--quiet", options.Quiet);
    app.add_flag("-h,--help", options.Help);
    app.add_flag("--version", options.Version);
    app.add_option("INPUT", options.Inputs);
    // Options begin with dashes on every system: on Windows "/renders/shot.rla" is a path.
    app.allow_windows_style_options(false);
    try {
        std::vector<std::string> spelled = SpellOutLongOptions(WithWindowsHelp(arguments), OptionNamesOf(app));
        std::vector<std::string> reversed(spelled.rbegin(), spelled.rend());  // CLI11 takes them last first
        app.parse(reversed);
    } catch (const CLI::ExtrasError& error) {
        // CLI11 names the arguments after a colon; say it as GNU tools do.
        const std::string what = error.what();
        const std::string first = what.substr(what.find(": ") + 2);
        Refuse("unrecognized option '" + first.substr(0, first.find(' ')) + "'");
    } catch (const CLI::ParseError& error) {
        Refuse(error.what());
    }
    // An empty name would otherwise quietly mean "beside the input" or "here".
    if (app.count("--output") > 0 && options.Output.empty()) Refuse("--output takes a file name, not an empty one");
    if (app.count("--output-dir") > 0 && options.OutputDir.empty()) Refuse("--output-dir takes a folder name, not an empty one");
    for (const auto& [name, value] : {std::pair{"--cryptomatte", &options.Cryptomatte}, {"--beauty", &options.Beauty}, {"--view", &options.View}})
        if (app.count(name) > 0 && value->empty()) Refuse(std::string(name) + " takes a name, not an empty one");
    options.Jobs = ParseJobs(jobs);
    if (options.List)
        options.Format = ParseFormat(format);
    else
        options.Document = ParseDocumentFormat(format, app.count("--format") > 0, options.Output);
    options.IdChannel = ParseIdChannel(idChannel);
    if (depth != "8" && depth != "16") Refuse("--depth takes 8 or 16, not '" + depth + "'");
    options.Depth = std::stoi(depth);
    if (edges != "split" && edges != "whole") Refuse("--edges takes split or whole, not '" + edges + "'");
    options.SplitEdges = edges == "split";
    if (group != "none" && group != "material") Refuse("--group takes none or material, not '" + group + "'");
    if (order != "id" && order != "depth") Refuse("--order takes id or depth, not '" + order + "'");
    options.Order = order == "depth" ? LayerOrder::Depth : LayerOrder::Id;
    options.GroupByMaterial = group == "material";
    for (const char* name : {"--force-background", "--id-channel", "--edges", "--group", "--premultiplied", "--no-depth-channel"})
        if (app.count(name) > 0) options.RlaOnlyGiven.push_back(name);
    for (const char* name : {"--cryptomatte", "--beauty", "--view", "--linear"})
        if (app.count(name) > 0) options.ExrOnlyGiven.push_back(name);
    if (options.Help || options.Version) return options;
    CheckCombinations(options, app);
    return options;
}

std::string OutputPathFor(const std::string& input, const CliOptions& options) {
    if (!options.Output.empty()) return options.Output;
    // The large document format's name where the user asks for it; otherwise the writer renames
    // the output when the image turns out to need it.
    const std::string name = NameWithExtension(input, options.Document == DocumentFormat::Psb ? ".psb" : ".psd");
    if (!options.OutputDir.empty()) {
        const std::string& dir = options.OutputDir;
        return kFolderSeparators.find(dir.back()) != std::string_view::npos ? dir + name : dir + kFolderSeparator + name;
    }
    return FolderPartOf(input) + name;
}

std::string OutputFormatName(const ConversionState& state) {
    return std::max(state.Width(), state.Height()) > kMaxPsdSide ? "psb" : "psd";
}

}  // namespace tessary
