/*
 * Emulates the programmer's USB side so the program can run without hardware. ScanBuses lists
 * devices, Open ties each handle to a programmer index, and ControlTransfer counts and records
 * each transfer, can sleep as long as the real device would, and applies the configured failure.
 * It then passes the request to the stock-firmware emulation or to OwnFirmware. Per-programmer
 * state lives in vectors indexed by that programmer index: firmware state, stock firmware, sockets
 * and socket-file flags. Each vector grows the first time an index is used. Present() gates every
 * call, and the socket file is checked at connect and on every later request.
 */
#include "virtual_programmer.h"

#include <unistd.h>
#include <sstream>
#include <fstream>
#include "wire_protocol.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace morsk {

int VirtualProgrammer::Init()
{
    // Each call is counted in initCalls; the result is whatever initError holds, 0 unless set.
    ++initCalls;
    return initError;
}

int VirtualProgrammer::ScanBuses(std::vector<UsbBus>& buses)
{
    // Cleared first, so a listing error leaves the caller with no buses at all.
    buses.clear();
    if (listError)
        return listError;
    // Bus 1 holds the unrelated devices and then the programmers; bus 2 a
    // further device. A handle held from before is kept only when no
    // programmer shows up on the first bus.
    buses.resize(2);
    // Addresses on bus 1 run on from 1 in push order. With the default two unrelated devices and
    // one programmer, the unrelated devices get 1 and 2, the other-product device 3 and the
    // programmer 4.
    uint8_t address = 1;
    for (int i = 0; i < otherDevices; ++i)
        buses[0].push_back({0x1D6B, static_cast<uint16_t>(0x0002 + i), 1000u + static_cast<uint64_t>(i), 1, address++,
                            "1-" + std::to_string(20 + i)});
    // When the programmer is absent, neither it nor the other-product device is listed; bus 2
    // still is.
    if (Present()) {
        // The right vendor with another product is not ours.
        buses[0].push_back({kProgrammerVendorId, 0x05DD, 999, 1, address++, "1-19"});
        // The key of programmer i is i, which Open uses to index `programmers`. The other devices
        // carry keys 999 and 1000 upward, so Open refuses them unless the list is that long.
        for (size_t i = 0; i < programmers.size(); ++i)
            buses[0].push_back({kProgrammerVendorId, kProgrammerProductId, i, 1, address++, PortPath(i)});
    }
    buses[1].push_back({0x046D, 0xC31C, 2000, 2, 1, "2-1"});
    return 0;
}

int VirtualProgrammer::Open(const UsbDeviceInfo& device, UsbHandle* handle)
{
    if (!Present() || device.key >= programmers.size())
        return kUsbErrorNoDevice;
    // An entry set to false is listed by the scan but refuses to open, like a device without
    // permission.
    if (!programmers[device.key])
        return kUsbErrorAccess;
    ++opens;
    *handle = nextHandle_++;
    openHandles_.emplace(*handle, device.key);
    used_.insert(device.key);
    return 0;
}

void VirtualProgrammer::Close(UsbHandle handle)
{
    // Closing an unknown or already closed handle does nothing and is not counted.
    if (openHandles_.erase(handle))
        ++closes;
}

std::chrono::microseconds VirtualProgrammer::RealTransferTime(uint8_t request, uint16_t length)
{
    // Measured on the hardware: a 200-byte block takes about 50 ms to
    // write and 23 ms to read; a small request about 2 ms.
    using std::chrono::microseconds;
    switch (request) {
    case kRequestWriteFlash:
    // A 64-byte write block takes 2000 + 240 * 64 = 17360 microseconds. The multiplication happens
    // in int, so even a 65535-byte length does not overflow.
    case kRequestWriteEeprom: return microseconds(2000 + 240 * length);
    case kRequestReadFlash:
    case kRequestReadEeprom: return microseconds(2000 + 105 * length);
    default: return microseconds(2000);
    }
}

std::chrono::microseconds VirtualProgrammer::RealTransferTime(Firmware dialect, uint8_t request, uint16_t index,
                                                             uint16_t length, uint32_t sckHz)
{
    return dialect == Firmware::Usbasp ? UsbaspFirmware::TransferTime(request, index, length, sckHz)
                                       : RealTransferTime(request, length);
}

bool VirtualProgrammer::enabled() const
{
    // Reports programmer 0 only; before it has received any request its state vector is empty and
    // the answer is false.
    if (firmware == Firmware::Usbasp)
        return !usbasp_.empty() && usbasp_[0].enabled();
    return !firmware_.empty() && firmware_[0].enabled;
}

UsbaspFirmware& VirtualProgrammer::Usbasp(size_t programmer)
{
    // Grows the vector so that any programmer index can be addressed. A new entry is
    // default-constructed.
    if (usbasp_.size() <= programmer)
        usbasp_.resize(programmer + 1);
    return usbasp_[programmer];
}

