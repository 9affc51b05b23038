// The stock USBasp firmware's wire, as its public protocol defines it: the
// vendor requests, the block flags and the ISP clock indices, and the AVR
// serial instructions it sends one by one for the memories.
#pragma once

#include <cstdint>

namespace morsk {

enum UsbaspRequest : uint8_t {
    kUsbaspConnect = 1,         // drives the ISP pins at the clock set by request 10
    kUsbaspDisconnect = 2,
    kUsbaspTransmit = 3,        // one serial instruction in wValue lo/hi, wIndex lo/hi; 4 bytes back
    kUsbaspReadFlash = 4,
    kUsbaspEnableProg = 5,      // one status byte: 0 the target answered, 1 it did not
    kUsbaspWriteFlash = 6,
    kUsbaspReadEeprom = 7,
    kUsbaspWriteEeprom = 8,
    kUsbaspSetLongAddress = 9,  // 32-bit address: wValue the low half, wIndex the high half
    kUsbaspSetIspSck = 10,      // clock index in wValue lo; one status byte
    kUsbaspTpiConnect = 11,
    kUsbaspTpiDisconnect = 12,  // releases the pins: an enable after it finds nothing
    kUsbaspTpiRawRead = 13,
    kUsbaspTpiRawWrite = 14,
    kUsbaspTpiReadBlock = 15,
    kUsbaspTpiWriteBlock = 16,
    kUsbaspGetCapabilities = 127,  // 4 bytes; unknown to old firmware
};

// Block writes (requests 6, 8): wIndex lo = page size bits 7-0; wIndex hi
// = flags in bits 3-0, page size bits 11-8 in bits 7-4. Page size 0 writes
// byte by byte.
inline constexpr uint8_t kUsbaspBlockFirst = 0x01;
inline constexpr uint8_t kUsbaspBlockLast = 0x02;
inline constexpr uint16_t UsbaspBlockIndex(uint16_t pageSize, uint8_t flags)
{
    return static_cast<uint16_t>((pageSize & 0xFF) | ((flags & 0x0F) << 8) | ((pageSize & 0xF00) << 4));
}

// GETCAPABILITIES bit 0: the firmware speaks TPI.
inline constexpr uint32_t kUsbaspCapTpi = 0x01;

// ISP clock indices of request 10, fastest first:
//   12 1.5 MHz, 11 750 kHz, 10 375 kHz, 9 187.5 kHz, 8 93.75 kHz, 7 32 kHz,
//   6 16 kHz, 5 8 kHz, 4 4 kHz, 3 2 kHz, 2 1 kHz, 1 500 Hz;
//   0 auto: 375 kHz, or 8 kHz with the slow-clock jumper set.
inline constexpr uint8_t kUsbaspSckAuto = 0;
inline constexpr uint8_t kUsbaspSckFastest = 12;
inline constexpr uint32_t kUsbaspSckAutoHz = 375000;
inline constexpr uint32_t kUsbaspSckJumperHz = 8000;
// The clock of an index in Hz; 0 for auto and for an index the firmware
// does not know.
inline constexpr uint32_t UsbaspSckHz(uint8_t index)
{
    constexpr uint32_t kHz[kUsbaspSckFastest + 1] = {0,     500,   1000,  2000,   4000,   8000,   16000,
                                                     32000, 93750, 187500, 375000, 750000, 1500000};
    return index <= kUsbaspSckFastest ? kHz[index] : 0;
}

// AVR serial instructions for the memories, byte by byte. Program memory
// is addressed in words; bit 3 of the first byte picks the high byte.
inline constexpr uint8_t kSpiHighByte = 0x08;
inline constexpr uint8_t kSpiReadProgram = 0x20;          // 20/28 aH aL 00: byte in reply byte 3
inline constexpr uint8_t kSpiLoadPage = 0x40;             // 40/48 00 aL data: into the page buffer
inline constexpr uint8_t kSpiWritePage = 0x4C;            // 4C aH aL 00: burns the page holding word a
inline constexpr uint8_t kSpiLoadExtendedAddress = 0x4D;  // 4D 00 ext 00: word address bits 23-16
inline constexpr uint8_t kSpiReadEeprom = 0xA0;           // A0 aH aL 00
inline constexpr uint8_t kSpiWriteEeprom = 0xC0;          // C0 aH aL data
inline constexpr uint8_t kSpiProgrammingEnable[4] = {0xAC, 0x53, 0x00, 0x00};

}  // namespace morsk
