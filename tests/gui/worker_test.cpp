// The window's operations on their worker thread, at the programmer's real
// speed: the window keeps handling events, 取消 stops verify, read and the
// auto run at the next block, a box the operation shows is answered while
// the worker waits, and a close during a run cancels it and waits for it.
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <chrono>

#include "gui_support.h"
#include "main_window.h"
#include "sim_rig.h"

namespace morsk {
namespace {

using test::Click;
using test::WindowRig;
using Clock = std::chrono::steady_clock;

// ATMEGA2560 (256 KiB) behind a programmer at real speed: a full read or
// verify takes far longer than any of these tests waits.
constexpr char kLargeChip[] = "[SETUP]\nManufIndex=0\nDeviceIndex=16\nAUTO=13\n";

// Clicks 取消 `afterMs` into the run, from the window thread.
void CancelAfter(WindowRig& rig, int afterMs)
{
    QTimer::singleShot(afterMs, rig.window.get(), [&rig] { Click(rig.window.get(), 1028); });
}

TEST(Threads, CancelStopsVerifyReadAndTheAutoRunOnTheWorker)
{
    WindowRig rig(kLargeChip, test::Simulated(true));
    ASSERT_EQ(std::string(rig.app->profile.deviceName), "ATMEGA2560");
    // The chip holds what the buffer holds, so that a verify reads it all.
    std::fill(rig.app->buffer.flash.begin(), rig.app->buffer.flash.begin() + 262144, 0x00);
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    std::fill(sim->chip->flash.begin(), sim->chip->flash.end(), 0x00);
    const struct {
        const char* name;
        int button;
    } runs[] = {{"verify", 1026}, {"read", 1027}, {"auto verify", 1037}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        // A timer of the window thread fires while the run goes on.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        CancelAfter(rig, 300);
        const Clock::time_point start = Clock::now();
        Click(rig.window.get(), run.button);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        tick.stop();
        EXPECT_LT(took, 3000) << "the cancel did not stop the run";
        EXPECT_GE(ticks, 5) << "the window thread stood still";
        ASSERT_FALSE(rig.StatusLines().empty());
        EXPECT_EQ(rig.StatusLines().back(), Zh(ReportCode::Cancelled));
        EXPECT_FALSE(rig.window->busyFilter().busy());
        EXPECT_FALSE(Control<QPushButton>(rig.window.get(), 1028)->isEnabled());
    }
}

// A box that an operation shows (here: the programmer that cannot be
// opened) is answered on the window thread while the worker waits for it;
// the run goes on afterwards and ends normally.
TEST(Threads, ABoxTheOperationShowsIsAnsweredWhileTheWorkerWaits)
{
    WindowRig rig("", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    sim->programmers = {false};
    Click(rig.window.get(), 1036);
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.hand.boxes[0].text, kCannotOpenDeviceText);
    EXPECT_EQ(rig.StatusLines().back(), LinkFailureLine(LinkFailure::AccessDenied).Render(Language::Chinese));
    EXPECT_FALSE(rig.window->busyFilter().busy());
    // The same programmer, opened again: the next run works.
    sim->programmers = {true};
    Click(rig.window.get(), 1036);
    EXPECT_EQ(rig.StatusLines().back(), "效验器件已完成!");
}

// A close during a run asks; "Yes" cancels at the next block, the worker
// ends, and then the window closes.
TEST(Threads, ACloseDuringARunCancelsAndWaitsForTheWorker)
{
    WindowRig rig(kLargeChip, test::Simulated(true));
    rig.app->buffer.flash[0] = 0x12;
    rig.hand.answers.push_back(QMessageBox::Yes);
    QTimer::singleShot(300, rig.window.get(), [&rig] { rig.window->close(); });
    const Clock::time_point start = Clock::now();
    Click(rig.window.get(), 1025);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 3000);
    ASSERT_EQ(rig.hand.boxes.size(), 1u);
    EXPECT_EQ(rig.hand.boxes[0].text, kCloseDuringRunQuestion);
    EXPECT_EQ(rig.StatusLines().back(), Zh(ReportCode::CancelledPartlyWritten));
    QTest::qWait(50);  // the deferred close
    EXPECT_FALSE(rig.window->isVisible());
}

}  // namespace
}  // namespace morsk

namespace morsk {
namespace {

// The fuse guard's question comes while the write's worker waits for the
// answer (the window busy, nothing sent yet); "No" sends nothing, "Yes"
// writes.
TEST(Threads, TheFuseGuardIsAnsweredWhileTheWorkerWaits)
{
    WindowRig rig("", test::Simulated());
    VirtualProgrammer* sim = AsVirtualProgrammer(rig.window->session().backend());
    bool askedWhileBusy = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) && rig.window->busyFilter().busy())
            askedWhileBusy = true;
    });
    watch.start(2);
    rig.hand.Then([&](QWidget* dialog) {
        rig.app->profile.fuseHigh = 0x59;  // RSTDISBL programmed: asks first
        sim->record = true;
        sim->packets.clear();
        rig.hand.answers.push_back(QMessageBox::No);
        Click(dialog, 1038);
        EXPECT_TRUE(sim->packets.empty());
        EXPECT_EQ(sim->chip->fuses[1], 0xD9);
        rig.hand.answers.push_back(QMessageBox::Yes);
        Click(dialog, 1038);
        EXPECT_EQ(sim->chip->fuses[1], 0x59);
        Click(dialog, 2);
    });
    Click(rig.window.get(), 1031);
    EXPECT_EQ(rig.hand.boxes.size(), 2u);
    EXPECT_TRUE(askedWhileBusy);
}

}  // namespace
}  // namespace morsk
