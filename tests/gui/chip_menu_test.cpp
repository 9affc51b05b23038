// Identifying the chip in the socket, and backing it up and restoring it,
// from the window.
#include <QAbstractItemModel>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <random>

#include "chip_backup.h"
#include "chip_watch.h"
#include "gui_support.h"
#include "identify.h"
#include "sim_rig.h"

namespace morsk {
namespace {

using test::Click;
constexpr auto Choose = test::ChooseFile;
using test::ModalHand;
using test::WindowRig;
using Lines = std::vector<std::string>;

void Socket(VirtualProgrammer* sim, const std::string& device)
{
    if (device.empty()) {
        sim->chip.reset();
        return;
    }
    ChipProfile profile;
    ASSERT_TRUE(test::LoadShippedChip(device, profile)) << device;
    sim->chip = VirtualChip::FromProfile(profile);
}

std::vector<std::string> LastLines(const WindowRig& rig, size_t n)
{
    const std::vector<std::string> all = rig.StatusLines();
    return {all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
}

TEST(ChipMenu, IdentifyOffersTheChipOrLetsTheUserPick)
{
    WindowRig rig("", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());

    // One match: asked, and yes selects it as the device dialog would.
    Socket(sim, "ATMEGA16");
    rig.hand.answers.push_back(QMessageBox::Yes);
    Click(rig.window.get(), 1033);
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.hand.boxes[0].text, "插座中的器件是 ATMEL/ATMEGA16。\n选择这个器件吗?");
    EXPECT_EQ(LastLines(rig, 3), (Lines{"器件ID:1E 94 03", "插座中的器件是: ATMEL/ATMEGA16", "准备就绪！"}));
    EXPECT_STREQ(rig.app->profile.deviceName, "ATMEGA16");
    EXPECT_NE(test::ReadFile(rig.dir.File("setup.ini")).find("DeviceIndex="), std::string::npos);
    // Asked again with the chip selected: nothing to ask.
    rig.window->MenuAction(kMenuIdentify)->trigger();
    EXPECT_EQ(rig.hand.boxes.size(), 1u);

    // Chips that share a signature: a pick among them.
    Socket(sim, "NRF24LE1");
    rig.hand.Then([](QWidget* dialog) {
        auto* pick = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->comboBoxItems(),
                  (QStringList{QStringLiteral("NORDIC/NRF24LE1"), QStringLiteral("NORDIC/NRF24LU1P-F16"),
                               QStringLiteral("NORDIC/NRF24LU1P-F32")}));
        pick->setTextValue(QStringLiteral("NORDIC/NRF24LU1P-F32"));
        pick->accept();
    });
    rig.window->MenuAction(kMenuIdentify)->trigger();
    EXPECT_STREQ(rig.app->profile.deviceName, "NRF24LU1P-F32");

    // Nothing in the socket, and a signature that no chip of the list has:
    // said, nothing asked, the selection stays.
    Socket(sim, "");
    Click(rig.window.get(), 1033);
    EXPECT_EQ(LastLines(rig, 1), (Lines{"找不到器件!"}));
    Socket(sim, "ATMEGA8");
    sim->chip->signature[2] = 0x99;
    Click(rig.window.get(), 1033);
    EXPECT_EQ(LastLines(rig, 2), (Lines{"器件ID:1E 93 99", Zh(ReportCode::NotInDeviceList)}));
    EXPECT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_STREQ(rig.app->profile.deviceName, "NRF24LU1P-F32");
}

TEST(ChipMenu, BackupAndRestoreFromTheFileMenu)
{
    WindowRig rig("", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    std::mt19937 random(4);
    for (uint8_t& b : sim->chip->flash)
        b = static_cast<uint8_t>(random());
    for (uint8_t& b : sim->chip->eeprom)
        b = static_cast<uint8_t>(random());
    sim->chip->fuses[0] = 0xE4;
    sim->chip->lock = 0xFE;
    const VirtualChip original = *sim->chip;
    const DataBuffer buffer = rig.app->buffer;
    const std::string file = rig.dir.File("m8.hex");

    rig.hand.Then(Choose(file));
    rig.window->MenuAction(kMenuBackup)->trigger();
    EXPECT_EQ(LastLines(rig, 1), (Lines{Zh(ReportCode::BackupDone, file)}));
    EXPECT_EQ(rig.app->buffer.flash, buffer.flash);  // the data buffer is not touched

    // An erased chip; the lock byte asks first, and no keeps it erased.
    Socket(sim, "ATMEGA8");
    rig.hand.Then(Choose(file));
    rig.hand.answers.push_back(QMessageBox::No);
    rig.window->MenuAction(kMenuRestore)->trigger();
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.hand.boxes[0].text, "恢复这个备份时: 锁定位 FE 将禁止再写入器件。\n器件以后可能不能再用这个编程器编程。\n仍然恢复吗?");
    EXPECT_EQ(sim->chip->eraseCount, 0u);

    rig.hand.Then(Choose(file));
    rig.hand.answers.push_back(QMessageBox::Yes);
    rig.window->MenuAction(kMenuRestore)->trigger();
    EXPECT_EQ(LastLines(rig, 1), (Lines{Zh(ReportCode::RestoreDone)}));
    EXPECT_EQ(sim->chip->flash, original.flash);
    EXPECT_EQ(sim->chip->eeprom, original.eeprom);
    EXPECT_EQ(sim->chip->fuses[0], 0xE4);
    EXPECT_EQ(sim->chip->lock, 0xFE);
}

}  // namespace
}  // namespace morsk

