/*
 * Lists the programmers on the USB buses for choosing among several, and probes which firmware one
 * runs. Scan is the shared first step of ListProgrammers and FindProgrammer: it initialises the
 * backend, lists the buses and turns a library code into the error text. ProbeFirmware opens the
 * device on its own and sends an AVR cycle's connect, mode and enable, then disconnect, before
 * closing it. It judges the dialect by how many bytes the enable answered. DescribeFirmware turns
 * that result into one status line.
 */
#include "programmer_ports.h"

#include "wire_protocol.h"

namespace morsk {
namespace {

bool Scan(UsbBackend& backend, std::vector<UsbBus>& buses, std::string& error)
{
    if (const int rc = backend.Init(); rc != 0) {
        error = "cannot initialise the USB library: " + UsbErrorText(rc);
        return false;
    }
    if (const int rc = backend.ScanBuses(buses); rc != 0) {
        error = "cannot list USB devices: " + UsbErrorText(rc);
        return false;
    }
    return true;
}

}  // namespace

bool ListProgrammers(UsbBackend& backend, std::vector<ProgrammerPort>& out, std::string& error)
{
    out.clear();
    std::vector<UsbBus> buses;
    if (!Scan(backend, buses, error))
        return false;
    for (const UsbBus& bus : buses) {
        for (const UsbDeviceInfo& device : bus) {
            if (!IsProgrammer(device))
                continue;
            UsbHandle handle = 0;
            // The handle is closed at once, so the listing holds no device open; only whether the
            // open worked, and the library code, are kept.
            const int rc = backend.Open(device, &handle);
            if (rc == 0)
                backend.Close(handle);
            out.push_back({device, rc == 0, rc});
        }
    }
    return true;
}

ProgrammerFirmware ProbeFirmware(UsbBackend& backend, const UsbDeviceInfo& device)
{
    ProgrammerFirmware found;
    UsbHandle handle = 0;
    if (backend.Open(device, &handle) != 0)
        return found;
    backend.ReadStrings(handle, found.manufacturer, found.product);
    const auto In = [&backend, handle](uint8_t request, uint16_t value) {
        uint8_t answer[4] = {};
        return backend.ControlTransfer(handle, kVendorIn, request, value, 0, answer, 4, kTransferTimeoutMs);
    };
    In(kRequestConnect, 0x0002);
    In(kRequestModeAvr, 0);
    // The byte count of the enable's answer tells the dialect: one status byte means the stock
    // USBasp firmware, more means the own firmware, and zero or a negative library error leaves
    // Unknown.
    const int answered = In(kRequestEnable, 0x0002);
    In(kRequestDisconnect, 0x0002);
    backend.Close(handle);
    if (answered == 1)
        found.dialect = FirmwareDialect::Usbasp;
    else if (answered > 1)
        found.dialect = FirmwareDialect::Own;
    return found;
}

std::string DescribeFirmware(const ProgrammerFirmware& firmware)
{
    std::string text = firmware.product.empty() ? "?" : firmware.product;
    if (!firmware.manufacturer.empty())
        text += " (" + firmware.manufacturer + ")";
    switch (firmware.dialect) {
    case FirmwareDialect::Usbasp: return text + ", USBasp firmware, AVR only";
    case FirmwareDialect::Own: return text + ", own firmware";
    case FirmwareDialect::Unknown: break;
    }
    return text + ", firmware not known (no answer)";
}

bool FindProgrammer(UsbBackend& backend, const DeviceFilter& filter, UsbDeviceInfo& out)
{
    std::vector<UsbBus> buses;
    std::string error;
    // The scan's error text is dropped here, so a failed scan and a bus with no matching
    // programmer both return false.
    if (!Scan(backend, buses, error))
        return false;
    for (const UsbBus& bus : buses)
        for (const UsbDeviceInfo& device : bus)
            if (IsProgrammer(device) && filter.Matches(device)) {
                out = device;
                return true;
            }
    return false;
}

}  // namespace morsk
