// The process-wide state of the programmer link. Every ProgrammerLink and
// UsbTransport works on the one instance of the application state, so the
// main window and the fuse dialog reach the same programmer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui_sinks.h"
#include "device_filter.h"
#include "usb_backend.h"

namespace morsk {

inline constexpr unsigned kTransferTimeoutMs = 5000;

// Which request set the programmer's firmware speaks: ours, or the stock
// USBasp one (AVR only). Told by the length of the first enable's answer.
enum class FirmwareDialect { Unknown, Own, Usbasp };

// What the link knows of the programmer it holds, kept until it is
// unplugged (a new bus address, or a scan without it).
struct ProgrammerIdentity {
    FirmwareDialect dialect = FirmwareDialect::Unknown;
    std::string portPath;
    uint8_t busNumber = 0;
    uint8_t address = 0;
    // The device's own strings, for display only.
    std::string manufacturer;
    std::string product;
    // The stock firmware's GETCAPABILITIES (0 when stalled).
    uint32_t capabilities = 0;
    // The ISP clock that answered last on this programmer (stock dialect),
    // tried first by the next cycle; 0: none yet.
    uint32_t clockHz = 0;
    uint32_t clockSaidHz = 0;  // the clock the status list named last
    bool announced = false;    // the status list named the programmer
};

// Why the programmer could not be started the last time; each has its
// own line under ProgrammerInitFailed.
enum class LinkFailure { None, NotFound, AccessDenied, CannotOpen, NoAnswer };
inline constexpr LinkFailure kLinkFailures[] = {LinkFailure::NotFound, LinkFailure::AccessDenied,
                                                LinkFailure::CannotOpen, LinkFailure::NoAnswer};
// The reason as a status line; a Note without text for None.
Report LinkFailureLine(LinkFailure failure);

// A programmer found on the bus that could not be opened. The link shows
// nothing itself: the open leaves this value in LinkState::refusal and the
// front end reports it (Station::ReportOpenRefusal), so that a station
// polling a programmer it may not open does not stack up one box per poll.
inline constexpr char kCannotOpenDeviceText[] = "Could not open USB device";
struct OpenRefusal {
    LinkFailure kind = LinkFailure::None;  // AccessDenied or CannotOpen; None: not refused
    std::string text;                      // what the front end shows
    int devices = 0;                       // how many programmers refused in the last scan
    bool operator==(const OpenRefusal&) const = default;
};

struct LinkState {
    UsbBackend* backend = nullptr;
    bool libraryInitialised = false;
    bool handleHeld = false;
    LinkFailure lastFailure = LinkFailure::None;
    // What the last scan of the bus met; see OpenRefusal.
    OpenRefusal refusal;
    UsbHandle handle = 0;
    // Carried by connect (request 1); set to 0 when the window opens.
    uint8_t linkOption = 0;
    // Only this programmer, when several are attached; empty takes the
    // first in bus order.
    DeviceFilter filter;
    // Every transfer's timeout; only tests of a hanging device shorten it.
    unsigned transferTimeoutMs = kTransferTimeoutMs;

    ProgrammerIdentity programmer;
    // The ISP clock of the stock firmware: 0 finds it by itself, else
    // this many Hz (the fastest clock the firmware has at or below it).
    uint32_t ispClockHz = 0;
    // The clock that answered this chip last time (setup.ini), asked for
    // by chip name and told the one found; set by the core.
    std::function<uint32_t(const std::string& chip)> recallClock;
    std::function<void(const std::string& chip, uint32_t hz)> rememberClock;
    // The clock of the current cycle (stock dialect; 0: none answered).
    uint32_t cycleClockHz = 0;
    // The stock firmware was given a long address in this cycle.
    bool longAddress = false;
    // Lines the link has for the status list (the programmer, its clock,
    // what to check); the core says them before its next line.
    std::vector<Report> pendingLines;

    // Set from outside (the cancel button, a signal) to stop a transfer at
    // the next block boundary; `cancelled` says that a transfer stopped so.
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled = false;
    // Programming mode was entered and not yet left: a leave sends the
    // disconnect once, whoever asks for it first (the cycle, a cancel).
    bool programming = false;
    bool cancelReported = false;
    // Whether this run has changed the chip (a block written, an erase, a
    // fuse write): a cancelled run then may have left it half done.
    bool chipChanged = false;
    bool CancelRequested() const { return cancel && cancel->load(); }

    ProgressSink* progress = &DefaultUi();
    DiagnosticSink* diagnostics = &DefaultDiagnostics();
    // The erase waits; tests put a recorder here instead of sleeping.
    std::function<void(unsigned ms)> sleep;
};

void SleepMilliseconds(unsigned ms);

// Closes the held handle, if any. Whoever owns the backend calls it before
// the backend goes away, so the library never exits with a device open.
void CloseLink(LinkState& state);

}  // namespace morsk