namespace morsk {
namespace {

// Station mode: a pass, the chip out, a failing chip in, stopped with 取消.
TEST(StationMode, APassAFailAndCancel)
{
    WindowRig rig("[SETUP]\nAUTO=213\n[SERIAL]\nEnabled=1\nAddress=0x1FF0\nNext=7\n", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    rig.app->buffer.flash[0] = 0x12;  // not an empty buffer: no question
    rig.window->MenuAction(kMenuStation)->trigger();
    ASSERT_TRUE(rig.window->stationMode());
    EXPECT_FALSE(Control<QPushButton>(rig.window.get(), 1025)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(rig.window.get(), 1028)->isEnabled());
    QLabel* label = rig.window->stationLabel();
    auto* hint = rig.window->findChild<QLabel*>(QStringLiteral("stationHint"));
    // The banner as each status line of a run arrives: the chip is being
    // written, not waited for.
    std::vector<std::string> banners;
    auto* list = Control<QListWidget>(rig.window.get(), 1022);
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, label, [&] {
        if (banners.empty())
            test::Screenshot(rig.window.get(), "station-busy.png");
        banners.push_back(label->text().toStdString());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().startsWith(QStringLiteral("通过")); }, 5000));
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(banners.front(), "连续自动烧录: 正在烧录 #1, 请勿取出器件");
    EXPECT_EQ(std::count(banners.begin(), banners.end(), "连续自动烧录: 等待器件"), 0);
    EXPECT_EQ(label->text().toStdString(), "通过  #1   序列号 7");
    test::Screenshot(rig.window.get(), "station-pass.png");
    EXPECT_EQ(sim->chip->flash[0x1FF0], 7);
    EXPECT_EQ(hint->text().toStdString(), "请取出器件");
    // Left in: not programmed again.
    QTest::qWait(800);
    EXPECT_EQ(rig.app->successCount, 1);

    sim->chip.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint->text().endsWith(QStringLiteral("请放入下一个器件")); }, 5000));
    // The socket is empty: the banner waits, the last result stays below it.
    EXPECT_EQ(label->text().toStdString(), "连续自动烧录: 等待器件");
    EXPECT_EQ(hint->text().toStdString(), "通过  #1   序列号 7  ——  请放入下一个器件");
    Socket(sim, "ATMEGA8");
    std::fill(sim->chip->flash.begin(), sim->chip->flash.end(), 0x00);  // not erased: its verify fails
    banners.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().startsWith(QStringLiteral("失败")); }, 5000));
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(banners.front(), "连续自动烧录: 正在烧录 #2, 请勿取出器件");
    EXPECT_EQ(label->text().toStdString(), "失败  #2");
    test::Screenshot(rig.window.get(), "station-fail.png");
    EXPECT_EQ(hint->text().toStdString(), "效验器件失败!  ——  请取出器件");
    EXPECT_EQ(rig.app->failureCount, 1);
    // 8 went out with the flash before the verify failed: used up, not back.
    EXPECT_NE(test::ReadFile(rig.dir.File("setup.ini")).find("Next=9\n"), std::string::npos);

    Click(rig.window.get(), 1028);
    EXPECT_FALSE(rig.window->stationMode());
    EXPECT_FALSE(rig.window->MenuAction(kMenuStation)->isChecked());
    EXPECT_TRUE(Control<QPushButton>(rig.window.get(), 1025)->isEnabled());
}

