// The serial number dialog beside other processes: it shows the counter as
// it is now and never writes back an old one.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "gui_support.h"

namespace morsk {
namespace {

using test::WindowRig;

QLineEdit* Field(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QString::fromUtf8(name));
}

void Press(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

TEST(ProductionDialog, ShowsAndKeepsTheCounterThatOtherProcessesMoved)
{
    WindowRig rig("", test::Simulated());
    const std::string ini = rig.dir.File("setup.ini");
    const std::string log = rig.dir.File("line.csv");
    test::WriteFile(ini, "[SETUP]\nAUTO=3513\n[SERIAL]\nEnabled=1\nAddress=0x1F00\nNext=6\n[LOG]\nFile=" + log + "\n");
    test::WriteFile(rig.dir.File("fw.bin"), std::string(512, '\x3C'));
    // Two chips programmed by morsk-cli while the window is open.
    for (int i = 0; i < 2; ++i) {
        const std::string command = "cd '" + rig.dir.path().string() + "' && '" MORSK_CLI "' --simulate --chip ATMEL/ATMEGA8 "
                                    "--load fw.bin program > cli.out 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << test::ReadFile(rig.dir.File("cli.out"));
    }
    ASSERT_NE(test::ReadFile(ini).find("Next=8\n"), std::string::npos) << test::ReadFile(ini);

    // OK without a change: the live Next is shown and stays.
    std::string shown;
    rig.hand.Then([&](QWidget* dialog) {
        shown = Field(dialog, "serialNext")->text().toStdString();
        test::Screenshot(dialog, "production-dialog.png");
        Press(dialog, QDialogButtonBox::Ok);
    });
    rig.window->MenuAction(kMenuProduction)->trigger();
    EXPECT_EQ(shown, "8");
    EXPECT_NE(test::ReadFile(ini).find("Next=8\n"), std::string::npos) << test::ReadFile(ini);

    // Back to a number the log names as written: refused with the reason,
    // the dialog stays; a fresh number is taken.
    bool stayedOpen = false;
    rig.hand.Then([&](QWidget* dialog) {
        Field(dialog, "serialNext")->setText(QStringLiteral("7"));
        Press(dialog, QDialogButtonBox::Ok);
        stayedOpen = dialog->isVisible();
        Field(dialog, "serialNext")->setText(QStringLiteral("100"));
        Press(dialog, QDialogButtonBox::Ok);
    });
    rig.window->MenuAction(kMenuProduction)->trigger();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.hand.boxes[0].text, "序列号 7 已写入过器件 (生产记录 " + log + ")");
    EXPECT_NE(test::ReadFile(ini).find("Next=100\n"), std::string::npos) << test::ReadFile(ini);

    // A run moves the counter while the dialog is open: saving another key
    // leaves the counter where the run put it.
    rig.hand.Then([&](QWidget* dialog) {
        std::string cli = "cd '" + rig.dir.path().string() + "' && '" MORSK_CLI "' --simulate --chip ATMEL/ATMEGA8 "
                          "--load fw.bin program > cli.out 2>&1";
        EXPECT_EQ(std::system(cli.c_str()), 0);
        dialog->findChild<QSpinBox*>(QStringLiteral("serialSize"))->setValue(2);
        Press(dialog, QDialogButtonBox::Ok);
    });
    rig.window->MenuAction(kMenuProduction)->trigger();
    const std::string after = test::ReadFile(ini);
    EXPECT_NE(after.find("Next=101\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Size=2\n"), std::string::npos) << after;

    // No number without its address: clearing it unticks and locks the box.
    rig.hand.Then([&](QWidget* dialog) {
        auto* enabled = dialog->findChild<QCheckBox*>(QStringLiteral("serialEnabled"));
        Field(dialog, "serialAddress")->setText(QString());
        EXPECT_FALSE(enabled->isChecked());
        EXPECT_FALSE(enabled->isEnabled());
        test::Screenshot(dialog, "production-dialog-no-address.png");
        Press(dialog, QDialogButtonBox::Ok);
    });
    rig.window->MenuAction(kMenuProduction)->trigger();
    EXPECT_NE(test::ReadFile(ini).find("Enabled=0\nAddress=\nNext=101\n"), std::string::npos) << test::ReadFile(ini);
}

}  // namespace
}  // namespace morsk
