// The stock USBasp firmware of the virtual programmer, driven by raw
// control transfers as the host will drive it.
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "sim_rig.h"

namespace morsk {
namespace {

using test::LoadShippedChip;

struct Stock {
    VirtualProgrammer sim;
    UsbHandle handle = 0;

    explicit Stock(const std::string& device, uint32_t maxSckHz = 0)
    {
        sim.firmware = Firmware::Usbasp;
        ChipProfile profile;
        EXPECT_TRUE(LoadShippedChip(device, profile)) << device;
        sim.chip = VirtualChip::FromProfile(profile);
        sim.chip->maxSckHz = maxSckHz;
        EXPECT_EQ(sim.Init(), 0);
        EXPECT_EQ(sim.Open({kProgrammerVendorId, kProgrammerProductId, 0, 1, 4, VirtualProgrammer::PortPath(0)},
                           &handle),
                  0);
    }

    int In(uint8_t request, uint16_t value, uint16_t index, uint8_t* data, uint16_t length)
    {
        return sim.ControlTransfer(handle, kVendorIn, request, value, index, data, length, 5000);
    }
    int Out(uint8_t request, uint16_t value, uint16_t index, std::vector<uint8_t> data)
    {
        return sim.ControlTransfer(handle, kVendorOut, request, value, index, data.data(),
                                   static_cast<uint16_t>(data.size()), 5000);
    }
    // The status byte of a request that answers one; -1 when it answered
    // another length.
    int Status(uint8_t request, uint16_t value = 0)
    {
        uint8_t data[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        return In(request, value, 0, data, 4) == 1 ? data[0] : -1;
    }
    // Clock, connect, enable: the enable's status.
    int Start(uint8_t sck = kUsbaspSckAuto)
    {
        EXPECT_EQ(Status(kUsbaspSetIspSck, sck), 0);
        uint8_t none[4];
        EXPECT_EQ(In(kUsbaspConnect, 0, 0, none, 4), 0);
        return Status(kUsbaspEnableProg);
    }
    std::array<uint8_t, 4> Transmit(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
    {
        std::array<uint8_t, 4> reply{};
        EXPECT_EQ(In(kUsbaspTransmit, static_cast<uint16_t>(a | b << 8), static_cast<uint16_t>(c | d << 8),
                     reply.data(), 4),
                  4);
        return reply;
    }
    uint8_t Answer(uint8_t a, uint8_t b, uint8_t c = 0, uint8_t d = 0) { return Transmit(a, b, c, d)[3]; }
    std::array<uint8_t, 3> Signature() { return {Answer(0x30, 0, 0), Answer(0x30, 0, 1), Answer(0x30, 0, 2)}; }

    // Memory moves in 200-byte blocks as a host would send them; `longAddress`
    // sends request 9 before each block instead of the address in wValue.
    void Write(uint8_t request, uint32_t address, const std::vector<uint8_t>& bytes, uint16_t pageSize,
               bool longAddress, bool last = true)
    {
        for (size_t at = 0; at < bytes.size(); at += 200) {
            const size_t n = std::min<size_t>(200, bytes.size() - at);
            const auto a = static_cast<uint32_t>(address + at);
            uint8_t flags = at == 0 ? kUsbaspBlockFirst : 0;
            if (last && at + n == bytes.size())
                flags |= kUsbaspBlockLast;
            if (longAddress) {
                ASSERT_EQ(In(kUsbaspSetLongAddress, static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16),
                             nullptr, 0),
                          0);
            }
            ASSERT_EQ(Out(request, static_cast<uint16_t>(a), UsbaspBlockIndex(pageSize, flags),
                          std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                               bytes.begin() + static_cast<long>(at + n))),
                      static_cast<int>(n));
        }
    }
    std::vector<uint8_t> Read(uint8_t request, uint32_t address, size_t length, bool longAddress)
    {
        std::vector<uint8_t> bytes(length);
        for (size_t at = 0; at < length; at += 200) {
            const auto n = static_cast<uint16_t>(std::min<size_t>(200, length - at));
            const auto a = static_cast<uint32_t>(address + at);
            if (longAddress) {
                EXPECT_EQ(In(kUsbaspSetLongAddress, static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16),
                             nullptr, 0),
                          0);
            }
            EXPECT_EQ(In(request, static_cast<uint16_t>(a), 0, bytes.data() + at, n), n);
        }
        return bytes;
    }
};

std::vector<uint8_t> Pattern(size_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

TEST(UsbaspFirmware, IdentifyFusesLockAndErase)
{
    struct Case {
        const char* device;
        std::array<uint8_t, 3> signature;
        std::array<uint8_t, 3> fuses;  // factory low, high, extended
    } cases[] = {
        {"ATMEGA8", {0x1E, 0x93, 0x07}, {0xE1, 0xD9, 0xFF}},
        {"ATMEGA2560", {0x1E, 0x98, 0x01}, {0x62, 0x99, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Stock s(c.device);
        ASSERT_EQ(s.Start(), 0);
        EXPECT_TRUE(s.sim.enabled());
        EXPECT_EQ(s.Signature(), c.signature);
        // The reply echoes the instruction shifted by one byte.
        EXPECT_EQ(s.Transmit(0x30, 0x00, 0x01, 0x00), (std::array<uint8_t, 4>{0x00, 0x30, 0x00, c.signature[1]}));

        EXPECT_EQ((std::array<uint8_t, 3>{s.Answer(0x50, 0x00), s.Answer(0x58, 0x08), s.Answer(0x50, 0x08)}),
                  c.fuses);
        s.Transmit(0xAC, 0xA0, 0x00, 0xE4);  // low fuse
        s.Transmit(0xAC, 0xA8, 0x00, 0xD1);  // high fuse
        EXPECT_EQ(s.Answer(0x50, 0x00), 0xE4);
        EXPECT_EQ(s.Answer(0x58, 0x08), 0xD1);
        EXPECT_EQ(s.sim.chip->fuses[0], 0xE4);

        s.Write(kUsbaspWriteFlash, 0, Pattern(64, 1), 64, false);
        EXPECT_EQ(s.Answer(0x58, 0x00), 0xFF);
        s.Transmit(0xAC, 0xE0, 0x00, 0xFC);
        EXPECT_EQ(s.Answer(0x58, 0x00), 0xFC);
        // Read-locked: the flash reads blank through the firmware.
        EXPECT_EQ(s.Read(kUsbaspReadFlash, 0, 4, false), std::vector<uint8_t>(4, 0xFF));

        s.Transmit(0xAC, 0x80, 0x00, 0x00);
        EXPECT_EQ(s.sim.chip->eraseCount, 1u);
        EXPECT_EQ(s.Answer(0x58, 0x00), 0xFF);
        EXPECT_EQ(s.Read(kUsbaspReadFlash, 0, 64, false), std::vector<uint8_t>(64, 0xFF));
    }
}

TEST(UsbaspFirmware, FlashPagesRoundTrip)
{
    struct Case {
        const char* device;
        uint32_t address;
        size_t length;  // not a whole number of pages: the last block burns the rest
        uint16_t pageSize;
        bool longAddress;
    } cases[] = {
        {"ATMEGA8", 0x0000, 1000, 64, false},
        {"ATMEGA8", 0x1C00, 1024, 64, true},
        // Across the 128 KiB line, where the extended address byte changes,
        // up to the last page.
        {"ATMEGA2560", 0x1FC00, 2000, 256, true},
        {"ATMEGA2560", 0x3FC00, 1024, 256, true},
        {"ATMEGA2560", 0x10000, 700, 256, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " at " << c.address);
        Stock s(c.device);
        ASSERT_EQ(s.Start(), 0);
        const std::vector<uint8_t> image = Pattern(c.length, static_cast<uint8_t>(c.address >> 8));
        s.Write(kUsbaspWriteFlash, c.address, image, c.pageSize, c.longAddress);
        const auto& flash = s.sim.chip->flash;
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin() + c.address));
        EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF),
                  static_cast<long>(flash.size() - c.length) +
                      std::count(image.begin(), image.end(), 0xFF));
        EXPECT_EQ(s.Read(kUsbaspReadFlash, c.address, c.length, c.longAddress), image);
    }
}

