/*
 * Emulates the stock USBasp firmware of one virtual programmer. Request dispatches each vendor
 * request and keeps the connect, enable, clock, address and page state between calls. Memory
 * requests become one serial instruction per byte, sent through Isp to the VirtualChip, which
 * stays silent (0xFF) unless Answers holds. A session connects first and then enables programming,
 * which resets the chip and reads its lockout. TransferTime estimates how long the real device
 * would take for a request.
 */
#include "usbasp_firmware.h"

#include <algorithm>

#include "usb_backend.h"
#include "wire_protocol.h"

namespace morsk {

bool UsbaspFirmware::Garbles(const VirtualChip* chip) const
{
    // Garbled band: above the chip's limit by at most a factor of two. A 1 MHz limit garbles at
    // 1.5 MHz and is silent at 2.5 MHz. A limit of 0 never garbles.
    return chip && chip->garbledWhenTooFast && chip->maxSckHz != 0 && sckHz_ > chip->maxSckHz &&
           sckHz_ <= 2 * chip->maxSckHz;
}

bool UsbaspFirmware::Answers(const VirtualChip* chip) const
{
    // Only AVR chips answer, and only between an enable and the next connect or disconnect, and
    // only if the fuses read at that enable did not lock the chip out.
    return chip && connected_ && enabled_ && chip->family == kFamilyAvr && !lockedOut_ &&
           (chip->maxSckHz == 0 || sckHz_ <= chip->maxSckHz || Garbles(chip));
}

uint8_t UsbaspFirmware::Isp(VirtualChip* chip, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    if (!Answers(chip))
        return 0xFF;
    const uint8_t in[4] = {a, b, c, d};
    uint8_t out[4] = {};
    chip->Serial(in, out);
    return out[3];
}

void UsbaspFirmware::SelectExtended(VirtualChip* chip, uint32_t byteAddress)
{
    // Byte address bits 17 and up are word address bits 16 and up. The byte is sent only when it
    // changes; the cache is reset at enable together with the chip.
    const auto extended = static_cast<uint8_t>(byteAddress >> 17);
    if (extended == extended_)
        return;
    Isp(chip, kSpiLoadExtendedAddress, 0, extended, 0);
    extended_ = extended;
}

void UsbaspFirmware::WritePage(VirtualChip* chip, uint32_t byteAddress)
{
    SelectExtended(chip, byteAddress);
    // The page write takes the word address: byteAddress >> 9 is its high byte and >> 1 its low
    // byte.
    Isp(chip, kSpiWritePage, static_cast<uint8_t>(byteAddress >> 9), static_cast<uint8_t>(byteAddress >> 1), 0);
}

int UsbaspFirmware::Request(VirtualChip* chip, const UsbaspSettings& settings, uint8_t request, uint16_t value,
                            uint16_t index, uint8_t* data, uint16_t length)
{
    // A status byte needs room: with length 0 nothing is written and 0 bytes are reported.
    const auto Status = [data, length](uint8_t status) {
        if (length == 0)
            return 0;
        data[0] = status;
        return 1;
    };
    // After a long-address request, the address runs on from the previous memory request;
    // otherwise each request starts at wValue.
    const uint32_t start = longAddress_ ? address_ : value;
    switch (request) {
    case kUsbaspConnect:
        connected_ = true;
        enabled_ = false;
        longAddress_ = false;
        sckHz_ = sckIndex_ == kUsbaspSckAuto ? (settings.slowClockJumper ? kUsbaspSckJumperHz : kUsbaspSckAutoHz)
                                             : UsbaspSckHz(sckIndex_);
        return 0;
    case kUsbaspDisconnect:
    case kUsbaspTpiConnect:
    case kUsbaspTpiDisconnect:  // both leave the ISP pins released
        connected_ = false;
        enabled_ = false;
        return 0;
    case kUsbaspEnableProg:
        // A reset pulse, then the programming enable; the chip echoes it
        // only when it follows the clock.
        enabled_ = connected_ && chip;
        if (enabled_) {
            // New fuses take effect at the reset.
            lockedOut_ = chip->LockedOut();
            chip->Reset();
            extended_ = 0;
            // Answers also checks the clock and the lockout just read, so a clock that is too fast
            // or a locked-out chip leaves programming disabled, with status 1.
            enabled_ = Answers(chip);
        }
        return Status(enabled_ ? 0 : 1);
    case kUsbaspTransmit: {
        if (length < 4)
            return kUsbErrorPipe;
        const uint8_t in[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
        if (Answers(chip))
            chip->Serial(in, data);
        else
            std::fill_n(data, 4, 0xFF);
        if (Answers(chip) && Garbles(chip))
            data[3] ^= noise_ += 0x3B;  // the echo holds, the data does not
        return 4;
    }
    case kUsbaspReadFlash:
    case kUsbaspReadEeprom:
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t a = start + i;
            if (request == kUsbaspReadEeprom) {
                data[i] = Isp(chip, kSpiReadEeprom, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a), 0);
            } else {
                SelectExtended(chip, a);
                data[i] = Isp(chip, static_cast<uint8_t>(kSpiReadProgram | ((a & 1) ? kSpiHighByte : 0)),
                              static_cast<uint8_t>(a >> 9), static_cast<uint8_t>(a >> 1), 0);
            }
        }
        address_ = start + length;
        return length;
    case kUsbaspWriteFlash:
    case kUsbaspWriteEeprom: {
        // The page size is the low byte of wIndex, with wIndex bits 12-15 as bits 8-11; wIndex
        // bits 8-11 hold the flags. For example, wIndex 0x1000 gives page size 256 and no flags.
        const uint16_t pageSize = static_cast<uint16_t>((index & 0xFF) | ((index >> 4) & 0xF00));
        const uint8_t flags = static_cast<uint8_t>((index >> 8) & 0x0F);
        if (flags & kUsbaspBlockFirst)
            pageCounter_ = pageSize;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t a = start + i;
            if (request == kUsbaspWriteEeprom) {
                Isp(chip, kSpiWriteEeprom, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a), data[i]);
                continue;
            }
            // Page size 0: a chip that writes each byte as it is loaded.
            Isp(chip, static_cast<uint8_t>(kSpiLoadPage | ((a & 1) ? kSpiHighByte : 0)),
                static_cast<uint8_t>(a >> 9), static_cast<uint8_t>(a >> 1), data[i]);
            if (pageSize != 0 && pageCounter_ == 0)
                pageCounter_ = pageSize;  // a host that never flagged a first block
            // pageCounter_ counts loaded bytes, not addresses, so a page burns after every
            // pageSize bytes counted from the first block. Pages line up with the chip's pages
            // only when that block starts on a page boundary.
            if (pageSize != 0 && --pageCounter_ == 0) {
                WritePage(chip, a);
                pageCounter_ = pageSize;
            }
        }
        // The last block burns a page it filled only in part.
        if (request == kUsbaspWriteFlash && (flags & kUsbaspBlockLast) && pageSize != 0 && length != 0 &&
            pageCounter_ != pageSize) {
            WritePage(chip, start + length - 1);
            pageCounter_ = pageSize;
        }
        address_ = start + length;
        return length;
    }
    case kUsbaspSetLongAddress:
        longAddress_ = true;
        address_ = value | static_cast<uint32_t>(index) << 16;
        return 0;
    case kUsbaspSetIspSck: {
        const auto wanted = static_cast<uint8_t>(value);
        if (wanted > kUsbaspSckFastest)
            return Status(1);
        // A rejected index keeps the old clock. An accepted one is used only from the next
        // connect, which is where sckHz_ is computed.
        sckIndex_ = wanted;
        return Status(0);
    }
    case kUsbaspGetCapabilities: {
        if (settings.capabilitiesStall)
            return kUsbErrorPipe;
        const uint16_t n = std::min<uint16_t>(length, 4);
        // The bytes go out little-endian: byte i is bits 8i to 8i+7 of capabilities, and a shorter
        // buffer gets only the low bytes.
        for (uint16_t i = 0; i < n; ++i)
            data[i] = static_cast<uint8_t>(settings.capabilities >> (8 * i));
        return n;
    }
    case kUsbaspTpiRawRead:
    case kUsbaspTpiReadBlock: {
        // No TPI chip answers: the line stays high.
        const uint16_t n = request == kUsbaspTpiRawRead ? std::min<uint16_t>(length, 1) : length;
        std::fill_n(data, n, 0xFF);
        return n;
    }
    case kUsbaspTpiRawWrite:
        return 0;
    case kUsbaspTpiWriteBlock:
        return length;
    default:
        return 0;  // unknown requests get an empty answer, not a stall
    }
}

