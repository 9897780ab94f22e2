/*
 * Takes the program from its command line to the event loop, with RunTessary setting the order.
 * Requests that need no window are answered before the application object exists, and unknown
 * options are refused only after it has removed its own. Then the form is created and a named file
 * is queued for it.
 */
#include "start_up.h"

#include "form1.h"
#include "temporary_files.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace tessary {

void InitializeTessary(widgets::TApplication& application) {
    application.Initialize();
    RemoveTemporaryFilesOnSignals(CleanUpSignals::Window);
    application.SetTitle("Tessary V1.0 (alpha)");
    UseTessaryLook();
}

namespace {

constexpr const char* kHelp =
    "Usage: tessary [FILE]\n"
    "Opens the window that splits an RLA or RPF render, or an OpenEXR image with\n"
    "Cryptomatte, into a layered PSD with one layer per object ID, and loads FILE\n"
    "at once when given.\n"
    "\n"
    "  -h, --help                show this text\n"
    "      --version             show the version\n"
    "  -regserver, -unregserver  end at once with status 0\n"
    "\n"
    "The window needs a display; tessary-convert converts files without one.\n"
    "\n"
    "Exit status: 0 when the window is closed, 1 when it cannot open, 2 for a usage\n"
    "error.\n";

// The arguments before "--", where options may stand.
std::vector<std::string_view> Options(int argc, char** argv) {
    std::vector<std::string_view> options;
    // A lone "-" is not an option, so "-x - -- -y" gives only "-x".
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
        if (argv[i][0] == '-' && argv[i][1] != '\0') options.emplace_back(argv[i]);
    return options;
}

}  // namespace

std::optional<int> AnswerWithoutWindow(int argc, char** argv) {
    // The first match wins, and other options are passed over here for RefuseUnknownOptions to
    // judge later.
    for (const std::string_view option : Options(argc, argv)) {
        if (option == "--help" || option == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (option == "--version") {
            std::fputs("tessary " TESSARY_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> RefuseUnknownOptions(int argc, char** argv) {
    const std::vector<std::string_view> options = Options(argc, argv);
    if (options.empty()) return std::nullopt;
    std::fprintf(stderr, "tessary: unrecognized option '%s'\nTry 'tessary --help' for more information.\n", std::string(options.front()).c_str());
    return 2;
}

void LoadFileNamedAtStartUp(widgets::TApplication& application, TForm1& form, int argc, char** argv) {
    // For "tessary -- -a.rla" this shift leaves argc 2 and argv[1] "-a.rla".
    if (argc == 3 && std::string_view(argv[1]) == "--") --argc, ++argv;
    if (argc != 2) return;
    const std::string given = argv[1];
    std::error_code error;
    // Going through u8string makes the path read the bytes as UTF-8, not in the system's code
    // page.
    const std::filesystem::path full =
        std::filesystem::absolute(std::filesystem::path(std::u8string(given.begin(), given.end())), error).lexically_normal();
    // If no absolute path can be formed, the name is used as given.
    const std::u8string name = error ? std::u8string(given.begin(), given.end()) : full.u8string();
    // The closure owns its copy of the name, but holds the form by reference, so the form must
    // outlive the queued call.
    application.Queue([&form, fileName = std::string(name.begin(), name.end())] { form.LoadFile(fileName); });
}

int RunTessary(int argc, char** argv) {
    if (widgets::AsksForServerRegistration(argc, argv)) return 0;
    if (const std::optional<int> status = AnswerWithoutWindow(argc, argv)) return *status;
    ExpectWindowSystem();
    widgets::TApplication application(argc, argv);  // takes the window system's own options out
    WindowSystemStarted();
    if (const std::optional<int> status = RefuseUnknownOptions(argc, argv)) return *status;
    InitializeTessary(application);
    // This must come before the next line, which dereferences Form1.
    application.CreateForm(Form1);
    LoadFileNamedAtStartUp(application, *Form1, argc, argv);
    return application.Run();
}

}  // namespace tessary
