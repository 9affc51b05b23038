// What the window tells and protects: a changed buffer is not lost without
// a question, files and fuse transfers leave lines in their outcome's
// colour, the programmer's failure says why, station mode shows only what
// is true and locks what would change its run, and the device dialog.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include "chip_profile.h"
#include "device_dialog.h"
#include "device_selection.h"
#include "fuse_dialog.h"
#include "gui_support.h"
#include "hex_edit_base.h"
#include "link_state.h"
#include "sim_rig.h"
#include "translate.h"
#include "virtual_bench.h"
#include "virtual_programmer.h"

namespace morsk {
namespace {

using test::Click;
using test::WindowRig;
using Lines = std::vector<std::string>;

Lines LastLines(const WindowRig& rig, size_t n)
{
    const Lines all = rig.StatusLines();
    // Returns the last n status lines, or all of them when there are fewer than n.
    return {all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
}

// Types two digits over the first byte in the buffer editor and takes it.
void EditFirstByte(WindowRig& rig, const char* digits)
{
    // The handler is queued before the click because the buffer editor is modal. Control 1 accepts
    // the typed byte.
    rig.hand.Then([digits](QWidget* dialog) {
        auto* editor = Control<CHexEditBase>(dialog, 1040);
        editor->setFocus();
        QTest::keyClicks(editor->viewport(), QString::fromUtf8(digits));
        Click(dialog, 1);
    });
    Click(rig.window.get(), 1008);
}

TEST(WindowTidy, AChangedBufferAsksBeforeExitLoadReadOrClear)
{
    WindowRig rig("", test::Simulated());
    const std::string path = rig.dir.File("fw.hex");
    test::WriteFile(path, ":0100000000FF\n:00000001FF\n");
    rig.window->LoadFile(path);
    // The freshly loaded buffer is unmodified, so loading it raises no question.
    EXPECT_TRUE(rig.hand.boxes.empty());  // nothing to lose yet
    EditFirstByte(rig, "12");
    ASSERT_TRUE(rig.app->bufferModified);
    const std::string marked = rig.Text(1043);
    EXPECT_EQ(marked, ChecksumLine(rig.app->buffer.checksum, path + " (已修改)"));

    // "No" keeps the edit, every way the buffer could be lost.
    const size_t lines = rig.StatusLines().size();
    // Every way the edited buffer could be lost. Each one must ask, and on "No" must change
    // nothing.
    const struct {
        const char* name;
        std::function<void()> act;
    } ways[] = {
        {"退出", [&] { rig.window->MenuAction(32772)->trigger(); }},
        {"close box", [&] { rig.window->close(); }},
        {"Esc", [&] { QTest::keyClick(rig.window.get(), Qt::Key_Escape); }},
        {"读取", [&] { Click(rig.window.get(), 1027); }},
        {"载入文件", [&] { rig.window->LoadFile(path); }},
        {"清除缓冲区", [&] { rig.window->MenuAction(32775)->trigger(); }},
        {"选择器件, clearing the buffer",
         [&] {
             // With clear-on-chip-change on, a different chip would wipe the buffer, so the choice
             // has to ask first. The setting is turned back off afterwards so the remaining ways
             // are not affected.
             rig.app->settings.clearOnChipChange = true;
             rig.hand.Then([](QWidget* dialog) {
                 auto* devices = Control<QListWidget>(dialog, 1043);
                 devices->setCurrentRow(1);
                 Click(dialog, 1);
             });
             Click(rig.window.get(), 1007);
             // After "No" the device index stays 0, even though row 1 was picked.
             EXPECT_EQ(rig.app->settings.deviceIndex, 0);
             rig.app->settings.clearOnChipChange = false;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const size_t asked = rig.hand.boxes.size();
        // "No" is queued for the discard question the action should raise.
        rig.hand.answers.push_back(QMessageBox::No);
        way.act();
        // The short wait lets queued close and key events run before the checks.
        QTest::qWait(20);
        ASSERT_EQ(rig.hand.boxes.size(), asked + 1);
        EXPECT_EQ(rig.hand.boxes.back().text, kDiscardEditsQuestion);
        EXPECT_TRUE(rig.window->isVisible());
        EXPECT_EQ(rig.app->buffer.flash[0], 0x12);
        // The checksum line still carries the modified mark.
        EXPECT_EQ(rig.Text(1043), marked);
    }
    // None of the refused actions added a status line.
    EXPECT_EQ(rig.StatusLines().size(), lines);

    // "Yes" reads the chip over it; the buffer is the chip's now, unmarked,
    // and exit no longer asks.
    rig.hand.answers.push_back(QMessageBox::Yes);
    // "Yes" lets the read replace the edited buffer.
    Click(rig.window.get(), 1027);
    EXPECT_EQ(rig.StatusLines().back(), "读器件已完成!");
    // The simulated chip reads back 0xFF at address 0.
    EXPECT_EQ(rig.app->buffer.flash[0], 0xFF);
    EXPECT_FALSE(rig.app->bufferModified);
    EXPECT_EQ(rig.Text(1043).find("(已修改)"), std::string::npos);
    const size_t asked = rig.hand.boxes.size();
    rig.window->MenuAction(32772)->trigger();
    QTest::qWait(20);
    // The read cleared the modified flag, so exit closes without asking.
    EXPECT_EQ(rig.hand.boxes.size(), asked);
    EXPECT_FALSE(rig.window->isVisible());
}

TEST(WindowTidy, ExitWithYesLeavesTheEditsBehind)
{
    WindowRig rig;
    EditFirstByte(rig, "00");
    // Answering "Yes" to the single question lets the window close and drop the edit.
    rig.hand.answers.push_back(QMessageBox::Yes);
    rig.window->MenuAction(32772)->trigger();
    QTest::qWait(20);
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_FALSE(rig.window->isVisible());
}

// Pixels of the row's text in a colour like `colour` (in the grabbed list).
int PixelsLike(QListWidget* list, int row, const QColor& colour)
{
    // The grab is taken in viewport coordinates, the same ones visualItemRect uses.
    const QImage image = list->viewport()->grab().toImage();
    const QRect rect = list->visualItemRect(list->item(row));
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when each of its channels is within 39 of the target. This lets
            // antialiased text edges match.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

TEST(WindowTidy, FileLinesAndOutcomeColoursAlsoOnTheSelectedRow)
{
    WindowRig rig("", test::Simulated());
    auto* list = Control<QListWidget>(rig.window.get(), 1022);
    // These exact colours are expected on successful and failed lines.
    const QColor green(0, 140, 0);
    const QColor red(200, 0, 0);
    test::WriteFile(rig.dir.File("fw.hex"), ":0100000000FF\n:00000001FF\n");
    rig.window->LoadFile(rig.dir.File("fw.hex"));
    EXPECT_EQ(rig.StatusLines().back(), "已加载文件: fw.hex");
    rig.hand.Then(test::ChooseFile(rig.dir.File("x.hex")));
    rig.window->MenuAction(32781)->trigger();
    EXPECT_EQ(rig.StatusLines().back(), "已保存文件: x.hex");
    // A saved file's line is coloured as a success.
    EXPECT_EQ(list->item(list->count() - 1)->foreground().color(), green);

    const struct {
        const char* name;
        std::function<void(VirtualProgrammer*)> before;
        Lines last;
        QColor colour;
    } cases[] = {
        {"erased", [](VirtualProgrammer*) {}, {"擦除芯片...", "擦除芯片成功!"}, green},
        {"unplugged", [](VirtualProgrammer* sim) { sim->Unplug(); },
         {"下载器初始化出错!", LinkFailureLine(LinkFailure::NotFound).Render(Language::Chinese)}, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run in order on one rig, and the second one unplugs the programmer.
        c.before(AsVirtualProgrammer(rig.window->session().backend()));
        Click(rig.window.get(), 1024);
        EXPECT_EQ(LastLines(rig, 2), c.last);
        const int row = list->count() - 1;
        EXPECT_EQ(list->currentRow(), row);
        EXPECT_EQ(list->item(row)->foreground().color(), c.colour);
        // Drawn selected, the text keeps its colour on a pale mark.
        EXPECT_GT(PixelsLike(list, row, c.colour), 10);
        // No pixel may be in the palette's highlight colour: the selection mark is pale, not the
        // full highlight.
        EXPECT_EQ(PixelsLike(list, row, list->palette().color(QPalette::Highlight)), 0);
    }
    test::Screenshot(rig.window.get(), "status-colours.png");
}

TEST(WindowTidy, TheReasonTheProgrammerCouldNotStartHasItsOwnLine)
{
    const struct {
        const char* name;
        std::function<void(VirtualProgrammer*)> fault;
        LinkFailure reason;
    } cases[] = {
        {"none plugged in", [](VirtualProgrammer* sim) { sim->programmers.clear(); }, LinkFailure::NotFound},
        {"pulled out", [](VirtualProgrammer* sim) { sim->Unplug(); }, LinkFailure::NotFound},
        {"no access", [](VirtualProgrammer* sim) { sim->programmers = {false}; }, LinkFailure::AccessDenied},
        {"no answer", [](VirtualProgrammer* sim) { sim->enableRefused = true; }, LinkFailure::NoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so one fault does not carry into the next.
        WindowRig rig("", test::Simulated());
        c.fault(AsVirtualProgrammer(rig.window->session().backend()));
        Click(rig.window.get(), 1036);
        // The general error is followed by a line naming the case's link failure.
        EXPECT_EQ(LastLines(rig, 2), (Lines{"下载器初始化出错!", LinkFailureLine(c.reason).Render(Language::Chinese)}));
    }
    // In the interface's language.
    SetLanguage(Language::English);
    {
        WindowRig rig("", test::Simulated());
        AsVirtualProgrammer(rig.window->session().backend())->programmers = {false};
        Click(rig.window.get(), 1036);
        const Lines last = LastLines(rig, 2);
        EXPECT_EQ(last[0], "Error initialising the programmer!");
        // rfind(prefix, 0) == 0 is a starts-with test; the advice goes on past this prefix.
        EXPECT_EQ(last[1].rfind("No permission to open the programmer: install the udev rule", 0), 0u) << last[1];
    }
    SetLanguage(Language::Chinese);
}

TEST(WindowTidy, TheFuseDialogSaysWhatItDid)
{
    WindowRig rig("", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    // The low fuse read back should be exactly this 0xE4.
    sim->chip->fuses[0] = 0xE4;
    rig.hand.Then([&](QWidget* dialog) {
        auto* result = dialog->findChild<QLabel*>(QStringLiteral("fuseResult"));
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(result->text().isEmpty());
        // The values look read-only and take no typing.
        for (int id : {1054, 1016, 1017, 1018}) {
            auto* value = Control<QLineEdit>(dialog, id);
            EXPECT_TRUE(value->isReadOnly()) << id;
            // A value field uses the dialog's window colour as its base, so it looks read-only.
            EXPECT_EQ(value->palette().color(QPalette::Base), dialog->palette().color(QPalette::Window)) << id;
            EXPECT_EQ(value->focusPolicy(), Qt::NoFocus) << id;
        }
        Click(dialog, 1039);
        // Control 1039 reads the fuses; the result label and the last status line must agree.
        EXPECT_EQ(result->text().toStdString().rfind("读熔丝位成功: 低 0xE4, 高 0xD9, 扩展 0x", 0), 0u)
            << result->text().toStdString();
        EXPECT_EQ(rig.StatusLines().back(), result->text().toStdString());
        test::Screenshot(dialog, "fuse-dialog-result.png");
        // Control 1038 writes the fuses back and reports the same values.
        Click(dialog, 1038);
        EXPECT_EQ(result->text().toStdString().rfind("写熔丝位成功: 低 0xE4, 高 0xD9, 扩展 0x", 0), 0u)
            << result->text().toStdString();
        EXPECT_EQ(rig.StatusLines().back(), result->text().toStdString());
        // Without a programmer: the cause, its reason and the failed read.
        sim->Unplug();
        Click(dialog, 1039);
        // With the programmer gone, a read leaves the init error, its reason and the failed read,
        // in that order.
        EXPECT_EQ(LastLines(rig, 3),
                  (Lines{"下载器初始化出错!", LinkFailureLine(LinkFailure::NotFound).Render(Language::Chinese), "读熔丝位错误...!"}));
        EXPECT_EQ(result->text().toStdString(), "下载器初始化出错!，显示的熔丝位数值不是从芯片读出的。");
        Click(dialog, 2);
    });
    Click(rig.window.get(), 1031);
    // The next opening starts without the last result.
    rig.hand.Then([&](QWidget* dialog) {
        // The result label is cleared when the dialog opens again.
        EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("fuseResult"))->text().isEmpty());
        Click(dialog, 2);
    });
    Click(rig.window.get(), 1031);
}

TEST(WindowTidy, StationBannersAreCurrentAndItsDataIsLocked)
{
    // The ini gives the station an auto sequence. The simulated chip is removed so the station
    // starts out waiting.
    WindowRig rig("[SETUP]\nAUTO=213\n", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    sim->chip.reset();
    QLabel* label = rig.window->stationLabel();
    auto* hint = rig.window->findChild<QLabel*>(QStringLiteral("stationHint"));
    const int buttons[] = {1018, 1008, 1007, 1031, 1025};
    const int items[] = {32771, 32783, 32773, 32775, 32777, 1018, kMenuRestore};
    // Checks that every listed button and menu item is locked exactly when expected, while save
    // and exit stay available.
    const auto locked = [&](bool expected) {
        for (int id : buttons)
            EXPECT_EQ(rig.Enabled(id), !expected) << id;
        for (int id : items)
            EXPECT_EQ(rig.window->MenuAction(id)->isEnabled(), !expected) << id;
        // Saving and leaving change nothing of the run.
        EXPECT_TRUE(rig.window->MenuAction(32781)->isEnabled());
        EXPECT_TRUE(rig.window->MenuAction(32772)->isEnabled());
    };
    rig.app->buffer.flash[0] = 0x12;  // not an empty buffer: no question
    rig.window->MenuAction(kMenuStation)->trigger();
    ASSERT_TRUE(rig.window->stationMode());
    locked(true);

    // Another chip: the red banner, gone with the chip.
    ChipProfile other;
    ASSERT_TRUE(test::LoadShippedChip("ATMEGA16", other));
    sim->chip = VirtualChip::FromProfile(other);
    // The station polls for the chip, so the wrong-chip banner appears only after some delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == QStringLiteral("不是所选的器件"); }, 5000));
    test::Screenshot(rig.window.get(), "station-wrong-chip.png");
    sim->chip.reset();
    // Once the chip is gone, the banner goes back to waiting, and the hint asks for the next chip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == QStringLiteral("连续自动烧录: 等待器件"); }, 5000));
    EXPECT_EQ(hint->text().toStdString(), "请放入下一个器件");

    // Put in again and stopped while it is there: the stop says so, and
    // the wrong chip is no longer spoken of.
    sim->chip = VirtualChip::FromProfile(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text() == QStringLiteral("不是所选的器件"); }, 5000));
    // Pressing control 1028 stops the station while the wrong chip is still in place.
    Click(rig.window.get(), 1028);
    ASSERT_FALSE(rig.window->stationMode());
    // The label now reports the stop instead of the wrong chip.
    EXPECT_EQ(label->text().toStdString(), "连续自动烧录已停止");
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(hint->isVisible());
    locked(false);
    test::Screenshot(rig.window.get(), "station-stopped.png");

    // The next operation by hand: the stopped station is no news any more.
    Click(rig.window.get(), 1036);
    // A manual operation hides the stopped-station label.
    EXPECT_FALSE(label->isVisible());

    // Restarted: waiting, locked again; stopped: unlocked.
    rig.window->MenuAction(kMenuStation)->trigger();
    EXPECT_EQ(label->text().toStdString(), "连续自动烧录: 等待器件");
    EXPECT_TRUE(label->isVisible());
    locked(true);
    // A second trigger of the station item stops it and unlocks the window again.
    rig.window->MenuAction(kMenuStation)->trigger();
    locked(false);
}

TEST(WindowTidy, DeviceDialogLogoAtOpeningAndDoubleClickChooses)
{
    // With these saved indices the dialog opens showing the second manufacturer's logo.
    WindowRig rig("[SETUP]\nManufIndex=1\nDeviceIndex=0\n");
    rig.hand.Then([&](QWidget* dialog) {
        auto* logo = Control<QLabel>(dialog, 1048);
        EXPECT_EQ(static_cast<ManufacturerLogo>(logo->property("logo").toInt()), ManufacturerLogo::Microchip);
        EXPECT_FALSE(logo->pixmap().isNull());
        auto* manufacturers = Control<QListWidget>(dialog, 1042);
        QTest::mouseClick(manufacturers->viewport(), Qt::LeftButton, {},
                          manufacturers->visualItemRect(manufacturers->item(0)).center());
        auto* devices = Control<QListWidget>(dialog, 1043);
        const QPoint third = devices->visualItemRect(devices->item(2)).center();
        QTest::mouseClick(devices->viewport(), Qt::LeftButton, {}, third);
        // The double-click on the third device accepts the dialog. setup.ini then holds exactly
        // the two new indices.
        QTest::mouseDClick(devices->viewport(), Qt::LeftButton, {}, third);
    });
    Click(rig.window.get(), 1007);
    EXPECT_FALSE(rig.window->deviceDialog().isVisible());
    EXPECT_EQ(test::ReadFile(rig.dir.File("setup.ini")), "[SETUP]\nManufIndex=0\nDeviceIndex=2\n");
    EXPECT_EQ(rig.StatusLines().back(), Zh(ReportCode::Ready));
    // A saved index beyond the list: no picture rather than a wrong one.
    DeviceSelectionModel model;
    // A saved manufacturer index of 7 is past the end of the list, so the model shows no logo
    // rather than a wrong one.
    model.Open(MORSK_DEVICE_LIST, 7, 0);
    EXPECT_EQ(model.logo(), ManufacturerLogo::None);
}

}  // namespace
}  // namespace morsk
