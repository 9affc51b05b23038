// The file and buffer menus, the recent files, exit, cancel and reset, as a
// user reaches them.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

#include "buffer_editor_dialog.h"
#include "gui_support.h"
#include "hex_edit_base.h"
#include "virtual_bench.h"
#include "virtual_programmer.h"

namespace morsk {
namespace {

using test::Click;
// Alias for the helper that builds a file-dialog answer, so queued handlers read as Choose(path).
constexpr auto Choose = test::ChooseFile;
using test::ModalHand;
using test::WindowRig;
using Lines = std::vector<std::string>;

// Fills a patterned buffer, saves it as binary, HEX and EEPROM files, then reloads each flash file
// together with the EEPROM file into an erased buffer and expects the saved checksum back each
// time.
TEST(Menus, SaveThenLoadGivesTheSameChecksum)
{
    WindowRig rig;
    // Every third flash byte takes the low byte of its index, and every fifth EEPROM byte takes
    // its index XORed with 0x5A. All other bytes keep the erased value that the dump shows as FF.
    for (uint32_t i = 0; i < 8192; i += 3)
        rig.app->buffer.flash[i] = static_cast<uint8_t>(i);
    for (uint32_t i = 0; i < 512; i += 5)
        rig.app->buffer.eeprom[i] = static_cast<uint8_t>(i ^ 0x5A);
    // The view and checksum are refreshed before the copy is taken, so saved.checksum is the value
    // every later load has to reproduce.
    ComposeView(rig.app->buffer, rig.app->profile);
    RefreshChecksum(*rig.app);
    const DataBuffer saved = rig.app->buffer;
    for (const char* name : {"out.bin", "out.hex", "out.eep"}) {
        SCOPED_TRACE(name);
        // The answer is queued before the trigger because the file dialog is modal; the hand
        // answers it as soon as it opens.
        rig.hand.Then(Choose(rig.dir.File(name)));
        rig.window->MenuAction(32781)->trigger();
        EXPECT_EQ(rig.Text(1043), ChecksumLine(saved.checksum, rig.dir.File(name)));  // names the saved file
    }
    // Loaded back into an erased buffer: the same images.
    ClearBuffer(*rig.app);
    // The binary flash image and the EEPROM file are loaded together, so both memories are
    // restored before the checksum is compared.
    for (const char* name : {"out.bin", "out.eep"})
        rig.window->LoadFile(rig.dir.File(name));
    EXPECT_EQ(rig.app->buffer.checksum, saved.checksum);
    ClearBuffer(*rig.app);
    for (const char* name : {"out.hex", "out.eep"})
        rig.window->LoadFile(rig.dir.File(name));
    EXPECT_EQ(rig.app->buffer.checksum, saved.checksum);
    // The HEX route is also compared byte for byte, since two different images could share a
    // checksum.
    EXPECT_EQ(rig.app->buffer.flash, saved.flash);

    // "以文本保存": a text dump of the view.
    rig.hand.Then(Choose(rig.dir.File("dump.txt")));
    rig.window->MenuAction(32776)->trigger();
    const std::string dump = test::ReadFile(rig.dir.File("dump.txt"));
    // In the first 16 bytes, indices 0, 3, 6, 9, 12 and 15 hold their own values (00, 03 … 0F) and
    // the rest hold FF. The text column then starts at "|".
    EXPECT_EQ(dump.substr(0, 60), "00000000  00 FF FF 03 FF FF 06 FF FF 09 FF FF 0C FF FF 0F  |");
    // The dump has one line per 16 bytes of the view: (8192 + 512) / 16 = 544 newlines. That count
    // only works out if it covers flash and EEPROM both.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), (8192 + 512) / 16);
}

// The recent-files list is written to setup.ini, read back by a new window, and loses any entry
// whose file no longer opens.
TEST(Menus, TheRecentFilesSurviveARestartAndDropAVanishedFile)
{
    std::string ini;
    {
        WindowRig rig;
        for (const char* name : {"a.hex", "b.hex"}) {
            // Each file is a one-record Intel HEX image that puts 0x01 at address 0, followed by
            // the end record.
            test::WriteFile(rig.dir.File(name), ":0100000001FE\n:00000001FF\n");
            rig.window->LoadFile(rig.dir.File(name));
        }
        rig.window->LoadFile(rig.dir.File("a.hex"));  // again: moves to the top, once
        ini = test::ReadFile(rig.dir.File("setup.ini"));
        EXPECT_NE(ini.find("[RECENT]\nFile1=" + rig.dir.File("a.hex") + "\nFile2=" + rig.dir.File("b.hex")),
                  std::string::npos) << ini;
        // The unused third slot is still written, with an empty value.
        EXPECT_NE(ini.find("File3=\n"), std::string::npos);
        EXPECT_EQ(ini.find("[SETUP]"), std::string::npos);  // the specified keys are not touched
    }
    // A new window over the same folder finds the list.
    WindowRig rig(ini);
    test::WriteFile(rig.dir.File("a.hex"), ":0100000001FE\n:00000001FF\n");
    const std::string a = rig.dir.File("a.hex");
    // The list names files of the first folder, which is gone with it.
    QMenu* recent = rig.window->recentMenu();
    // Only two actions appear, because the empty slot makes no menu entry.
    ASSERT_EQ(recent->actions().size(), 2);
    QAction* first = rig.window->findChild<QAction*>(QStringLiteral("recent1"));
    ASSERT_NE(first, nullptr);
    // The entry points into the first rig's folder, so the open fails. The system's error text
    // reaches the single message box.
    first->trigger();
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_NE(rig.hand.boxes[0].text.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(recent->actions().size(), 1);  // dropped from the list
    // Loading the file through the window puts it back at the top of the list as recent1.
    rig.window->LoadFile(a);
    rig.window->findChild<QAction*>(QStringLiteral("recent1"))->trigger();  // loads as 载入文件 does
    // 8704 = 8192 flash + 512 EEPROM bytes of 0xFF. Address 0 holds 0x01 instead of 0xFF, which
    // takes 0xFE off the sum.
    EXPECT_EQ(rig.Text(1043), ChecksumLine(0xFFu * 8704 - 0xFE, a));
    test::Screenshot(rig.window.get(), "recent-menu-window.png");
}

TEST(Menus, ClearEditAndTheBufferOptions)
{
    WindowRig rig;
    test::WriteFile(rig.dir.File("fw.hex"), ":0100000000FF\n:00000001FF\n");
    rig.window->LoadFile(rig.dir.File("fw.hex"));
    rig.window->MenuAction(32775)->trigger();  // 清除缓冲区
    // An erased buffer sums to 0xFF for each of its 8704 bytes, and the line no longer names a
    // file.
    EXPECT_EQ(rig.Text(1043), ChecksumLine(0xFFu * 8704, ""));
    EXPECT_EQ(rig.app->buffer.flash[0], 0xFF);

    // An edit reaches both images on OK, and not on Cancel; the address
    // line follows the caret; the options are kept.
    for (const bool ok : {false, true}) {
        // The first pass cancels and the second accepts. The same keystrokes must reach the buffer
        // only on the second pass.
        rig.hand.Then([ok](QWidget* dialog) {
            auto* editor = Control<CHexEditBase>(dialog, 1040);
            editor->setFocus();
            // Typing "12" at the start overwrites the first flash byte.
            QTest::keyClicks(editor->viewport(), QStringLiteral("12"));
            // The last byte of the view is the EEPROM's last.
            QTest::keyClick(editor->viewport(), Qt::Key_End);
            // 0x21FF = 8703, the last index of the 8704-byte view, which is EEPROM byte 511.
            EXPECT_EQ(Control<QLabel>(dialog, 1046)->text().toStdString(), "地  址: 000021FFH");
            // Left steps back onto the last byte, so "34" overwrites EEPROM byte 511.
            QTest::keyClick(editor->viewport(), Qt::Key_Left);
            QTest::keyClicks(editor->viewport(), QStringLiteral("34"));
            Control<QCheckBox>(dialog, 1048)->setChecked(true);
            Click(dialog, ok ? 1 : 2);
        });
        rig.window->MenuAction(32773)->trigger();  // 编辑
        EXPECT_EQ(rig.app->buffer.flash[0], ok ? 0x12 : 0xFF);
        EXPECT_EQ(rig.app->buffer.eeprom[511], ok ? 0x34 : 0xFF);
        EXPECT_EQ(rig.app->settings.clearOnLoad, ok);
    }
    // Two of the 8704 bytes now differ from 0xFF: 0xFF × 8702 + 0x12 + 0x34. The name part carries
    // only the modified mark.
    EXPECT_EQ(rig.Text(1043), ChecksumLine(0xFFu * 8702 + 0x12 + 0x34, " (已修改)"));
    // The accepted option is written at once to setup.ini, next to the other buffer key.
    EXPECT_NE(test::ReadFile(rig.dir.File("setup.ini")).find("[BUFFER]\nClearOnChipChange=0\nClearOnLoad=1"),
              std::string::npos);
    // With it on, a load starts from an erased buffer (once the edits may go).
    rig.hand.answers.push_back(QMessageBox::Yes);
    rig.window->LoadFile(rig.dir.File("fw.hex"));
    EXPECT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.app->buffer.eeprom[511], 0xFF);
    // The buffer was cleared before loading: EEPROM byte 511 is erased again, and flash byte 0
    // takes the file's 0x00.
    EXPECT_EQ(rig.app->buffer.flash[0], 0x00);
}

TEST(Menus, ExitAndTheDeviceItem)
{
    WindowRig rig;
    // Dismisses the device dialog; choosing the device shows no message box of its own.
    rig.hand.Then([](QWidget* dialog) { Click(dialog, 2); });
    rig.window->MenuAction(32777)->trigger();  // 选择器件 opens the device dialog
    EXPECT_EQ(rig.hand.boxes.size(), 0u);
    rig.window->MenuAction(32772)->trigger();  // 退出
    // The wait lets the queued close take effect before visibility is checked.
    QTest::qWait(20);
    EXPECT_FALSE(rig.window->isVisible());
}

// Cancel is pressed partway through a multi-block flash write, both from the program button and
// from the auto run.
TEST(Menus, CancelStopsAWriteWithinOneBlock)
{
    for (const bool autoRun : {false, true}) {
        SCOPED_TRACE(autoRun ? "auto" : "program");
        WindowRig rig("", test::Simulated(true));
        VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
        // Recording keeps every packet sent, so the write-flash requests can be counted.
        sim->record = true;
        rig.app->buffer.flash[0] = 0x12;  // not an empty buffer: no question
        rig.app->settings.wholeFlash = true;  // a write of many blocks
        SetAutoSequence(rig.app->settings, "21");
        auto* bar = Control<QProgressBar>(rig.window.get(), 1023);
        auto* cancel = Control<QPushButton>(rig.window.get(), 1028);
        EXPECT_FALSE(cancel->isEnabled());
        size_t blocksAtCancel = 0;
        bool enabledDuringRun = false;
        // The slot runs inside the operation, each time the progress bar moves.
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            // The guard fires once (blocksAtCancel is still 0), only at 20 % progress or later,
            // and only while the status says flash is being written. That ensures some write
            // blocks were already sent.
            if (value >= 20 && blocksAtCancel == 0 && rig.StatusLines().back() == "编程FLASH...") {
                enabledDuringRun = cancel->isEnabled();
                blocksAtCancel = std::count_if(sim->packets.begin(), sim->packets.end(),
                                               [](const SetupPacket& p) { return p.request == kRequestWriteFlash; });
                QTest::mouseClick(cancel, Qt::LeftButton);  // the one input the busy rules let through
            }
        });
        // The click returns only after the operation has stopped, so every check below sees its
        // end state.
        Click(rig.window.get(), autoRun ? 1037 : 1025);
        EXPECT_TRUE(enabledDuringRun);
        EXPECT_FALSE(cancel->isEnabled());
        const size_t blocks = std::count_if(sim->packets.begin(), sim->packets.end(),
                                            [](const SetupPacket& p) { return p.request == kRequestWriteFlash; });
        EXPECT_GT(blocksAtCancel, 0u);
        // At most one more write block follows the cancel: the one already under way.
        EXPECT_LE(blocks, blocksAtCancel + 1);
        EXPECT_EQ(sim->packets.back().request, kRequestDisconnect);  // programming mode left
        EXPECT_EQ(rig.StatusLines().back(), Zh(ReportCode::CancelledPartlyWritten));
        if (autoRun) {
            // A cancelled auto run counts toward the failures, not the passes.
            EXPECT_EQ(rig.Text(1034), "1");  // counted as failed
            EXPECT_EQ(rig.Text(1029), "0");
        }
        if (autoRun)
            test::Screenshot(rig.window.get(), "cancelled-window.png");
    }
}

