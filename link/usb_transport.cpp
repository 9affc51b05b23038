/*
 * Finds, opens and holds the one programmer handle in the shared LinkState and carries each
 * exchange as a vendor control transfer on the backend. OpenLink rescans the buses on every call,
 * replaces any held handle with a fresh one for the first programmer the filter passes, and
 * records the outcome in lastFailure and refusal. EnsureLinkOpen adds the connect request when a
 * handle was newly gained. Every request then goes through ControlTransfer, which packs four setup
 * bytes into wValue and wIndex. Framing requests only log failures, while the enable, the USBasp
 * status and SPI transfers judge the returned byte count.
 */
#include "usb_transport.h"
#include "text_util.h"

#include <algorithm>
#include <cstring>

namespace morsk {

std::string AccessDeniedHint(const UsbDeviceInfo& device)
{
    return Format("Permission denied: this user may not open the programmer %04x:%04x on bus %03u, "
                  "address %03u. Install the udev rule data/60-morsk-programmer.rules as the README "
                  "section \"Access to the programmer without root\" shows, then plug the "
                  "programmer in again.\n",
                  device.vendorId, device.productId, device.busNumber, device.address);
}

OpenResult UsbTransport::OpenLink()
{
    // With a handle held from an earlier open, a failed init or scan still reports kOpenHeld, so
    // the existing link is not given up.
    const OpenResult noneFound = state_.handleHeld ? kOpenHeld : kOpenNoDevice;
    // refusal is rebuilt on each open and counts only this scan's programmers that would not open.
    state_.refusal = {};
    if (!state_.backend)
        return noneFound;
    UsbBackend& usb = *state_.backend;
    if (!state_.libraryInitialised) {
        // Marked only once it worked, so that the next open tries again.
        const int rc = usb.Init();
        if (rc != 0) {
            Diagnose(Format("Warning: cannot initialise the USB library: %s\n", UsbErrorText(rc).c_str()));
            state_.lastFailure = LinkFailure::CannotOpen;
            return noneFound;
        }
        state_.libraryInitialised = true;
    }
    std::vector<UsbBus> buses;
    if (const int rc = usb.ScanBuses(buses); rc != 0) {
        Diagnose(Format("Warning: cannot list USB devices: %s\n", UsbErrorText(rc).c_str()));
        state_.lastFailure = LinkFailure::CannotOpen;
        return noneFound;
    }
    // A held handle whose programmer has left the bus counts as none found,
    // whatever the held handle still answers.
    const bool onBus = std::any_of(buses.begin(), buses.end(), [this](const UsbBus& bus) {
        return std::any_of(bus.begin(), bus.end(),
                           [this](const UsbDeviceInfo& d) { return IsProgrammer(d) && state_.filter.Matches(d); });
    });
    if (!onBus) {
        state_.lastFailure = LinkFailure::NotFound;
        state_.programmer = {};  // unplugged: the next one may run other firmware
    }
    // result becomes kOpenFailed once a matching device refuses to open; it stays kOpenNoDevice
    // when no device matched at all.
    OpenResult result = kOpenNoDevice;
    bool seen = false;
    for (const UsbBus& bus : buses) {
        for (const UsbDeviceInfo& device : bus) {
            if (!IsProgrammer(device) || !state_.filter.Matches(device))
                continue;
            seen = true;
            // The new handle replaces the old one, which is closed so that
            // a long production run does not use up file descriptors.
            UsbHandle handle = 0;
            const int rc = usb.Open(device, &handle);
            // The old handle is closed whether or not the new open worked, so a failed open leaves
            // no handle held and handle at 0.
            if (state_.handleHeld)
                usb.Close(state_.handle);
            state_.handleHeld = rc == 0;
            state_.handle = rc == 0 ? handle : 0;
            if (state_.handleHeld) {
                state_.lastFailure = LinkFailure::None;
                NoteDevice(device);
                return kOpenHeld;
            }
            result = kOpenFailed;
            state_.lastFailure = rc == kUsbErrorAccess ? LinkFailure::AccessDenied : LinkFailure::CannotOpen;
            Diagnose(Format("Warning: cannot open USB device: %s\n", UsbErrorText(rc).c_str()));
            if (rc == kUsbErrorAccess)
                Diagnose(AccessDeniedHint(device));
            state_.refusal.kind = state_.lastFailure;
            state_.refusal.text = kCannotOpenDeviceText;
            ++state_.refusal.devices;
        }
        if (state_.handleHeld)
            return kOpenHeld;
    }
    // The no-programmer warning names the filter only when it narrows the search by port path or
    // bus number.
    if (!seen && !state_.handleHeld) {
        if (state_.filter.portPath.empty() && state_.filter.bus < 0)
            Diagnose(Format("Warning: no programmer (USB %04x:%04x) found: is it plugged in?\n", kProgrammerVendorId,
                            kProgrammerProductId));
        else
            Diagnose("Warning: no programmer on " + state_.filter.Describe() + "\n");
    }
    return state_.handleHeld ? kOpenHeld : result;
}

OpenResult UsbTransport::EnsureLinkOpen()
{
    const bool heldBefore = state_.handleHeld;
    const OpenResult rc = OpenLink();
    // Connect goes out only when this call gained the handle; a handle that was already held
    // before gets no connect request here.
    if (rc == kOpenHeld && !heldBefore)
        Connect();
    return rc;
}

void UsbTransport::NoteDevice(const UsbDeviceInfo& device)
{
    // A device plugged in again gets a new address on its bus.
    ProgrammerIdentity& known = state_.programmer;
    // Same port path, bus and address: the identity and what was learned about it stay; any change
    // resets the whole record before the new position is stored.
    if (known.portPath == device.portPath && known.busNumber == device.busNumber && known.address == device.address)
        return;
    known = {};
    known.portPath = device.portPath;
    known.busNumber = device.busNumber;
    known.address = device.address;
}

int UsbTransport::ControlTransfer(TransferDirection direction, uint8_t request, const uint8_t setup[4],
                                  uint8_t* data, uint16_t length)
{
    // No transfer is attempted without a backend or a held handle; the caller gets
    // kUsbErrorNoDevice as if the library had reported it.
    if (!state_.backend || !state_.handleHeld)
        return kUsbErrorNoDevice;
    const uint8_t requestType = direction == TransferDirection::In ? kVendorIn : kVendorOut;
    // Example: setup {0x02, 0x00, 0x05, 0x01} gives wValue 0x0002 and wIndex 0x0105.
    const uint16_t value = static_cast<uint16_t>(setup[0] | (setup[1] << 8));
    const uint16_t index = static_cast<uint16_t>(setup[2] | (setup[3] << 8));
    return state_.backend->ControlTransfer(state_.handle, requestType, request, value, index, data,
                                           length, state_.transferTimeoutMs);
}

void UsbTransport::FramingRequest(uint8_t request, const uint8_t setup[4])
{
    uint8_t answer[4] = {};
    const int rc = ControlTransfer(TransferDirection::In, request, setup, answer, 4);
    if (rc < 0)
        Diagnose(Format("Warning: USB request %u failed: %s\n", request, UsbErrorText(rc).c_str()));
}

int UsbTransport::Connect()
{
    // wValue is 0x0002; wIndex carries the link option in its low byte and the profile's family in
    // its high byte.
    const uint8_t setup[4] = {0x02, 0x00, state_.linkOption, profile_.family};
    FramingRequest(kRequestConnect, setup);
    // The result is 1 whatever the transfer did; a failure shows only in the diagnostics.
    return 1;
}

int UsbTransport::Disconnect()
{
    const uint8_t setup[4] = {0x02, 0x00, 0x00, 0x00};
    FramingRequest(kRequestDisconnect, setup);
    return 1;
}

int UsbTransport::SelectFamilyMode(uint8_t request)
{
    const uint8_t setup[4] = {};
    FramingRequest(request, setup);
    return 1;
}

int UsbTransport::EnableProgramming(int* answered)
{
    // wValue carries 0x02 low and the family high, so family 1 gives wValue 0x0102.
    const uint8_t setup[4] = {0x02, profile_.family, 0x00, 0x00};
    uint8_t answer[4] = {};
    const int rc = ControlTransfer(TransferDirection::In, kRequestEnable, setup, answer, 4);
    if (answered)
        *answered = rc;
    // Only bytes that really arrived count; a library error is a failure.
    return rc > 0 ? 1 : 0;
}

int UsbTransport::UsbaspRequest(uint8_t request, uint16_t value, uint16_t index, uint8_t* data, uint16_t length)
{
    // value and index are split back into little-endian setup bytes, so ControlTransfer rebuilds
    // the same wValue and wIndex.
    const uint8_t setup[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
    return ControlTransfer(TransferDirection::In, request, setup, data, length);
}

int UsbTransport::UsbaspStatus(uint8_t request, uint16_t value)
{
    // answer starts at 0xFF; only a reply of exactly one byte yields its status byte, any other
    // length or a library error gives -1.
    uint8_t answer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return UsbaspRequest(request, value, 0, answer, 4) == 1 ? answer[0] : -1;
}

int UsbTransport::SpiTransfer(const uint8_t instruction[4], uint8_t reply[4])
{
    uint8_t setup[4];
    // The four instruction bytes travel as wValue and wIndex; anything but exactly four reply
    // bytes counts as a failure.
    std::memcpy(setup, instruction, 4);
    return ControlTransfer(TransferDirection::In, kRequestSpi, setup, reply, 4) == 4 ? 0 : -1;
}

}  // namespace morsk
