// Job files in the window and operator mode: what the operator sees and can
// reach, and the engineer password that ends it.
#include <QMenuBar>
#include <QPushButton>

#include "gui_support.h"
#include "job_dialogs.h"
#include "job_file.h"
#include "qt_translations.h"

namespace morsk {
namespace {

constexpr char kPassword[] = "工程师-7";

// A job for an ATMEGA8 with Erase Program Verify.
std::string WriteJob(const test::TempDir& dir, bool operatorMode, const std::string& password = kPassword)
{
    JobFile job;
    job.name = "控制板 V2";
    job.manufacturer = "ATMEL";
    job.device = "ATMEGA8";
    job.signature = {0x1E, 0x93, 0x07};
    job.flash.assign(8192, 0xFF);
    for (size_t i = 0; i < 1500; ++i)
        job.flash[i] = static_cast<uint8_t>(i * 3);
    job.autoSequence = "3513";
    job.serial.enabled = true;
    job.serial.address = 0x1F00;
    job.serial.next = 1001;
    job.operatorMode = operatorMode;
    // With an empty password the job carries no hash. Opening such a job in operator mode is
    // refused further down.
    if (!password.empty())
        job.passwordHash = HashPassword(password);
    std::string id, error;
    // WriteJobFile fills in the job's id, which the tests later expect in the title and in
    // app->job.
    EXPECT_TRUE(WriteJobFile(dir.File("board.mjob"), job, id, error)) << error;
    return id;
}

std::function<void(QWidget*)> TypePassword(const std::string& password)
{
    return [password](QWidget* dialog) {
        // ASSERT inside the lambda returns from the handler only. An unexpected dialog is then
        // left unanswered, but the test still fails.
        ASSERT_EQ(dialog->objectName(), QStringLiteral("passwordDialog"));
        Control<QLineEdit>(dialog, kEngineerPasswordId)->setText(QString::fromStdString(password));
        // Presses control 1 to submit the typed password.
        test::Click(dialog, 1);
    };
}

// What operator mode takes away, and what it leaves.
constexpr int kHidden[] = {1007, 1008, 1021, 1018, 1031, 1033, 1025, 1027, 1026, 1036, 1024, 1043, 1022, 1032};
constexpr int kShown[] = {1037, 1042, 1029, 1034, 1028};
constexpr int kLockedItems[] = {32771, 32781, kMenuOpenJob, kMenuSaveJob, 32773, 32775, 32777, 32780, 1018,
                                kMenuRestore, kMenuProduction};

// With on, every hidden control is invisible and disabled, every locked item is disabled, and the
// menu bar gives way to the operator bar. With it off, all of that is reversed.
void ExpectOperatorView(const test::WindowRig& rig, bool on)
{
    for (int id : kHidden) {
        EXPECT_EQ(Control<QWidget>(rig.window.get(), id)->isVisible(), !on) << id;
        if (on)
            EXPECT_FALSE(rig.Enabled(id)) << id;
    }
    // The kShown controls stay visible in both modes.
    for (int id : kShown)
        EXPECT_TRUE(Control<QWidget>(rig.window.get(), id)->isVisible()) << id;
    for (int id : kLockedItems)
        EXPECT_EQ(rig.window->MenuAction(id)->isEnabled(), !on) << id;
    EXPECT_EQ(rig.window->findChild<QMenuBar*>()->isVisible(), !on);
    EXPECT_EQ(rig.window->findChild<QWidget*>(QStringLiteral("operatorBar"))->isVisible(), on);
}

// Four programmers: the gang view stays within reach.
ProgrammerOptions FourProgrammers()
{
    ProgrammerOptions p = test::Simulated();
    // Four simulated programmers make the gang toggle appear in operator mode.
    p.simProgrammers = 4;
    return p;
}

TEST(OperatorMode, ShowsOnlyTheRunAndTheEngineerPasswordEndsIt)
{
    test::WindowRig rig("", FourProgrammers());
    const std::string id = WriteJob(rig.dir, false);
    // The true argument asks for operator mode even though this job was written with operatorMode
    // false.
    ASSERT_TRUE(rig.window->OpenJobFile(rig.dir.File("board.mjob"), true));
    EXPECT_TRUE(rig.window->operatorMode());
    // Title and job label carry the job's name and the id that WriteJobFile returned.
    EXPECT_NE(rig.window->windowTitle().toStdString().find("工程 控制板 V2 (" + id + ")"), std::string::npos)
        << rig.window->windowTitle().toStdString();
    EXPECT_EQ(rig.window->findChild<QLabel*>(QStringLiteral("jobLabel"))->text().toStdString(),
              "工程 控制板 V2 (" + id + ")");
    EXPECT_NE(rig.Text(1042).find("ATMEGA8"), std::string::npos);
    ExpectOperatorView(rig, true);
    // The hidden items do nothing even when reached.
    const uint32_t checksum = rig.app->buffer.checksum;
    rig.window->MenuAction(32775)->trigger();  // clear the buffer
    rig.window->MenuAction(32777)->trigger();  // choose a chip
    EXPECT_EQ(rig.app->buffer.checksum, checksum);
    EXPECT_EQ(rig.app->job.id, id);

    // Start: the auto run, and its result large.
    test::Click(rig.window.get(), 1037);
    auto* result = rig.window->stationLabel();
    // Waits up to 20 s while running the event loop, because the run finishes later than the click
    // that starts it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->text().startsWith(QStringLiteral("通过")); }, 20000))
        << result->text().toStdString();
    // 1001 is the job's serial.next, shown together with the pass.
    EXPECT_EQ(result->text().toStdString(), "通过   序列号 1001");
    EXPECT_EQ(rig.Text(1029), "1");
    EXPECT_TRUE(rig.window->findChild<QWidget*>(QStringLiteral("gangToggle"))->isVisible());
    EXPECT_TRUE(rig.window->findChild<QWidget*>(QStringLiteral("gangToggle"))->isEnabled());
    test::Screenshot(rig.window.get(), "operator-mode-zh.png");

    // A wrong password: said, and operator mode stays.
    auto* leave = rig.window->findChild<QPushButton*>(QStringLiteral("operatorLeave"));
    // A password differing by one character must be refused with its own message.
    rig.hand.Then(TypePassword("工程师-8"));
    QTest::mouseClick(leave, Qt::LeftButton);
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.hand.boxes[0].text, kWrongPassword);
    EXPECT_TRUE(rig.window->operatorMode());
    ExpectOperatorView(rig, true);
    // The password is not left in the dialog for the next person.
    EXPECT_TRUE(Control<QLineEdit>(&rig.window->passwordDialog(), kEngineerPasswordId)->text().isEmpty());

