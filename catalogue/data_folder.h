// Where both programs keep setup.ini and find Device.csv: the working
// folder when it holds them, otherwise the user's own folder, seeded once
// with the shipped device list.
#pragma once

#include <string>
#include <vector>

#include "settings.h"

namespace morsk {

// What the choice depends on besides the working folder; read from the
// process by DataFolderEnvOfProcess, built by hand in tests.
struct DataFolderEnv {
    std::string morskHome;  // $MORSK_HOME
    std::string home;       // $HOME
    // The folder of the shipped Device.csv: $MORSK_DATA_DIR, else the
    // install prefix's share/morsk.
    std::string shippedDir;
    // Looked in when shippedDir has no Device.csv: the source tree's data
    // folder, for a binary run from its build tree (none with
    // $MORSK_DATA_DIR).
    std::string fallbackShippedDir;
};
DataFolderEnv DataFolderEnvOfProcess();

struct DataFolder {
    SettingsPaths paths;
    // The user's folder when it is used; empty for the working folder.
    std::string userFolder;
    // Set when the device list read is the shipped one.
    bool shippedList = false;
    // When no device list was found: every Device.csv looked for, in order.
    std::vector<std::string> searched;
};

// The working folder when it has Device.csv or setup.ini (unless
// `userFolder` asks for the user's folder outright); otherwise $MORSK_HOME
// or ~/.morsk, made on first use, with the shipped Device.csv copied in
// when it has none (never over the user's). Where no list can be had
// there, the shipped one is read directly. Without any list to seed it
// with, a missing user folder is not made.
DataFolder FindDataFolder(const std::string& workDir, const DataFolderEnv& env, bool userFolder = false);

inline constexpr char kDataFolderLine[] = "数据文件夹: %s";
inline constexpr char kShippedListLine[] = "器件列表: %s";
inline constexpr char kNoDeviceListLine[] = "找不到器件列表，已查找: %s";

// The lines that say where the data comes from when it is not the working
// folder, or where a missing list was looked for; none otherwise.
std::vector<std::string> DataFolderLines(const DataFolder& folder);

}  // namespace morsk
