// Runs the built morsk-cli as a user would, in a directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace morsk::test {

struct Result {
    int status;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(dir.File("Device.csv"), ReadFile(MORSK_DEVICE_LIST)); }

    // The command line that Run uses, for running several at once. The
    // program's real bus is an empty emulated one (umockdev-run), so a
    // programmer plugged into this machine is never reached; its preload
    // library goes before the sanitizer runtime.
    // A call that finds no files in its folder works in the user's folder:
    // here a HOME of the test's own, seeded from the source tree's list.
    std::string Command(const std::string& args, const std::string& tag = "cli") const
    {
        return "cd '" + workDir() + "' && unset MORSK_HOME MORSK_DATA_DIR && HOME='" + dir.File("home") + "' " +
               (dataDir.empty() ? "" : "MORSK_DATA_DIR='" + dataDir + "' ") + "MORSK_LOCK_DIR='" + dir.path().string() +
               "' ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" umockdev-run -- '" MORSK_CLI "' " + args +
               " > '" + dir.File(tag + ".out") + "' 2> '" + dir.File(tag + ".err") + "' < /dev/null";
    }

    // Where the calls run: the test's folder unless a test chose another.
    std::string workDir() const { return cwd.empty() ? dir.path().string() : cwd; }
    std::string cwd;
    // $MORSK_DATA_DIR; none when empty.
    std::string dataDir = std::filesystem::path(MORSK_DEVICE_LIST).parent_path().string();

    Result Run(const std::string& args)
    {
        const int raw = std::system(Command(args).c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir.File("cli.out")), ReadFile(dir.File("cli.err"))};
    }

    test::TempDir dir;
};

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The comma-separated fields of a log line without quoted fields.
inline std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        out.push_back(f);
    return out;
}

// Waits until `file` holds `text` `count` times (at most 30 s).
inline bool WaitFor(const std::string& file, const std::string& text, size_t count = 1)
{
    for (int i = 0; i < 3000; ++i) {
        const std::string content = ReadFile(file);
        size_t found = 0;
        for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1))
            ++found;
        if (found >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace morsk::test