    // Cancel changes nothing; the right password opens everything again.
    rig.hand.Then([](QWidget* dialog) { test::Click(dialog, 2); });
    QTest::mouseClick(leave, Qt::LeftButton);
    EXPECT_TRUE(rig.window->operatorMode());
    rig.hand.Then(TypePassword(kPassword));
    QTest::mouseClick(leave, Qt::LeftButton);
    EXPECT_FALSE(rig.window->operatorMode());
    ExpectOperatorView(rig, false);
    EXPECT_TRUE(rig.Enabled(1025));
    EXPECT_TRUE(rig.Enabled(1032));  // the counters hold a run
    // Still one box: neither Cancel nor the correct password shows one.
    EXPECT_EQ(rig.hand.boxes.size(), 1u);

    // The engineer changes the buffer: the data is no longer the job's.
    rig.window->MenuAction(32775)->trigger();
    // Clearing the buffer detaches the job, so its id and title prefix go.
    EXPECT_TRUE(rig.app->job.id.empty());
    EXPECT_EQ(rig.window->windowTitle().toStdString().find("工程"), std::string::npos);
}

TEST(OperatorMode, AJobThatAsksForItOpensInItAndOneWithoutPasswordIsRefused)
{
    {
        test::WindowRig rig("", test::Simulated());
        // The job itself sets operator mode, so it opens in it even with false passed.
        WriteJob(rig.dir, true);
        ASSERT_TRUE(rig.window->OpenJobFile(rig.dir.File("board.mjob"), false));
        EXPECT_TRUE(rig.window->operatorMode());
    }
    test::WindowRig rig("", test::Simulated());
    WriteJob(rig.dir, false, "");
    // A job without a password hash is refused operator mode. Nothing of it is kept, and one box
    // gives the reason.
    EXPECT_FALSE(rig.window->OpenJobFile(rig.dir.File("board.mjob"), true));
    EXPECT_FALSE(rig.window->operatorMode());
    EXPECT_TRUE(rig.app->job.id.empty());
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_NE(rig.hand.boxes[0].text.find("此工程没有工程师密码"), std::string::npos) << rig.hand.boxes[0].text;
    // Without --operator it opens for the engineer.
    EXPECT_TRUE(rig.window->OpenJobFile(rig.dir.File("board.mjob"), false));
    EXPECT_FALSE(rig.window->operatorMode());
}

// 文件 > 保存工程 and 打开工程 through their dialogs, then a hand-edited
// copy refused with the reason and nothing changed.
TEST(OperatorMode, TheFileMenuSavesAndOpensJobs)
{
    // The preset ini supplies the auto sequence that the saved job carries.
    test::WindowRig rig("[SETUP]\nAUTO=3513\n", test::Simulated());
    test::WriteFile(rig.dir.File("fw.bin"), std::string(1024, '\x42'));
    rig.window->LoadFile(rig.dir.File("fw.bin"));
    rig.hand.Then([](QWidget* dialog) {
        ASSERT_EQ(dialog->objectName(), QStringLiteral("jobSaveDialog"));
        Control<QLineEdit>(dialog, kJobNameId)->setText(QStringLiteral("样机"));
        // Choosing operator mode disables OK until both password fields are filled and match.
        Control<QAbstractButton>(dialog, kJobOperatorId)->click();
        EXPECT_FALSE(Control<QWidget>(dialog, 1)->isEnabled());  // operator mode needs a password
        Control<QLineEdit>(dialog, kJobPasswordId)->setText(QString::fromUtf8(kPassword));
        Control<QLineEdit>(dialog, kJobPasswordAgainId)->setText(QStringLiteral("other"));
        EXPECT_FALSE(Control<QWidget>(dialog, 1)->isEnabled());
        Control<QLineEdit>(dialog, kJobPasswordAgainId)->setText(QString::fromUtf8(kPassword));
        // This pulls in the values from the fuse dialog, which appear under [FUSES] in the file.
        Control<QAbstractButton>(dialog, kJobFusesId)->click();  // the fuse dialog's values go in
        test::Click(dialog, 1);
    });
    rig.hand.Then(test::ChooseFile(rig.dir.File("sample.mjob")));
    rig.window->MenuAction(kMenuSaveJob)->trigger();
    const std::string text = test::ReadFile(rig.dir.File("sample.mjob"));
    ASSERT_NE(text.find("Name=样机\nChip=ATMEL/ATMEGA8"), std::string::npos) << text;
    EXPECT_NE(text.find("Operator=1\n"), std::string::npos);
    EXPECT_NE(text.find("[FUSES]\nLow=0xE1\nHigh=0xD9\nExtended=0xFF\n"), std::string::npos) << text;
    // The plain password never reaches the file; only its hash is stored.
    EXPECT_EQ(text.find(kPassword), std::string::npos);

    std::string edited = text;
    // "Operator=1" is exactly 10 characters, so only the flag changes. The content then no longer
    // matches the stored SHA-256.
    edited.replace(edited.find("Operator=1"), 10, "Operator=0");
    test::WriteFile(rig.dir.File("edited.mjob"), edited);
    const uint32_t checksum = rig.app->buffer.checksum;
    rig.hand.Then(test::ChooseFile(rig.dir.File("edited.mjob")));
    rig.window->MenuAction(kMenuOpenJob)->trigger();
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.hand.boxes[0].text, "工程文件不能使用: " + rig.dir.File("edited.mjob") +
                                          ": 内容与文件中的 SHA-256 不符, 文件被修改过");
    // The refused job leaves the buffer and mode untouched.
    EXPECT_EQ(rig.app->buffer.checksum, checksum);
    EXPECT_FALSE(rig.window->operatorMode());