std::chrono::microseconds UsbaspFirmware::TransferTime(uint8_t request, uint16_t index, uint16_t length,
                                                       uint32_t sckHz)
{
    // USB: about 2 ms per request and 60 us per data byte at low speed.
    // ISP: 32 clocks and about 8 us of firmware per serial instruction.
    // Chip: 4.5 ms per flash page burnt, 9 ms per EEPROM byte.
    constexpr double kRequestUs = 2000, kUsbByteUs = 60, kFirmwareUs = 8, kPageUs = 4500, kEepromByteUs = 9000;
    // This is 32 clocks in microseconds plus the firmware time; at 375 kHz it is 8 + 32e6/375000 ≈
    // 93.3 µs per instruction. The max keeps a zero clock from dividing by zero.
    const double instructionUs = kFirmwareUs + 32e6 / std::max<uint32_t>(sckHz, 1);
    const double pageSize = (index & 0xFF) | ((index >> 4) & 0xF00);
    double us = kRequestUs;
    switch (request) {
    case kUsbaspTransmit:
    case kUsbaspEnableProg: us += instructionUs; break;
    case kUsbaspReadFlash:
    case kUsbaspReadEeprom: us += length * (kUsbByteUs + instructionUs); break;
    // For 200 bytes at 375 kHz with 64-byte pages: 2000 + 200 × 153.3 + 200 × 4500 / 64 ≈ 46,730
    // µs.
    case kUsbaspWriteFlash:
        // A page burns once per page size bytes; without pages, per byte.
        us += length * (kUsbByteUs + instructionUs) + length * kPageUs / (pageSize > 0 ? pageSize : 1);
        break;
    case kUsbaspWriteEeprom: us += length * (kUsbByteUs + instructionUs + kEepromByteUs); break;
    default: break;
    }
    return std::chrono::microseconds(static_cast<int64_t>(us));
}

}  // namespace morsk
