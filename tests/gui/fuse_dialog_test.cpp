// The fuse dialog through its ids.
#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include "fuse_dialog.h"
#include "gui_support.h"
#include "virtual_bench.h"
#include "virtual_programmer.h"

namespace morsk {
namespace {

using test::Click;
using test::WindowRig;

// Reads a line edit in the dialog by id, such as 1016, 1018 and 1054, which hold the byte values
// as "0x" followed by two upper-case hex digits.
std::string Value(QWidget* dialog, int id)
{
    return Control<QLineEdit>(dialog, id)->text().toStdString();
}

// Drives the dialog from inside the hand's queued action, because the dialog is modal and the
// click on button 1031 only returns once it closes.
TEST(FuseDialog, OpensWithTheChipsLayoutAndEditsInPlace)
{
    WindowRig rig("", test::Simulated());  // ATMEGA8
    rig.hand.Then([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), "熔丝位设置");
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("warning"))->text().toStdString(),
                  "注意：请谨慎设置容丝位!");
        // Nothing read yet: the lock byte's factory value, no lock bit ticked.
        EXPECT_EQ(Value(dialog, 1018), "0xFF");
        // A ticked box stands for a 0 bit here: lock 0xFF has no 0 bits, so all eight lock boxes
        // stay clear.
        for (int id : {1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062})
            EXPECT_FALSE(Control<QCheckBox>(dialog, id)->isChecked()) << id;
        EXPECT_EQ(Value(dialog, 1054), "0xE1");
        // 0xE1 is 1110 0001, with four 0 bits, which matches the four ticked boxes 1028 to 1031.
        for (int id : {1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034})
            EXPECT_EQ(Control<QCheckBox>(dialog, id)->isChecked(), id >= 1028 && id <= 1031) << id;
        // Captions of the chip's layout; a disabled RSTDISBL, no SPIEN.
        auto* rstdisbl = Control<QCheckBox>(dialog, 1045);
        EXPECT_EQ(rstdisbl->text().toStdString(), "RSTDISBL");
        EXPECT_FALSE(rstdisbl->isEnabled());
        EXPECT_EQ(Control<QCheckBox>(dialog, 1043)->text().toStdString(), "----");
        for (auto [id, caption] : {std::pair{1, "确  定"}, {2, "取  消"}, {1037, "默  认"}, {1038, "写  入"},
                                   {1039, "读  取"}})
            EXPECT_EQ(Control<QPushButton>(dialog, id)->text().toStdString(), caption) << id;
        test::Screenshot(dialog, "fuse-dialog.png");

        // A click on a high box changes only the high byte.
        auto* bootrst = Control<QCheckBox>(dialog, 1035);
        QTest::mouseClick(bootrst, Qt::LeftButton, {}, QPoint(8, bootrst->height() / 2));
        // Default below gives 0xD9, and the BOOTRST click gives 0xD8; the two differ only in bit
        // 0.
        EXPECT_EQ(Value(dialog, 1016), "0xD8");
        EXPECT_EQ(Value(dialog, 1054), "0xE1");
        // Default resets the high byte and the lock byte but keeps the dialog open.
        Click(dialog, 1037);  // Default
        EXPECT_EQ(Value(dialog, 1016), "0xD9");
        EXPECT_EQ(Value(dialog, 1018), "0xFF");
        // A second toggle after Default clears bit 0 again, so OK stores 0xD8 and not 0xD9.
        QTest::mouseClick(bootrst, Qt::LeftButton, {}, QPoint(8, bootrst->height() / 2));
        Click(dialog, 1);  // OK keeps the edits
    });
    Click(rig.window.get(), 1031);
    EXPECT_EQ(rig.app->profile.fuseHigh, 0xD8);
    EXPECT_EQ(rig.app->profile.lock, 0xFF);

    // Cancel, and Esc, put back what the dialog opened with.
    for (bool escape : {false, true}) {
        // Each pass sets the high byte back to 0xD9 with Default, then leaves without OK; the
        // profile must still hold 0xD8.
        rig.hand.Then([escape](QWidget* dialog) {
            Click(dialog, 1037);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                Click(dialog, 2);
        });
        // Menu command 32780 opens the same dialog as button 1031.
        rig.window->MenuAction(32780)->trigger();
        EXPECT_EQ(rig.app->profile.fuseHigh, 0xD8);
    }
}