int VirtualProgrammer::ReadStrings(UsbHandle handle, std::string& manufacturer, std::string& product)
{
    if (!Present() || !openHandles_.count(handle))
        return kUsbErrorNoDevice;
    ++stringReads;
    const bool stock = firmware == Firmware::Usbasp;
    // An empty override falls back to the strings of whichever firmware is selected.
    manufacturer = !manufacturerString.empty() ? manufacturerString : stock ? "www.fischl.de" : "Morsk";
    product = !productString.empty() ? productString : stock ? "USBasp" : "Morsk ISP";
    return 0;
}

bool VirtualProgrammer::Present() const
{
    // An unplugAfter of 0 never unplugs. With 3, transfers 1 to 3 go through; after the third the
    // count reaches 3, and the fourth call finds the device gone. Unplug() is permanent.
    return !unplugged_ && !(unplugAfter && transfers >= unplugAfter);
}

void VirtualProgrammer::LookAtSocketFile(size_t programmer)
{
    // Both a path and a chip factory are needed; without either, the socket is left as the caller
    // set it.
    if (socketFile.empty() || !makeChip)
        return;
    // Programmer 1 looks at socketFile + ".2", programmer 2 at ".3", and so on.
    const std::string path = programmer == 0 ? socketFile : socketFile + "." + std::to_string(programmer + 1);
    if (socketFilled_.size() <= programmer)
        socketFilled_.resize(programmer + 1, false);
    std::ifstream in(path, std::ios::binary);
    const bool filled = static_cast<bool>(in);
    // A chip is made only when the file goes from missing to present. While the file stays, the
    // same chip keeps what was written to it. If makeChip returns nullopt, the socket is empty
    // even though the file exists.
    if (filled && !socketFilled_[programmer]) {
        std::stringstream text;
        text << in.rdbuf();
        Socket(programmer) = makeChip(text.str());
    } else if (!filled) {
        Socket(programmer).reset();
    }
    socketFilled_[programmer] = filled;
}

void VirtualProgrammer::NoticePulledChip(size_t programmer)
{
    // A chip taken out in the middle of a run is gone at once, as a real
    // one would be: what follows reads an empty socket.
    if (socketFile.empty() || programmer >= socketFilled_.size() || !socketFilled_[programmer])
        return;
    const std::string path = programmer == 0 ? socketFile : socketFile + "." + std::to_string(programmer + 1);
    // This check only ever removes a chip; a file that reappears puts a new chip in at the next
    // connect, through LookAtSocketFile.
    if (::access(path.c_str(), F_OK) == 0)
        return;
    Socket(programmer).reset();
    socketFilled_[programmer] = false;
}

std::optional<VirtualChip>& VirtualProgrammer::Socket(size_t i)
{
    // Socket 0 is the public `chip` member; socket i above 0 lives at moreChips_[i - 1].
    if (i == 0)
        return chip;
    if (moreChips_.size() < i)
        moreChips_.resize(i);
    return moreChips_[i - 1];
}

VirtualProgrammer::FirmwareState& VirtualProgrammer::State(size_t programmer)
{
    if (firmware_.size() <= programmer)
        firmware_.resize(programmer + 1);
    return firmware_[programmer];
}

bool VirtualProgrammer::ChipAnswers(size_t programmer)
{
    const std::optional<VirtualChip>& socket = Socket(programmer);
    const FirmwareState& state = State(programmer);
    // The mode number (the request's offset from kRequestModeAvr) must equal the chip's family
    // value. A chip also stays silent after a disconnect, and while fuses read at enable had
    // locked it out.
    return socket && state.enabled && !state.chipLockedOut && state.mode == socket->family;
}

int VirtualProgrammer::ControlTransfer(UsbHandle handle, uint8_t requestType, uint8_t request,
                                       uint16_t value, uint16_t index, uint8_t* data,
                                       uint16_t length, unsigned /*timeoutMs*/)
{
    const auto open = openHandles_.find(handle);
    // Checked before counting, so calls on a handle that is not open, or to an absent device, do
    // not advance `transfers` or the fault counter.
    if (open == openHandles_.end() || !Present())
        return kUsbErrorNoDevice;
    const size_t programmer = open->second;
    // Counted before the fault checks, so faultAt 1 hits the very first transfer that reaches the
    // device.
    ++transfers;
    if (record) {
        SetupPacket packet{requestType, request, value, index, length, {}};
        // Only out requests carry data to copy; an in request's buffer is filled later by the
        // firmware.
        if (recordData && !(requestType & kDirectionIn))
            packet.data.assign(data, data + length);
        packets.push_back(std::move(packet));
    }
    if (realtime)
        std::this_thread::sleep_for(RealTransferTime(firmware, request, index, length, Usbasp(programmer).sckHz()));

    int result;
    // Error and timeout skip the firmware entirely, so the failed request has no effect on the
    // chip or on the firmware state.
    if (transfers == faultAt && fault == TransferFault::Error) {
        result = kUsbErrorIo;
    } else if (transfers == faultAt && fault == TransferFault::Timeout) {
        result = kUsbErrorTimeout;
    } else if (requestType != kVendorOut && requestType != kVendorIn) {
        result = kUsbErrorPipe;
    } else {
        result = firmware == Firmware::Usbasp ? StockFirmware(programmer, request, value, index, data, length)
                                              : OwnFirmware(programmer, request, value, index, data, length);
        // A short transfer loses one byte from a positive result: a 4-byte SPI answer comes back
        // as 3. Errors and zero-length answers pass through unchanged.
        if (transfers == faultAt && fault == TransferFault::Short && result > 0)
            result -= 1;
    }
    return result;
}

