#include <gtest/gtest.h>

#include "identify.h"
#include "sim_rig.h"

namespace morsk {
namespace {

TEST(Identify, SignatureNotInTheListAndNothingWritten)
{
    test::Rig rig("ATMEGA8");
    rig.app->paths.deviceList = MORSK_DEVICE_LIST;
    const uint8_t unknown[3] = {0x1E, 0x99, 0x99};
    std::copy_n(unknown, 3, rig.sim.chip->signature);
    const IdentifyResult found = IdentifyChipInSocket(*rig.app);
    EXPECT_TRUE(found.programmerStarted);
    EXPECT_TRUE(found.signatureRead);
    EXPECT_TRUE(std::equal(unknown, unknown + 3, found.signature));
    EXPECT_TRUE(found.matches.empty());
    // Only framing requests and signature reads: no write, no erase.
    for (const SetupPacket& p : rig.sim.packets) {
        EXPECT_NE(p.request, kRequestWriteFlash);
        EXPECT_NE(p.request, kRequestWriteEeprom);
        if (p.request == kRequestSpi) {
            EXPECT_TRUE(p.Setup(0) == kSpiAvrSignature || p.Setup(0) == kSpiAt89Signature || p.Setup(0) == 0x00);
        }
    }
    EXPECT_FALSE(rig.sim.enabled());  // every cycle left

    // The programmer pulled out.
    rig.sim.Unplug();
    EXPECT_FALSE(IdentifyChipInSocket(*rig.app).programmerStarted);
}

// What identify says: the NORDIC chips of the list cannot be told apart,
// once, naming the selected one when it is a NORDIC chip; an empty socket
// is "找不到器件!" whatever is selected.
TEST(Identify, StatusLinesByFamily)
{
    using Lines = std::vector<std::string>;
    const std::string nordic = "NORDIC/NRF24LE1、NORDIC/NRF24LU1P-F16、NORDIC/NRF24LU1P-F32";
    struct Case {
        const char* selected;
        const char* socket;  // "" for none
        Lines lines;
    } cases[] = {
        {"NRF24LE1", "NRF24LU1P-F32",
         {"器件ID:00 00 00", "插座中的器件是: " + nordic, "NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LE1"}},
        {"ATMEGA8", "NRF24LE1", {"器件ID:00 00 00", "插座中的器件是: " + nordic, "NORDIC 器件无法通过ID区分"}},
        {"ATMEGA8", "AT89S52", {"器件ID:1E 52 06", "插座中的器件是: ATMEL/AT89S52"}},
        {"NRF24LE1", "", {"找不到器件!"}},
        {"AT89S52", "", {"找不到器件!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + " / " + c.socket);
        test::Rig rig(c.selected);
        rig.app->paths.deviceList = MORSK_DEVICE_LIST;
        rig.Socket(c.socket);
        ReportIdentified(*rig.app, IdentifyChipInSocket(*rig.app));
        EXPECT_EQ(rig.ui.lines, c.lines);
    }
}

}  // namespace
}  // namespace morsk
