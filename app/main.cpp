// morsk: the programmer's window. Finds its files as the command line does:
// ./Device.csv and ./setup.ini, or the user's folder.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data_folder.h"
#include "libusb_backend.h"
#include "main_window.h"
#include "qt_translations.h"
#include "programmer_options.h"
#include "virtual_bench.h"

using namespace morsk;

namespace {

std::string Usage()
{
    std::string text = "Usage: morsk [OPTIONS] [FILE]\n\n" +
                       HelpRow("FILE", "a program file (.bin, .hex, .eep) to load at start");
    for (const std::vector<OptionSpec>* table : {&ProgrammerOptionSpecs(), &WindowOptionSpecs()})
        for (const OptionSpec& option : *table)
            text += HelpRow(option);
    return text +
           "\n"
           "Data: ./Device.csv and ./setup.ini when the current folder has either, otherwise\n"
           "~/.morsk (or $MORSK_HOME), made on first use with the shipped device list.\n"
           "For scripts and machines without a display, use morsk-cli.\n";
}

struct Arguments {
    WindowOptions window;
    std::vector<std::string> files;
    bool home = false;
};

// -1 to go on, or an exit status.
int Parse(const std::vector<std::string>& args, Arguments& out)
{
    const auto usageError = [](const std::string& why) {
        std::fprintf(stderr, "morsk: %s\n%s", why.c_str(), Usage().c_str());
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string why;
        switch (ParseProgrammerOption(args, i, out.window.programmer, why)) {
        case OptionParse::Taken:
            continue;
        case OptionParse::Error:
            return usageError(why);
        case OptionParse::NotMine:
            break;
        }
        if (a == "--help") {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        } else if (a == "--version") {
            std::puts("morsk 1.0");
            return 0;
        } else if (a == "--home") {
            out.home = true;
        } else if (a == "--job") {
            if (i + 1 >= args.size())
                return usageError("--job needs a value");
            out.window.job = args[++i];
        } else if (a == "--operator") {
            out.window.operatorMode = true;
        } else if (a.rfind("--", 0) == 0) {
            return usageError("unknown option " + a);
        } else {
            out.files.push_back(a);
        }
    }
    if (const std::string why = CheckProgrammerOptions(out.window.programmer); !why.empty())
        return usageError(why);
    if (out.files.size() > 1)
        return usageError("one file at a time");
    if (out.window.operatorMode && !out.window.job)
        return usageError("--operator needs the job to run: --job FILE");
    if (out.window.job && !out.files.empty())
        return usageError("--job brings its own images; a program file is not loaded beside it");
    return -1;
}

bool HaveDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (const int status = Parse(std::vector<std::string>(argv + 1, argv + argc), args); status >= 0)
        return status;
    if (!HaveDisplay()) {
        std::fputs("morsk: the window needs a display (none is set in DISPLAY or WAYLAND_DISPLAY).\n"
                   "Use morsk-cli for the same operations without one, e.g. morsk-cli --help.\n",
                   stderr);
        return 1;
    }
    // A file named relative to where the user was stays findable.
    for (std::string& file : args.files)
        file = std::filesystem::absolute(file).string();
    if (args.window.job)
        args.window.job = std::filesystem::absolute(*args.window.job).string();
    // The desktop menu gives no useful working folder: --home works in the
    // user's, and the file dialogs start there.
    const DataFolder folder = FindDataFolder(".", DataFolderEnvOfProcess(), args.home);
    if (args.home && !folder.userFolder.empty()) {
        std::error_code ec;
        std::filesystem::current_path(folder.userFolder, ec);
        if (ec) {
            // Not made when there was no device list to seed it with.
            if (!folder.searched.empty())
                std::fprintf(stderr, "morsk: %s\n", DataFolderLines(folder).back().c_str());
            std::fprintf(stderr, "morsk: cannot work in %s: %s\n", folder.userFolder.c_str(), ec.message().c_str());
            return 2;
        }
    }
    args.window.paths = folder.paths;
    args.window.startLines = DataFolderLines(folder);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morsk"));
    QApplication::setDesktopFileName(QStringLiteral("morsk"));
    // The language is known before the first widget is made: the stored
    // choice, or on a first start the locale's. Qt's own dialogs and
    // buttons speak it too.
    const Language language = StartLanguage(folder.paths.settingsFile);
    SetLanguage(language);
    ApplyQtLanguage(qapp, language);

    auto station = std::make_unique<Station>();
    auto window = std::make_unique<MainWindow>(*station);
    args.window.programmer.realBackend = MakeLibusbBackend;
    args.window.programmer.virtualProgrammer = MakeVirtualProgrammer;
    std::string error;
    if (!window->Start(args.window, error)) {
        std::fprintf(stderr, "morsk: %s\n", error.c_str());
        return 2;
    }
    // A station meant for an operator does not open as the engineer's
    // when its job was refused (the box said why).
    if (args.window.operatorMode && !window->operatorMode()) {
        std::fprintf(stderr, "morsk: %s was not opened; operator mode needs it\n", args.window.job->c_str());
        return 1;
    }
    if (!args.files.empty())
        window->LoadFile(args.files.front());
    // Closing the window ends the program; nothing is saved at closing.
    QObject::connect(window.get(), &QDialog::finished, &qapp, &QApplication::quit);
    window->show();
    return qapp.exec();
}