// One passing and one failing auto run fill both counters; reset then asks, and only Yes zeroes
// them.
TEST(Menus, ResetAsksThenZeroesBothCounters)
{
    WindowRig rig("", test::Simulated());
    auto* reset = Control<QPushButton>(rig.window.get(), 1032);
    EXPECT_FALSE(reset->isEnabled());
    rig.app->buffer.flash[0] = 0x12;
    SetAutoSequence(rig.app->settings, "15");
    // The first auto run finds the simulated chip and passes.
    Click(rig.window.get(), 1037);
    // With the chip removed, the second run fails, so each counter ends at 1.
    AsVirtualProgrammer(rig.window->session().backend())->chip.reset();
    Click(rig.window.get(), 1037);
    EXPECT_EQ(rig.Text(1029), "1");
    EXPECT_EQ(rig.Text(1034), "1");
    EXPECT_TRUE(reset->isEnabled());
    rig.hand.answers.push_back(QMessageBox::No);
    Click(rig.window.get(), 1032);
    // "No" leaves the counters as they were.
    EXPECT_EQ(rig.Text(1029), "1");
    rig.hand.answers.push_back(QMessageBox::Yes);
    Click(rig.window.get(), 1032);
    EXPECT_EQ(rig.Text(1029), "0");
    EXPECT_EQ(rig.Text(1034), "0");
    EXPECT_FALSE(reset->isEnabled());
    // Each press asks once. The second question is checked word for word.
    ASSERT_EQ(rig.hand.boxes.size(), 2u);
    EXPECT_EQ(rig.hand.boxes[1].text, kResetCountersQuestion);
}