TEST(UsbaspFirmware, PartPageWaitsForTheLastBlock)
{
    Stock s("ATMEGA8");
    ASSERT_EQ(s.Start(), 0);
    // 100 bytes: one full page burns, the rest stays in the page buffer.
    s.Write(kUsbaspWriteFlash, 0, Pattern(100, 3), 64, false, /*last=*/false);
    EXPECT_EQ(s.sim.chip->flash[63], Pattern(100, 3)[63]);
    EXPECT_EQ(s.sim.chip->flash[64], 0xFF);
    // Page size 0 on a paged chip only loads the buffer: nothing burns.
    Stock bytewise("ATMEGA8");
    ASSERT_EQ(bytewise.Start(), 0);
    bytewise.Write(kUsbaspWriteFlash, 0, Pattern(100, 3), 0, false);
    EXPECT_EQ(bytewise.sim.chip->flash[0], 0xFF);
}

TEST(UsbaspFirmware, EepromBytesAndLongAddressRunsOn)
{
    for (const char* device : {"ATMEGA8", "ATMEGA2560"}) {
        SCOPED_TRACE(device);
        Stock s(device);
        ASSERT_EQ(s.Start(), 0);
        const std::vector<uint8_t> bytes = Pattern(300, 0x40);
        s.Write(kUsbaspWriteEeprom, 0x05, bytes, 0, false);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), s.sim.chip->eeprom.begin() + 5));
        EXPECT_EQ(s.sim.chip->eeprom[4], 0xFF);
        EXPECT_EQ(s.Read(kUsbaspReadEeprom, 0x05, 300, false), bytes);
        // After request 9 the address runs on from block to block and
        // wValue no longer counts.
        uint8_t got[20];
        ASSERT_EQ(s.In(kUsbaspSetLongAddress, 0x05, 0, nullptr, 0), 0);
        ASSERT_EQ(s.In(kUsbaspReadEeprom, 0x999, 0, got, 10), 10);
        ASSERT_EQ(s.In(kUsbaspReadEeprom, 0x999, 0, got + 10, 10), 10);
        EXPECT_TRUE(std::equal(got, got + 20, bytes.begin()));
        EXPECT_EQ(s.Answer(0xA0, 0x00, 0x05), bytes[0]);
        s.Transmit(0xC0, 0x00, 0x04, 0x5A);
        EXPECT_EQ(s.sim.chip->eeprom[4], 0x5A);
    }
}