int VirtualProgrammer::StockFirmware(size_t programmer, uint8_t request, uint16_t value, uint16_t index,
                                     uint8_t* data, uint16_t length)
{
    // A chip goes in at connect and comes out as with our firmware.
    if (request == kUsbaspConnect)
        LookAtSocketFile(programmer);
    else
        NoticePulledChip(programmer);
    std::optional<VirtualChip>& chip = Socket(programmer);
    // An empty socket is passed as a null chip.
    return Usbasp(programmer).Request(chip ? &*chip : nullptr, usbasp, request, value, index, data, length);
}

int VirtualProgrammer::OwnFirmware(size_t programmer, uint8_t request, uint16_t value, uint16_t index,
                                uint8_t* data, uint16_t length)
{
    FirmwareState& state = State(programmer);
    std::optional<VirtualChip>& chip = Socket(programmer);
    // The framing requests answer four bytes that nobody reads.
    const auto Answer = [data, length] {
        // With a zero length the answer is 0 bytes; otherwise at most 4 zeroed bytes.
        const uint16_t n = std::min<uint16_t>(length, 4);
        std::fill_n(data, n, 0);
        return static_cast<int>(n);
    };
    // The two bytes of wIndex: b2 is the low byte and b3 the high byte.
    const uint8_t b2 = static_cast<uint8_t>(index);
    const uint8_t b3 = static_cast<uint8_t>(index >> 8);
    if (request != kRequestConnect)
        NoticePulledChip(programmer);
    switch (request) {
    case kRequestConnect:  // family in wIndex high byte
        LookAtSocketFile(programmer);
        state.family = b3;
        // A connect ends any enabled cycle, so the program must send enable again before the chip
        // answers.
        state.enabled = false;
        return Answer();
    case kRequestDisconnect:
        state.enabled = false;
        return Answer();
    case kRequestModeAvr:
    case kRequestModeAt89:
    case kRequestModeNordic:
        state.mode = request - kRequestModeAvr;
        return Answer();
    case kRequestEnable:  // family in wValue high byte
        if (enableRefused)
            return 0;
        state.enabled = true;
        // New fuses take effect when the chip comes out of reset, which a
        // new programming cycle does.
        state.chipLockedOut = chip && chip->LockedOut();
        return Answer();
    case kRequestSpi: {
        if (length < 4)
            return kUsbErrorPipe;
        // The instruction bytes are wValue low, wValue high, wIndex low and wIndex high. For
        // example, AC 53 00 00 travels as value 0x53AC and index 0.
        const uint8_t in[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), b2, b3};
        if (ChipAnswers(programmer))
            chip->Serial(in, data);
        else
            std::fill_n(data, 4, 0xFF);  // nothing drives the data line
        return 4;
    }
    case kRequestReadFlash:
    case kRequestReadEeprom: {
        // A verify read-back carries the marker in byte 2 and address bits
        // 16-22 beside the large-chip flag in byte 3; a plain read carries
        // bits 16-23 in byte 2.
        const uint32_t address = b2 == kVerifyMarker ? value | (static_cast<uint32_t>(b3 & kHighAddressBits) << 16)
                                            : value | (static_cast<uint32_t>(b2) << 16);
        if (!ChipAnswers(programmer))
            std::fill_n(data, length, 0xFF);
        else if (request == kRequestReadFlash)
            chip->ReadFlash(address, data, length);
        else
            chip->ReadEeprom(address, data, length);
        return length;
    }
    case kRequestWriteFlash:
    case kRequestWriteEeprom: {
        uint32_t& running = request == kRequestWriteFlash ? state.flashRunning : state.eepromRunning;
        // Only the first block sets the address from wValue; later blocks continue from the
        // running address. After a first 200-byte flash block at 0, the next block goes to 200
        // whatever its wValue holds.
        if (b3 & kFirstBlock)
            running = value;
        if (ChipAnswers(programmer)) {
            if (request == kRequestWriteFlash)
                chip->WriteFlash(running, data, length);
            else
                chip->WriteEeprom(running, data, length);
        }
        // The address advances even when no chip answers, so later blocks stay at their offsets.
        running += length;
        return length;
    }
    default:
        return kUsbErrorPipe;  // the firmware stalls unknown requests
    }
}

}  // namespace morsk