TEST(Menus, OutcomesInColourAndDialogsInChinese)
{
    WindowRig rig("", test::Simulated());
    Click(rig.window.get(), 1026);  // verify of a blank image: passes
    AsVirtualProgrammer(rig.window->session().backend())->chip.reset();
    // With no chip present, the operation fails and ends on a line of its own.
    Click(rig.window.get(), 1024);
    const auto* list = Control<QListWidget>(rig.window.get(), 1022);
    // Returns an invalid QColor when no line matches. Its zero components fail the colour checks
    // below.
    const auto colourOf = [list](const std::string& text) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().toStdString() == text)
                return list->item(i)->foreground().color();
        return QColor();
    };
    EXPECT_EQ(colourOf("效验器件完成!").green() > 100 && colourOf("效验器件完成!").red() < 50, true);
    EXPECT_EQ(colourOf("找不到器件!").red() > 150 && colourOf("找不到器件!").green() < 50, true);
    // The first line keeps a default, unset brush.
    EXPECT_EQ(list->item(0)->foreground().style(), Qt::NoBrush);  // the readiness line as it was

    // Qt's own file dialog speaks Chinese.
    rig.hand.Then([](QWidget* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QStringList texts;
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("取消"))) << texts.join(QLatin1Char(' ')).toStdString();
        // Rejecting the dialog keeps the trigger from opening anything.
        qobject_cast<QDialog*>(dialog)->reject();
    });
    rig.window->MenuAction(32771)->trigger();
}

}  // namespace
}  // namespace morsk