TEST(FuseDialog, ReadWriteAndTheGuard)
{
    WindowRig rig("", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    // fuses[0] is the byte shown in 1054 and fuses[1] the one Write changes, as the checks below
    // show.
    sim->chip->fuses[0] = 0xE4;
    sim->chip->lock = 0xFC;
    // With record on, the virtual programmer keeps the packets it receives, so an empty list
    // proves nothing was sent.
    sim->record = true;
    rig.hand.Then([&](QWidget* dialog) {
        Click(dialog, 1039);
        EXPECT_EQ(Value(dialog, 1054), "0xE4");
        // The lock byte as read: Lock1 and Lock2 programmed.
        EXPECT_EQ(Value(dialog, 1018), "0xFC");
        for (int id : {1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062})
            EXPECT_EQ(Control<QCheckBox>(dialog, id)->isChecked(), id == 1056 || id == 1057) << id;
        // Programming RSTDISBL asks first; "No" sends nothing.
        rig.app->profile.fuseHigh = 0x59;
        sim->packets.clear();
        rig.hand.answers.push_back(QMessageBox::No);
        // Write takes the high byte from the profile set just above, 0x59. That value differs from
        // the chip's 0xD9 only in bit 7, which is enough to raise the question.
        Click(dialog, 1038);
        EXPECT_TRUE(sim->packets.empty());
        EXPECT_EQ(sim->chip->fuses[1], 0xD9);
        ASSERT_EQ(rig.hand.boxes.size(), 1u);
        EXPECT_NE(rig.hand.boxes[0].text.find("编程 RSTDISBL"), std::string::npos);
        // "Yes" writes.
        rig.hand.answers.push_back(QMessageBox::Yes);
        Click(dialog, 1038);
        EXPECT_EQ(sim->chip->fuses[1], 0x59);
        // With the socket empty, Read and Write say the chip did not answer.
        const auto chip = sim->chip;
        sim->chip.reset();
        Click(dialog, 1039);
        Click(dialog, 1038);
        // Four boxes in all: the two questions about RSTDISBL, then one failure each for Read and
        // Write.
        ASSERT_EQ(rig.hand.boxes.size(), 4u);
        EXPECT_EQ(rig.hand.boxes[2].text,
                  "芯片没有应答（没有芯片、芯片型号不对或接触不良），显示的熔丝位数值不是从芯片读出的。");
        EXPECT_EQ(rig.hand.boxes[3].text, "芯片没有应答（没有芯片、芯片型号不对或接触不良），熔丝位没有写入芯片。");
        // A failed read leaves the values that were shown before.
        EXPECT_EQ(Value(dialog, 1054), "0xE4");
        sim->chip = chip;
        Click(dialog, 1);
    });
    Click(rig.window.get(), 1031);
    // The test expects the dialog's own errors to leave the window's failure count at zero.
    EXPECT_EQ(rig.app->failureCount, 0);
}

TEST(FuseDialog, AChipWithoutFuseBytesIsRefused)
{
    // DeviceIndex=28 selects a chip without fuse bytes; the next line checks which one.
    WindowRig rig("[SETUP]\nManufIndex=0\nDeviceIndex=28\n", test::Simulated());
    ASSERT_EQ(std::string(rig.app->profile.deviceName), "AT89S52");
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    sim->record = true;
    rig.hand.Then([&](QWidget* dialog) {
        // Even without fuse bytes the dialog opens and shows lock 0xFF.
        EXPECT_EQ(Value(dialog, 1018), "0xFF");
        Click(dialog, 1039);
        Click(dialog, 1038);
        ASSERT_EQ(rig.hand.boxes.size(), 2u);
        EXPECT_EQ(rig.hand.boxes[0].text, "此器件没有熔丝位, 不能读写熔丝位!");
        EXPECT_EQ(rig.hand.boxes[1].text, "此器件没有熔丝位, 不能读写熔丝位!");
        // The refusal happens before anything is sent to the programmer.
        EXPECT_TRUE(sim->packets.empty());
        Click(dialog, 2);
    });
    Click(rig.window.get(), 1031);
    EXPECT_EQ(rig.app->failureCount, 0);
}

// A stored choice past the list's end leaves no chip and nothing to show:
// the dialog stays shut and the status says why, from the button and the menu.
TEST(FuseDialog, NoChipOpensNoDialog)
{
    // ManufIndex=99 is past the list's end, so no profile loads, as asserted below.
    WindowRig rig("[SETUP]\nManufIndex=99\n");
    ASSERT_FALSE(rig.app->profileLoaded);
    bool opened = false;
    for (int round = 0; round < 2; ++round) {
        rig.hand.Then([&opened](QWidget* dialog) {
            opened = true;
            Click(dialog, 2);
        });
        if (round == 0)
            Click(rig.window.get(), 1031);
        else
            rig.window->MenuAction(32780)->trigger();
        // 50 ms gives the hand's 5 ms timer several ticks, so a dialog that opened would be
        // answered before the check.
        QTest::qWait(50);
        EXPECT_FALSE(opened) << round;
        EXPECT_EQ(rig.StatusLines().back(), Zh(ReportCode::Unsupported)) << round;
    }
    test::Screenshot(rig.window.get(), "no-chip-fuses.png");
}

TEST(FuseDialog, ALayoutLeavesNothingOfTheLastOne)
{
    WindowRig rig("[SETUP]\nManufIndex=0\nDeviceIndex=16\n");  // ATMEGA2560: layout Y
    ASSERT_EQ(std::string(rig.app->profile.deviceName), "ATMEGA2560");
    rig.hand.Then([](QWidget* dialog) {
        EXPECT_EQ(Control<QCheckBox>(dialog, 1045)->text().toStdString(), "OCDEN");
        Click(dialog, 2);
    });
    Click(rig.window.get(), 1031);
    // Overwriting the name switches the layout the next dialog uses, without choosing a chip
    // again.
    std::strcpy(rig.app->profile.deviceName, "ATTINY12");  // layout A
    rig.hand.Then([](QWidget* dialog) {
        auto* fuses = static_cast<FuseDialog*>(dialog);
        for (int row = 0; row < kFuseRows; ++row)
            for (int bit = 0; bit < 8; ++bit) {
                // Every box, enabled or not, is checked against the new layout, so no caption or
                // enabled state can stay behind from ATMEGA2560.
                const FuseSlot& slot = FuseLayoutFor("ATTINY12").bits[static_cast<size_t>(row)][static_cast<size_t>(bit)];
                QCheckBox* box = fuses->Box(static_cast<FuseRow>(row), bit);
                EXPECT_EQ(box->text().toStdString(), slot.caption);
                EXPECT_EQ(box->isEnabled(), slot.enabled);
            }
        Click(dialog, 2);
    });
    Click(rig.window.get(), 1031);
}

}  // namespace
}  // namespace morsk
