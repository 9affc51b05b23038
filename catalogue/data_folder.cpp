#include "data_folder.h"

#include <cstdlib>
#include <filesystem>

#include "text_util.h"

namespace morsk {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

DataFolderEnv DataFolderEnvOfProcess()
{
    DataFolderEnv env{Env("MORSK_HOME"), Env("HOME"), Env("MORSK_DATA_DIR")};
    if (env.shippedDir.empty())
        env.shippedDir = MORSK_SHIPPED_DIR;
    return env;
}

DataFolder FindDataFolder(const std::string& workDir, const DataFolderEnv& env, bool userFolder)
{
    DataFolder out;
    const SettingsPaths here = BuildPaths(workDir);
    const fs::path shipped = fs::path(env.shippedDir) / "Device.csv";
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
        fs::create_directories(dir, ec);
        const fs::path list = dir / "Device.csv";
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
    return out;
}

std::vector<std::string> DataFolderLines(const DataFolder& folder)
{
    std::vector<std::string> lines;
    if (!folder.userFolder.empty())
        lines.push_back(Format(kDataFolderLine, folder.userFolder.c_str()));
    if (folder.shippedList)
        lines.push_back(Format(kShippedListLine, folder.paths.deviceList.c_str()));
    return lines;
}

}  // namespace morsk