TEST(UsbaspFirmware, Capabilities)
{
    Stock s("ATMEGA8");
    uint8_t caps[4] = {};
    EXPECT_EQ(s.In(kUsbaspGetCapabilities, 0, 0, caps, 4), 4);
    EXPECT_EQ((std::array<uint8_t, 4>{caps[0], caps[1], caps[2], caps[3]}),
              (std::array<uint8_t, 4>{0x01, 0, 0, 0}));
    s.sim.usbasp.capabilitiesStall = true;
    EXPECT_EQ(s.In(kUsbaspGetCapabilities, 0, 0, caps, 4), kUsbErrorPipe);
    // Requests the firmware does not know get an empty answer.
    EXPECT_EQ(s.In(0x55, 0, 0, caps, 4), 0);
}

TEST(UsbaspFirmware, SlowChipAnswersOnlyAtItsClock)
{
    Stock s("ATMEGA8", 8000);
    for (uint8_t sck = kUsbaspSckFastest; sck >= 1; --sck) {
        SCOPED_TRACE(testing::Message() << "index " << int(sck) << ", " << UsbaspSckHz(sck) << " Hz");
        const bool fits = UsbaspSckHz(sck) <= 8000;
        EXPECT_EQ(s.Start(sck), fits ? 0 : 1);
        EXPECT_EQ(s.sim.sckHz(), UsbaspSckHz(sck));
        EXPECT_EQ(s.Signature(), fits ? (std::array<uint8_t, 3>{0x1E, 0x93, 0x07})
                                      : (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    }
    // Auto is 375 kHz, or 8 kHz with the slow-clock jumper.
    EXPECT_EQ(s.Start(kUsbaspSckAuto), 1);
    EXPECT_EQ(s.sim.sckHz(), 375000u);
    s.sim.usbasp.slowClockJumper = true;
    EXPECT_EQ(s.Start(kUsbaspSckAuto), 0);
    // An index the firmware does not know is refused and changes nothing.
    EXPECT_EQ(s.Status(kUsbaspSetIspSck, 13), 1);
}

TEST(UsbaspFirmware, WhatDoesNotAnswer)
{
    // Chips of other families, an empty socket, a chip whose fuses cut
    // serial programming off: the enable reports 1 and nothing reads.
    for (const char* device : {"AT89S52", "NRF24LE1", "", "LOCKED"}) {
        SCOPED_TRACE(device);
        Stock s(*device && std::string(device) != "LOCKED" ? device : "ATMEGA8");
        if (!*device)
            s.sim.chip.reset();
        if (std::string(device) == "LOCKED")
            s.sim.chip->fuses[1] &= static_cast<uint8_t>(~0x80);  // RSTDISBL programmed
        EXPECT_EQ(s.Start(), 1);
        EXPECT_FALSE(s.sim.enabled());
        EXPECT_EQ(s.Transmit(0x30, 0x00, 0x00, 0x00), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
        s.Transmit(0xAC, 0x80, 0x00, 0x00);
        if (s.sim.chip) {
            EXPECT_EQ(s.sim.chip->eraseCount, 0u);
        }
    }
}

TEST(UsbaspFirmware, OurDialectMeetsTheStockFirmware)
{
    // What our own host sends first: connect with a family byte, the mode
    // request (here TPI_DISCONNECT, which releases the pins), the enable.
    // The enable's one status byte tells the firmwares apart.
    Stock s("ATMEGA8");
    uint8_t data[4] = {};
    EXPECT_EQ(s.In(kRequestConnect, 0x0002, 0x0000, data, 4), 0);
    EXPECT_EQ(s.In(kRequestModeAvr, 0, 0, data, 4), 0);
    EXPECT_EQ(s.In(kRequestEnable, 0x0002, 0x0000, data, 4), 1);
    EXPECT_EQ(data[0], 1);
    // Our firmware answers the same enable with four bytes.
    s.sim.firmware = Firmware::Own;
    EXPECT_EQ(s.In(kRequestConnect, 0x0002, 0x0000, data, 4), 4);
    EXPECT_EQ(s.In(kRequestModeAvr, 0, 0, data, 4), 4);
    EXPECT_EQ(s.In(kRequestEnable, 0x0002, 0x0000, data, 4), 4);
}

TEST(UsbaspFirmware, TransferTimeFollowsTheClock)
{
    using std::chrono::milliseconds;
    const auto Time = [](uint8_t request, uint16_t index, uint16_t length, uint8_t sck) {
        return VirtualProgrammer::RealTransferTime(Firmware::Usbasp, request, index, length, UsbaspSckHz(sck));
    };
    // A 200-byte block: slower clock, longer transfer; a write burns pages too.
    for (uint8_t sck = kUsbaspSckFastest; sck > 1; --sck)
        EXPECT_LT(Time(kUsbaspReadFlash, 0, 200, sck), Time(kUsbaspReadFlash, 0, 200, sck - 1));
    EXPECT_LT(Time(kUsbaspReadFlash, 0, 200, 10), Time(kUsbaspWriteFlash, UsbaspBlockIndex(64, 0), 200, 10));
    EXPECT_LT(Time(kUsbaspReadFlash, 0, 200, 10), milliseconds(40));
    // At 500 Hz one such block would outlast the 5 s timeout; at 8 kHz not.
    EXPECT_GT(Time(kUsbaspReadFlash, 0, 200, 1), milliseconds(5000));
    EXPECT_LT(Time(kUsbaspReadFlash, 0, 200, 5), milliseconds(5000));
    // Our firmware's times stay as measured.
    EXPECT_EQ(VirtualProgrammer::RealTransferTime(Firmware::Own, kRequestReadFlash, 0, 200, 0),
              VirtualProgrammer::RealTransferTime(kRequestReadFlash, 200));
}

}  // namespace
}  // namespace morsk
