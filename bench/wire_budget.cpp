// Counts what erase + program + verify put on the wire for a program that
// fills only part of the chip (or all of it): the whole-flash write
// (WholeFlash=1), the old used-part write (WholeFlash=1 SkipBlank=1) and
// the default, which leaves out the pages of only 0xFF; and what that costs
// at the real programmer's speed, by bytes (3.9 KiB/s writing, 8.6 KiB/s
// reading) and by the virtual programmer's per-transfer model (2 ms a
// request plus its bytes). Each as the three buttons one after another,
// and as one auto run (erase, program, verify) with a 16-byte EEPROM image,
// where the default leaves out the EEPROM's blank pages after the erase.
// Run: build/.../bench/wire_budget
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_state.h"
#include "auto_sequence.h"
#include "chip_operations.h"
#include "programmer_link.h"
#include "virtual_programmer.h"

using namespace morsk;

namespace {

constexpr char kDeviceList[] = MORSK_DEVICE_LIST;

struct Budget {
    size_t transfers = 0;
    uint64_t bytesOut = 0;
    uint64_t bytesIn = 0;
    double realSeconds = 0;
};

enum class Mode { Whole, UsedPart, Default };
const char* Name(Mode mode)
{
    switch (mode) {
    case Mode::Whole: return "whole";
    case Mode::UsedPart: return "used";
    case Mode::Default: return "default";
    }
    return "";
}

Budget Run(const std::string& device, uint32_t programBytes, Mode mode, bool autoRun)
{
    auto app = std::make_unique<AppState>();
    std::vector<ManufacturerEntry> list;
    int m = 0, d = 0;
    if (!ReadDeviceNames(kDeviceList, list) || !FindDevice(list, "", device, m, d) ||
        !LoadChipProfile(app->profile, kDeviceList, m, d, DefaultUi())) {
        std::fprintf(stderr, "no %s in %s\n", device.c_str(), kDeviceList);
        std::exit(1);
    }
    app->profileLoaded = true;
    app->settings.wholeFlash = mode != Mode::Default;
    app->settings.skipBlank = mode == Mode::UsedPart;
    app->link.sleep = [](unsigned) {};
    ClearImages(app->buffer, app->profile, ClearSelector::All);
    for (uint32_t i = 0; i < programBytes; ++i)
        app->buffer.flash[i] = static_cast<uint8_t>(i * 7 + 1);
    VirtualProgrammer sim;
    sim.record = true;
    sim.recordData = false;
    sim.chip = VirtualChip::FromProfile(app->profile);
    app->link.backend = &sim;
    ProgrammerLink link(app->link, app->profile);
    ChipOperations ops(*app, link);
    if (autoRun) {
        for (uint32_t i = 0; i < 16; ++i)
            app->buffer.eeprom[i] = static_cast<uint8_t>(i);
        app->buffer.eepromLoaded = true;
        SetAutoSequence(app->settings, "3513");
    }
    if (autoRun ? !RunAuto(*app, link) : !ops.EraseDevice() || !ops.ProgramDevice() || !ops.VerifyDevice()) {
        std::fprintf(stderr, "the cycle failed on %s\n", device.c_str());
        std::exit(1);
    }
    Budget b;
    b.transfers = sim.packets.size();
    for (const SetupPacket& p : sim.packets) {
        ((p.requestType & 0x80) ? b.bytesIn : b.bytesOut) += p.length;
        b.realSeconds += VirtualProgrammer::RealTransferTime(p.request, p.length).count() / 1e6;
    }
    CloseLink(app->link);
    return b;
}

}  // namespace

int main()
{
    std::printf("%-12s %7s %-7s %-8s %9s %9s %9s %8s %8s %7s\n", "chip", "program", "run", "write", "transfers",
                "bytes out", "bytes in", "wire s", "real s", "ratio");
    for (const auto& [device, bytes] : {std::pair<std::string, uint32_t>{"ATMEGA8", 6000},
                                        {"ATMEGA2560", 20480},
                                        {"ATMEGA2560", 262144}}) {
        for (bool autoRun : {false, true}) {
            double whole = 0;
            for (Mode mode : {Mode::Whole, Mode::UsedPart, Mode::Default}) {
                const Budget b = Run(device, bytes, mode, autoRun);
                const double seconds = b.bytesOut / (3.9 * 1024) + b.bytesIn / (8.6 * 1024);
                if (mode == Mode::Whole)
                    whole = b.realSeconds;
                std::printf("%-12s %7u %-7s %-8s %9zu %9llu %9llu %8.1f %8.1f %7.2f\n", device.c_str(), bytes,
                            autoRun ? "auto" : "buttons", Name(mode), b.transfers,
                            static_cast<unsigned long long>(b.bytesOut), static_cast<unsigned long long>(b.bytesIn),
                            seconds, b.realSeconds, b.realSeconds / whole);
            }
        }
    }
    return 0;
}