// A programmer the user may not open: the window says so in a box once per
// change of state, not once per poll of the station nor per click.
TEST(StationMode, AProgrammerThatCannotBeOpenedGetsOneBoxPerChangeOfState)
{
    WindowRig rig("[SETUP]\nAUTO=213\n", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    rig.app->buffer.flash[0] = 0x12;  // not an empty buffer: no question
    std::vector<ModalHand::Box>& boxes = rig.hand.boxes;
    const ModalHand::Box refused{"Could not open USB device", ""};
    sim->programmers = {false};
    Click(rig.window.get(), 1036);
    Click(rig.window.get(), 1036);
    EXPECT_EQ(boxes, std::vector<ModalHand::Box>{refused});

    // Several polls of the station.
    rig.window->MenuAction(kMenuStation)->trigger();
    ASSERT_TRUE(rig.window->stationMode());
    QTest::qWait(6 * kWatchPollMs);
    EXPECT_EQ(boxes, std::vector<ModalHand::Box>{refused});
    EXPECT_EQ(rig.window->stationLabel()->text().toStdString(), Zh(ReportCode::ProgrammerInitFailed));
    // Unplugged and back, still without access: a new state, one more box.
    sim->programmers = {};
    QTest::qWait(4 * kWatchPollMs);
    sim->programmers = {false};
    QTest::qWait(6 * kWatchPollMs);
    EXPECT_EQ(boxes, (std::vector<ModalHand::Box>{refused, refused}));
    Click(rig.window.get(), 1028);
    EXPECT_FALSE(rig.window->stationMode());
}

}  // namespace
}  // namespace morsk

namespace morsk {
namespace {

// Before programming an empty buffer the window asks once: 否 does
// nothing, 是 programs. Station mode asks when it starts; a sequence
// without a Program step asks nothing. A buffer beyond the chip is refused
// without a question, and nothing reaches the programmer.
TEST(ProgramGuards, AnEmptyBufferIsProgrammedOnlyWhenTheUserSaysSo)
{
    WindowRig rig("[SETUP]\nAUTO=213\n", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    sim->record = true;
    const ModalHand::Box question{kBlankBufferQuestion, kWindowCaption};
    // A picture of the question, taken while it is open.
    QTimer picture;
    bool pictured = false;
    QObject::connect(&picture, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && !pictured) {
            pictured = true;
            test::Screenshot(box, "blank-buffer-question.png");
        }
    });
    picture.start(1);

    for (const int button : {1025, 1037}) {
        SCOPED_TRACE(button);
        rig.hand.boxes.clear();
        sim->packets.clear();
        const std::vector<std::string> before = rig.StatusLines();
        rig.hand.answers.push_back(QMessageBox::No);
        Click(rig.window.get(), button);
        EXPECT_EQ(rig.hand.boxes, (std::vector<ModalHand::Box>{question}));
        EXPECT_EQ(rig.StatusLines(), before);
        EXPECT_TRUE(sim->packets.empty());

        rig.hand.answers.push_back(QMessageBox::Yes);
        Click(rig.window.get(), button);
        EXPECT_EQ(rig.hand.boxes.size(), 2u);
        EXPECT_EQ(rig.StatusLines().back(), button == 1025 ? "编程器件完成!" : "自动已完成!");
    }
    picture.stop();

    rig.hand.boxes.clear();
    rig.hand.answers.push_back(QMessageBox::No);
    rig.window->MenuAction(kMenuStation)->trigger();
    EXPECT_EQ(rig.hand.boxes, (std::vector<ModalHand::Box>{question}));
    EXPECT_FALSE(rig.window->stationMode());
    EXPECT_FALSE(rig.window->MenuAction(kMenuStation)->isChecked());

    // Erase and blank check need no image.
    SetAutoSequence(rig.app->settings, "254");
    Click(rig.window.get(), 1037);
    EXPECT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.StatusLines().back(), "自动已完成!");

    // Data past the ATMEGA8's 8 KiB: refused, not asked.
    SetAutoSequence(rig.app->settings, "213");
    rig.app->buffer.flash[0x2100] = 0x00;
    sim->packets.clear();
    const std::string refused =
        Zh(ReportCode::ImageBeyondChip, "数据直到地址 0x2100, 但 flash (ATMEGA8) 只有 8192 字节");
    Click(rig.window.get(), 1025);
    Click(rig.window.get(), 1037);
    rig.window->MenuAction(kMenuStation)->trigger();
    EXPECT_EQ(LastLines(rig, 3), (Lines{refused, refused, refused}));
    EXPECT_FALSE(rig.window->stationMode());
    EXPECT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_TRUE(sim->packets.empty());
}

}  // namespace
}  // namespace morsk
