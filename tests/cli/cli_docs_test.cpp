// --help, the manual pages and the bash completion are made from the
// option and command tables; here they are read back as a user meets them
// and held against the tables and the parser.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cli_docs.h"
#include "cli_runner.h"
#include "command_line.h"
#include "programmer_options.h"

namespace morsk {
namespace {

using test::Cli;
using test::Lines;
using test::ReadFile;
using test::WriteFile;

using Names = std::set<std::string>;

std::string FirstWord(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word;
}

// The names the --help rows of a section start with.
Names HelpNames(const std::string& help, const std::string& section)
{
    Names names;
    bool in = false;
    for (const std::string& line : Lines(help)) {
        if (!line.empty() && line[0] != ' ')
            in = line.rfind(section, 0) == 0;
        else if (in && line.size() > 2 && line[2] != ' ')
            names.insert(FirstWord(line));
    }
    return names;
}

// The tags of the .TP items of a manual page's section, roff escapes
// undone.
Names ManNames(const std::string& page, const std::string& section)
{
    Names names;
    bool in = false, tag = false;
    for (const std::string& line : Lines(page)) {
        if (line.rfind(".SH ", 0) == 0) {
            in = line == ".SH " + section;
        } else if (in && line == ".TP") {
            tag = true;
        } else if (tag) {
            std::string word = FirstWord(line.substr(line.find(' ') + 1));
            for (size_t i; (i = word.find("\\-")) != std::string::npos;)
                word.erase(i, 1);
            names.insert(word);
            tag = false;
        }
    }
    return names;
}

class CliDocs : public Cli {
protected:
    // What the completion offers for the words typed, the last one being
    // completed, run in the test's folder with the built morsk-cli first
    // on the PATH (on an empty emulated bus, as every run of the tests).
    Names Complete(const std::string& words)
    {
        const std::string cliDir = dir.File("bin");
        if (!std::filesystem::exists(cliDir + "/morsk-cli")) {
            std::filesystem::create_directory(cliDir);
            WriteFile(cliDir + "/morsk-cli", "#!/bin/sh\nASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" "
                                             "exec umockdev-run -- '" MORSK_CLI "' \"$@\"\n");
            std::filesystem::permissions(cliDir + "/morsk-cli", std::filesystem::perms::owner_all);
        }
        const std::string script =
            "cd '" + dir.path().string() + "' && HOME='" + dir.File("home") + "' PATH='" + cliDir +
            ":'\"$PATH\" ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" bash -c 'source \"$0\"; "
            "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _morsk_cli; printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" MORSK_DOCS_DIR
            "/completion' morsk-cli " + words + " > '" + dir.File("completion.out") + "'";
        EXPECT_EQ(std::system(script.c_str()), 0) << words;
        Names out;
        for (const std::string& line : Lines(ReadFile(dir.File("completion.out"))))
            if (!line.empty())
                out.insert(line);
        return out;
    }
};

TEST_F(CliDocs, HelpManualPagesAndCompletionNameEveryOptionAndCommand)
{
    Names options, commands;
    for (const OptionSpec& o : cli::CliOptionSpecs())
        options.insert(o.name);
    for (const cli::CommandSpec& c : cli::CommandSpecs())
        commands.insert(c.name);
    // The ones the issue found missing are there.
    for (const char* name : {"--lang", "--log", "--serial-next", "--no-serial", "--sim-socket", "--port", "--chip"})
        EXPECT_TRUE(options.count(name)) << name;
    EXPECT_TRUE(commands.count("watch"));

    const std::string help = Run("--help").out;
    EXPECT_EQ(HelpNames(help, "Options:"), options);
    EXPECT_EQ(HelpNames(help, "Commands"), commands);

    const std::string page = ReadFile(MORSK_DOCS_DIR "/morsk-cli.1");
    EXPECT_EQ(page, cli::CliManPage());  // the build's page is today's
    EXPECT_EQ(ManNames(page, "OPTIONS"), options);
    EXPECT_EQ(ManNames(page, "COMMANDS"), commands);
    // Both say that setup.ini is written, as the serial number counter moves on there.
    for (const std::string& text : {help, page}) {
        EXPECT_EQ(text.find("never writ"), std::string::npos) << text;
        EXPECT_NE(text.find("[SERIAL]"), std::string::npos) << text;
    }

    Names windowOptions = {"FILE"};
    for (const auto* table : {&ProgrammerOptionSpecs(), &WindowOptionSpecs()})
        for (const OptionSpec& o : *table)
            windowOptions.insert(o.name);
    EXPECT_EQ(ManNames(ReadFile(MORSK_DOCS_DIR "/morsk.1"), "OPTIONS"), windowOptions);

    EXPECT_EQ(ReadFile(MORSK_DOCS_DIR "/completion"), cli::BashCompletion());
    EXPECT_EQ(Complete("-"), options);
    EXPECT_EQ(Complete("''"), commands);
    EXPECT_EQ(Complete("--simulate ''"), commands);

    // Groff finds nothing to warn about in either page.
    for (const char* name : {"morsk-cli.1", "morsk.1"}) {
        const std::string check = std::string("groff -man -Tutf8 -ww -z '" MORSK_DOCS_DIR "/") + name + "' > '" +
                                  dir.File("groff.out") + "' 2>&1";
        EXPECT_EQ(std::system(check.c_str()), 0);
        EXPECT_EQ(ReadFile(dir.File("groff.out")), "") << name;
    }
}

// Every option the tables name is one the parser takes, and what follows
// an option with a value is completed as that value, never as a command.
TEST_F(CliDocs, EveryOptionIsParsedAndItsValueCompletedAsAValue)
{
    WriteFile(dir.File("fw.hex"), ":00000001FF\n");
    for (const OptionSpec& o : cli::CliOptionSpecs()) {
        std::vector<std::string> args = {o.name};
        if (o.value)
            args.push_back(std::string(o.name) == "--lang" ? "en" : "1");
        args.push_back("profile");
        cli::Options options;
        std::string out, err;
        cli::ParseCommandLine(args, options, out, err);
        EXPECT_EQ(err.find("unknown"), std::string::npos) << o.name << ": " << err;
        if (!o.value)
            continue;
        const Names offered = Complete(std::string(o.name) + " ''");
        for (const char* command : {"programmers", "erase", "watch"})
            EXPECT_FALSE(offered.count(command)) << o.name << " offers " << command;
        if (o.completion == ValueCompletion::File) {
            EXPECT_TRUE(offered.count("fw.hex")) << o.name;
        }
    }
    EXPECT_EQ(Complete("--lang ''"), (Names{"zh", "en"}));
    const Names chips = Complete("--chip ATMEL/ATMEGA32");
    EXPECT_TRUE(chips.count("ATMEL/ATMEGA32") && chips.count("ATMEL/ATMEGA328P"));
    for (const std::string& chip : chips)
        EXPECT_EQ(chip.rfind("ATMEL/ATMEGA32", 0), 0u) << chip;
    EXPECT_EQ(Complete("--chip au"), (Names{"auto"}));
    EXPECT_EQ(Complete("--sim-chip NRF24LU1P-F"), (Names{"NRF24LU1P-F16", "NRF24LU1P-F32"}));
    EXPECT_EQ(Complete("--simulate --sim-programmers 2 --port ''"), (Names{"all", "1-1", "1-2"}));
    EXPECT_EQ(Complete("save fw"), (Names{"fw.hex"}));
    // The device list of the call, when it names one.
    WriteFile(dir.File("mine.csv"), ":ACME;Y\nWIDGET1;MCU;DIP8;1024;0;32;0;1;2;3;0;0;0;Y\n");
    EXPECT_EQ(Complete("--device-list mine.csv --chip ''"), (Names{"ACME/WIDGET1", "auto"}));
}

// --skip-blank and --whole-flash add to setup.ini's keys for one call.
TEST(CliWriteOptions, FlagsOverTheSettingsKeys)
{
    struct Case {
        std::vector<std::string> args;
        const char* ini;
        bool skipBlank, wholeFlash;
    } cases[] = {
        {{"program"}, "", false, false},
        {{"--whole-flash", "program"}, "", false, true},
        {{"--skip-blank", "program"}, "", true, false},
        {{"--skip-blank", "--whole-flash", "program"}, "", true, true},
        {{"program"}, "WholeFlash=1\nSkipBlank=1\n", true, true},
        {{"--whole-flash", "program"}, "WholeFlash=0\n", false, true},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir.File("setup.ini"), std::string("[SETUP]\n") + c.ini);
        Settings settings;
        ReadSettings(dir.File("setup.ini"), settings);
        cli::Options options;
        std::string out, err;
        EXPECT_EQ(cli::ParseCommandLine(c.args, options, out, err), -1) << err;
        cli::ApplyWriteOptions(options, settings);
        EXPECT_EQ(settings.skipBlank, c.skipBlank) << c.args.front() << " " << c.ini;
        EXPECT_EQ(settings.wholeFlash, c.wholeFlash) << c.args.front() << " " << c.ini;
    }
}

}  // namespace
}  // namespace morsk
