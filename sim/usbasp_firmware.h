// The stock USBasp firmware in the virtual programmer: the second dialect
// a 16c0:05dc programmer may speak. It drives AVR chips only, through the
// chip's serial instructions, at the ISP clock the host chose.
#pragma once

#include <chrono>
#include <cstdint>

#include "usbasp_protocol.h"
#include "virtual_chip.h"

namespace morsk {

// The firmware a virtual programmer runs.
enum class Firmware { Own, Usbasp };

// How the stock firmware of a virtual programmer is built and jumpered.
struct UsbaspSettings {
    uint32_t capabilities = kUsbaspCapTpi;
    // Old firmware does not know request 127 and stalls it.
    bool capabilitiesStall = false;
    // The slow-clock jumper: the auto clock is 8 kHz instead of 375 kHz.
    bool slowClockJumper = false;
};

class UsbaspFirmware {
public:
    // One request; `chip` is null for an empty socket. Returns the bytes
    // answered or taken, or a UsbBackend error.
    int Request(VirtualChip* chip, const UsbaspSettings& settings, uint8_t request, uint16_t value,
                uint16_t index, uint8_t* data, uint16_t length);

    bool enabled() const { return enabled_; }
    // The ISP clock set at the last connect.
    uint32_t sckHz() const { return sckHz_; }

    // How long the real programmer takes for one request at ISP clock
    // `sckHz`: USB time plus 32 clocks and some firmware time per serial
    // instruction, plus the chip's write times.
    static std::chrono::microseconds TransferTime(uint8_t request, uint16_t index, uint16_t length,
                                                  uint32_t sckHz);

private:
    bool Answers(const VirtualChip* chip) const;
    // Too fast for the chip, but near enough that it answers garbled.
    bool Garbles(const VirtualChip* chip) const;
    // One serial instruction; reply byte 3, or 0xFF from a silent line.
    uint8_t Isp(VirtualChip* chip, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    void SelectExtended(VirtualChip* chip, uint32_t byteAddress);
    void WritePage(VirtualChip* chip, uint32_t byteAddress);

    bool connected_ = false;  // the ISP pins are driven
    bool enabled_ = false;
    bool lockedOut_ = false;  // the chip's fuses at the last enable cut it off
    uint8_t sckIndex_ = kUsbaspSckAuto;
    uint32_t sckHz_ = kUsbaspSckAutoHz;
    // After request 9 the memory requests use this address, and it runs on
    // with each byte; before it they take wValue.
    bool longAddress_ = false;
    uint32_t address_ = 0;
    uint16_t pageCounter_ = 0;
    uint8_t extended_ = 0;  // the extended address byte last sent
    uint8_t noise_ = 0;
};

}  // namespace morsk
