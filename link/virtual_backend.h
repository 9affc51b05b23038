// The seam through which a run gets a virtual programmer without the core
// knowing one: the programs that offer --simulate hand a factory in (see
// sim/virtual_bench.h), and the session only holds what it makes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chip_profile.h"
#include "usb_backend.h"

namespace morsk {

// What the --sim-* options ask of the virtual programmer.
struct VirtualSetup {
    std::optional<std::string> chip;    // a device name, or "none"; the selected chip when unset
    uint32_t chipMaxSckHz = 0;          // the chip answers only at or below this ISP clock (0: any)
    bool usbaspFirmware = false;        // the stock USBasp firmware instead of ours
    std::optional<std::string> state;   // keeps the chip between runs
    std::optional<std::string> socket;  // a control file that fills the socket
    bool realtime = false;
    int programmers = 1;
    ChipProfile selected;    // the chip selected when the run starts
    std::string deviceList;  // where other chips are looked up
};

class VirtualBackend {
public:
    virtual ~VirtualBackend() = default;
    // The bus the link talks to.
    virtual UsbBackend& bus() = 0;
    // The files another process may share with the programmer at this
    // port; the run locks these instead of a port.
    virtual std::vector<std::string> SharedFiles(const std::string& portPath) const = 0;
    // The selection changed; a socket that was given no chip of its own
    // follows it.
    virtual void SelectedChipChanged(const ChipProfile& selected) = 0;
    // Keeps the chips for the next run; false, with the reason, when a
    // state file cannot be written.
    virtual bool Save(std::string& error) = 0;
};

// Null, with the reason, when the setup names a chip the list lacks or a
// state file of another chip.
using VirtualBackendFactory =
    std::function<std::unique_ptr<VirtualBackend>(const VirtualSetup& setup, std::string& error)>;

}  // namespace morsk
