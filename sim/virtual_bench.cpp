/*
 * Builds the virtual programmer behind a run from a VirtualSetup and serves it as a
 * VirtualBackend. Start fills every socket with the named or selected chip, loads existing state
 * files and installs a socket-file callback that makes chips on demand. MakeVirtualProgrammer
 * returns null, with the error, when Start fails. Afterwards, SelectedChipChanged swaps the single
 * socket's chip as the selection moves and shelves the old chip, and Save writes the state files
 * back.
 */
#include "virtual_bench.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "chip_profile.h"
#include "device_list.h"

namespace morsk {
namespace {

// Looks the name up across all manufacturers in the device list. It is false if the list cannot be
// read, the name is missing or the profile fails to load.
bool LoadProfile(const std::string& deviceList, const std::string& name, ChipProfile& profile)
{
    std::vector<ManufacturerEntry> list;
    int m = 0, d = 0;
    return ReadDeviceNames(deviceList, list) && FindDevice(list, "", name, m, d) &&
           LoadChipProfile(profile, deviceList, m, d, DefaultUi());
}

class VirtualBench final : public VirtualBackend {
public:
    bool Start(const VirtualSetup& setup, std::string& error)
    {
        sim_.realtime = setup.realtime;
        sim_.firmware = setup.usbaspFirmware ? Firmware::Usbasp : Firmware::Own;
        chipMaxSckHz_ = setup.chipMaxSckHz;
        // Fewer than one programmer still gives one.
        const size_t count = static_cast<size_t>(std::max(setup.programmers, 1));
        sim_.programmers.assign(count, true);
        // The socket chip is the one the options name, or else the selected device; "none" leaves
        // every socket empty.
        const std::string socket = setup.chip.value_or(setup.selected.deviceName);
        if (socket != "none") {
            ChipProfile chip = setup.selected;
            // Only an explicitly named chip is looked up; otherwise the selected profile is used
            // as it stands.
            if (setup.chip && !LoadProfile(setup.deviceList, socket, chip)) {
                error = "no enabled device " + socket + " in " + setup.deviceList;
                return false;
            }
            for (size_t i = 0; i < count; ++i) {
                std::optional<VirtualChip>& inSocket = sim_.Socket(i);
                inSocket = VirtualChip::FromProfile(chip);
                inSocket->maxSckHz = chipMaxSckHz_;
                if (!setup.state)
                    continue;
                // With several programmers, each one gets its own state file: the given path plus
                // "." and its port path.
                const std::string file =
                    count == 1 ? *setup.state : *setup.state + "." + VirtualProgrammer::PortPath(i);
                stateFiles_.push_back(file);
                // A missing state file starts the chip blank; an existing one must load, or the
                // start fails.
                if (::access(file.c_str(), F_OK) == 0 && !inSocket->Load(file)) {
                    error = file + " does not hold a " + socket + " chip";
                    return false;
                }
            }
        }
        if (setup.socket) {
            sim_.socketFile = *setup.socket;
            const ChipProfile fallback = setup.selected;
            const std::string deviceList = setup.deviceList;
            const std::string defaultChip = socket;
            const uint32_t maxSckHz = chipMaxSckHz_;
            // The lambda captures copies, not references into setup. In the control text, "random"
            // fills flash and EEPROM with random bytes, and any other word names the chip, with
            // the last name winning; with no name it uses the socket chip chosen above. A name
            // other than the selected device's is looked up in the device list.
            sim_.makeChip = [fallback, deviceList, defaultChip, maxSckHz](const std::string& text) -> std::optional<VirtualChip> {
                std::istringstream words(text);
                std::string word, name = defaultChip;
                bool random = false;
                while (words >> word) {
                    if (word == "random")
                        random = true;
                    else
                        name = word;
                }
                ChipProfile profile = fallback;
                if (name != fallback.deviceName && !LoadProfile(deviceList, name, profile))
                    return std::nullopt;  // a chip the list lacks: nothing answers
                VirtualChip chip = VirtualChip::FromProfile(profile);
                chip.maxSckHz = maxSckHz;
                if (random) {
                    std::random_device seed;
                    std::mt19937 bytes(seed());
                    for (uint8_t& b : chip.flash)
                        b = static_cast<uint8_t>(bytes());
                    for (uint8_t& b : chip.eeprom)
                        b = static_cast<uint8_t>(bytes());
                }
                return chip;
            };
        }
        // Anything that pins the socket's chip, or having more than one programmer, keeps the
        // socket from following the selection.
        socketFollowsSelection_ = !setup.chip && !setup.state && !setup.socket && count == 1;
        return true;
    }

    UsbBackend& bus() override { return sim_; }

    // A virtual programmer shares nothing with other processes but the
    // files it was given.
    std::vector<std::string> SharedFiles(const std::string& portPath) const override
    {
        std::vector<std::string> shared;
        for (size_t i = 0; i < sim_.programmers.size(); ++i) {
            if (VirtualProgrammer::PortPath(i) != portPath)
                continue;
            if (i < stateFiles_.size())
                shared.push_back(stateFiles_[i]);
            // The first programmer uses the socket file as given, and the others append their
            // number, so the second one's file for "s" is "s.2".
            if (!sim_.socketFile.empty())
                shared.push_back(i == 0 ? sim_.socketFile : sim_.socketFile + "." + std::to_string(i + 1));
        }
        return shared;
    }

    // Each chip keeps its contents for the run, so that a demonstration
    // works with every chip of the list.
    void SelectedChipChanged(const ChipProfile& selected) override
    {
        if (!socketFollowsSelection_)
            return;
        const std::string& name = selected.deviceName;
        if (sim_.chip && sim_.chip->name == name)
            return;
        // The outgoing chip is shelved under its name, replacing any earlier copy, so returning to
        // that name restores its contents.
        if (sim_.chip)
            shelf_.insert_or_assign(sim_.chip->name, *sim_.chip);
        const auto kept = shelf_.find(name);
        sim_.chip = kept != shelf_.end() ? kept->second : VirtualChip::FromProfile(selected);
        // The clock limit is set again whether the chip came from the shelf or was freshly made.
        sim_.chip->maxSckHz = chipMaxSckHz_;
    }

    // Only the chips this process used: other processes may own the rest.
    bool Save(std::string& error) override
    {
        for (size_t i = 0; i < stateFiles_.size(); ++i) {
            const std::optional<VirtualChip>& chip = sim_.Socket(i);
            // A single state file is saved even when unused. With several, a socket is saved only
            // when it holds a chip and Used reports it. The first failure stops the loop.
            if (chip && (stateFiles_.size() == 1 || sim_.Used(i)) && !chip->Save(stateFiles_[i])) {
                error = "cannot write " + stateFiles_[i];
                return false;
            }
        }
        return true;
    }

private:
    VirtualProgrammer sim_;
    std::vector<std::string> stateFiles_;  // per virtual programmer
    bool socketFollowsSelection_ = false;
    uint32_t chipMaxSckHz_ = 0;
    std::map<std::string, VirtualChip> shelf_;  // chips taken out of the socket
};

}  // namespace

std::unique_ptr<VirtualBackend> MakeVirtualProgrammer(const VirtualSetup& setup, std::string& error)
{
    auto bench = std::make_unique<VirtualBench>();
    if (!bench->Start(setup, error))
        return nullptr;
    return bench;
}

}  // namespace morsk
