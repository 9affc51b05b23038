/*
 * Decides where setup.ini and Device.csv are read from. DataFolderEnvOfProcess gathers the
 * environment and falls back to build-time folders when $MORSK_DATA_DIR is unset. FindDataFolder
 * picks the working folder or a per-user folder, seeding the user folder with a copy of the
 * shipped list. DataFolderLines turns the result into status lines. Filesystem errors go into
 * error codes instead of being thrown, so a failed create or copy only shows later as a missing
 * file.
 */
#include "data_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "text_util.h"

namespace morsk {

namespace fs = std::filesystem;

namespace {

// An unset variable reads as empty, and the callers treat empty as absent.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An error such as a missing path counts as not a file, and nothing is thrown.
bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

DataFolderEnv DataFolderEnvOfProcess()
{
    DataFolderEnv env{Env("MORSK_HOME"), Env("HOME"), Env("MORSK_DATA_DIR"), ""};
    // The compiled-in folders are used only without $MORSK_DATA_DIR, so a set variable gets no
    // source-tree fallback.
    if (env.shippedDir.empty()) {
        env.shippedDir = MORSK_SHIPPED_DIR;
        env.fallbackShippedDir = MORSK_SOURCE_DATA_DIR;
    }
    return env;
}

DataFolder FindDataFolder(const std::string& workDir, const DataFolderEnv& env, bool userFolder)
{
    DataFolder out;
    const SettingsPaths here = BuildPaths(workDir);
    fs::path shipped = fs::path(env.shippedDir) / "Device.csv";
    if (!IsFile(shipped) && !env.fallbackShippedDir.empty() &&
        IsFile(fs::path(env.fallbackShippedDir) / "Device.csv"))
        shipped = fs::path(env.fallbackShippedDir) / "Device.csv";
    // The working folder is used when it already holds either file; a true userFolder skips this
    // test.
    if (!userFolder && (IsFile(here.deviceList) || IsFile(here.settingsFile))) {
        out.paths = here;
    } else if (env.morskHome.empty() && env.home.empty()) {
        // No user to keep anything for: the working folder's setup.ini.
        out.paths = here;
    } else {
        std::error_code ec;
        // Absolute: the window moves into it.
        const fs::path dir =
            fs::absolute(env.morskHome.empty() ? fs::path(env.home) / ".morsk" : fs::path(env.morskHome), ec);
        const fs::path list = dir / "Device.csv";
        // An empty folder would only hide what is missing.
        if (IsFile(shipped) || fs::exists(dir, ec))
            fs::create_directories(dir, ec);
        // The copy runs only while the user's list is absent, so it never replaces an existing
        // one.
        if (!IsFile(list) && IsFile(shipped))
            fs::copy_file(shipped, list, ec);
        out.paths = BuildPaths(dir.string());
        out.userFolder = dir.string();
    }
    // Reading the shipped list beats having none at all.
    if (!IsFile(out.paths.deviceList) && IsFile(shipped)) {
        out.paths.deviceList = shipped.string();
        out.shippedList = true;
    }
    if (!IsFile(out.paths.deviceList)) {
        std::error_code ec;
        // Absolute, normalised and without repeats: when the working folder was chosen, its list
        // and out.paths.deviceList name the same file and appear once.
        for (const fs::path& p : {fs::path(here.deviceList), fs::path(out.paths.deviceList),
                                  fs::path(env.shippedDir) / "Device.csv",
                                  env.fallbackShippedDir.empty() ? fs::path()
                                                                 : fs::path(env.fallbackShippedDir) / "Device.csv"}) {
            // An empty path stands for no fallback folder and is skipped.
            const std::string name = p.empty() ? "" : fs::absolute(p, ec).lexically_normal().string();
            if (!name.empty() && std::find(out.searched.begin(), out.searched.end(), name) == out.searched.end())
                out.searched.push_back(name);
        }
    }
    return out;
}

std::vector<std::string> DataFolderLines(const DataFolder& folder)
{
    std::vector<std::string> lines;
    if (!folder.userFolder.empty())
        lines.push_back(Format(kDataFolderLine, folder.userFolder.c_str()));
    if (folder.shippedList)
        lines.push_back(Format(kShippedListLine, folder.paths.deviceList.c_str()));
    if (!folder.searched.empty()) {
        std::string where;
        for (const std::string& path : folder.searched)
            where += (where.empty() ? "" : ", ") + path;
        lines.push_back(Format(kNoDeviceListLine, where.c_str()));
    }
    return lines;
}

}  // namespace morsk