    rig.hand.Then(test::ChooseFile(rig.dir.File("sample.mjob")));
    rig.window->MenuAction(kMenuOpenJob)->trigger();
    EXPECT_TRUE(rig.window->operatorMode());  // the job says Operator=1
    EXPECT_FALSE(rig.app->job.id.empty());
    EXPECT_TRUE(rig.app->job.fuses.has_value());
}

// The English operator view, for the README.
TEST(OperatorMode, SpeaksEnglish)
{
    SetLanguage(Language::English);
    // Both the program's strings and Qt's own are switched, and both are set back to Chinese at
    // the end so later tests see Chinese.
    ApplyQtLanguage(*qApp, Language::English);
    {
        test::WindowRig rig("", FourProgrammers());
        const std::string id = WriteJob(rig.dir, true);
        ASSERT_TRUE(rig.window->OpenJobFile(rig.dir.File("board.mjob"), false));
        // Only the "Job" prefix is translated; the job's own name stays as written.
        EXPECT_NE(rig.window->windowTitle().toStdString().find("Job 控制板 V2 (" + id + ")"), std::string::npos)
            << rig.window->windowTitle().toStdString();
        test::Click(rig.window.get(), 1037);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return rig.window->stationLabel()->text().startsWith(QStringLiteral("Passed")); }, 20000))
            << rig.window->stationLabel()->text().toStdString();
        test::Screenshot(rig.window.get(), "operator-mode-en.png");
    }
    SetLanguage(Language::Chinese);
    ApplyQtLanguage(*qApp, Language::Chinese);
}

}  // namespace
}  // namespace morsk
