/*
 * Start picks the backend from the options and points the shared link at it, LockProgrammer locks
 * whichever programmer the link's filter finds on that backend, and Shutdown closes the link
 * before the owned backend can go away, then saves the virtual chip's state. backend() returns the
 * virtual bus whenever a virtual programmer exists, so every method looks at the same bus the link
 * was given. Shutdown is guarded by shutDown_, so the destructor's call after an explicit one does
 * nothing.
 */
#include "programmer_session.h"
#include "text_util.h"

#include "programmer_ports.h"
#include "usb_transport.h"

namespace morsk {

ProgrammerSession::~ProgrammerSession()
{
    // The reason for a failed save is dropped here; a caller that needs it calls Shutdown itself
    // first.
    std::string ignored;
    Shutdown(ignored);
}

bool ProgrammerSession::Start(const ProgrammerOptions& options, std::string& error)
{
    // Applied before either branch, so the clock override holds for real and virtual runs alike;
    // unset leaves the link's clock as it was.
    if (options.ispClockHz)
        app_.link.ispClockHz = *options.ispClockHz;
    if (!options.simulate) {
        // Without realBackend, backend_ stays null and so does link.backend; the later methods
        // then find no programmer.
        if (options.realBackend)
            backend_ = options.realBackend();
        app_.link.backend = backend_.get();
        app_.link.filter = options.port;
        return true;
    }

    // The program that offers --simulate hands its virtual programmer in.
    if (!options.virtualProgrammer) {
        error = "no virtual programmer in this program";
        return false;
    }
    VirtualSetup setup;
    setup.chip = options.simChip;
    setup.chipMaxSckHz = options.simChipSckHz;
    setup.usbaspFirmware = options.simUsbasp;
    setup.state = options.simState;
    setup.socket = options.simSocket;
    setup.realtime = options.realtime;
    setup.programmers = options.simProgrammers;
    // The virtual socket takes the chip profile already loaded, which is why Start must follow
    // StartUp.
    setup.selected = app_.profile;
    setup.deviceList = app_.paths.deviceList;
    virtual_ = options.virtualProgrammer(setup, error);
    // A null result returns false with whatever reason the factory left in error.
    if (!virtual_)
        return false;
    // The link borrows the bus owned by virtual_, so Shutdown closes the link before that object
    // can be destroyed.
    app_.link.backend = &virtual_->bus();
    app_.link.filter = options.port;
    return true;
}

bool ProgrammerSession::LockProgrammer(std::string& error)
{
    // Any lock from an earlier call is released first, so a second call locks whichever programmer
    // the filter finds now instead of holding two.
    lock_.Release();
    UsbDeviceInfo target;
    if (!backend() || !FindProgrammer(*backend(), app_.link.filter, target))
        return true;
    if (virtual_) {
        // A virtual programmer is locked through the files it names for that port; if any one
        // fails, the ones already taken are released.
        for (const std::string& file : virtual_->SharedFiles(target.portPath))
            if (!lock_.AcquireFile(file, error)) {
                lock_.Release();
                return false;
            }
        return true;
    }
    std::string port = target.portPath;
    // With no port path, bus 3 and address 7 give the lock key "bus3-addr7".
    if (port.empty())
        port = "bus" + std::to_string(target.busNumber) + "-addr" + std::to_string(target.address);
    // Messages name the programmer as the user did.
    const DeviceFilter& filter = app_.link.filter;
    // The user's port path, else the user's bus:address as "3:7", else the found port path, else
    // the found one zero-padded as "003:007".
    const std::string shown = !filter.portPath.empty() ? filter.portPath
                              : filter.bus >= 0        ? Format("%d:%d", filter.bus, filter.address)
                              : !target.portPath.empty() ? target.portPath
                                                         : Format("%03u:%03u", target.busNumber, target.address);
    return lock_.Acquire(port, shown, error);
}

std::string ProgrammerSession::PortName() const
{
    UsbDeviceInfo target;
    if (!backend() || !FindProgrammer(*backend(), app_.link.filter, target))
        return {};
    if (!target.portPath.empty())
        return target.portPath;
    // Bus 1, address 12 with no port path gives "001:012".
    return Format("%03u:%03u", target.busNumber, target.address);
}

void ProgrammerSession::SelectedChipChanged()
{
    // Only a virtual programmer with a loaded profile passes the change on.
    if (virtual_ && app_.profileLoaded)
        virtual_->SelectedChipChanged(app_.profile);
}

bool ProgrammerSession::Shutdown(std::string& error)
{
    if (shutDown_ || !backend())
        return true;
    shutDown_ = true;
    // The link is closed only if it still uses this session's bus; nulling it keeps the link off a
    // backend that is about to be destroyed.
    if (app_.link.backend == backend()) {
        CloseLink(app_.link);
        app_.link.backend = nullptr;
    }
    // True for a real programmer; for a virtual one, the result of saving its state.
    return !virtual_ || virtual_->Save(error);
}

}  // namespace morsk
