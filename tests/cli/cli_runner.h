// Runs the built morsk-cli as a user would, in a directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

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

}  // namespace morsk::test
