// The gang view: eight virtual programmers, each tile on a worker thread of
// its own, serial numbers from the shared counter and a log line per chip.
#include <gtest/gtest.h>

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <set>

#include "gang_view.h"
#include "gui_support.h"
#include "production_log.h"
#include "qt_translations.h"

namespace morsk {
namespace {

using test::WindowRig;

constexpr int kGang = 8;
constexpr int kWrongTile = 2;  // port 1-3
// Generous: eight workers under the sanitizers.
constexpr int kRunTimeoutMs = 120000;

// Eight virtual programmers whose sockets are files: each file that exists
// holds a chip (its text names one other than the selected ATMEGA8).
struct GangRig {
    explicit GangRig(bool realtime = false)
        : log(sockets.File("line.csv")),
          rig("[SETUP]\nAUTO=3513\n[SERIAL]\nEnabled=1\nAddress=0x1F00\nNext=1\n[LOG]\nFile=" + log + "\n",
              Programmers(sockets, realtime))
    {
        ini = rig.dir.File("setup.ini");
        test::WriteFile(rig.dir.File("fw.bin"), std::string(2048, '\x5A'));
        rig.window->LoadFile(rig.dir.File("fw.bin"));
        QAction* item = rig.window->findChild<QAction*>(QStringLiteral("menuGang"));
        EXPECT_NE(item, nullptr);
        item->trigger();
        view = rig.window->findChild<GangView*>();
        EXPECT_TRUE(view && view->isVisible());
    }
    static ProgrammerOptions Programmers(const test::TempDir& sockets, bool realtime)
    {
        ProgrammerOptions p = test::Simulated(realtime);
        p.simProgrammers = kGang;
        p.simSocket = sockets.File("socket");
        return p;
    }
    std::string Socket(int tile) const
    {
        return tile == 0 ? sockets.File("socket") : sockets.File("socket." + std::to_string(tile + 1));
    }
    void Insert(int tile, const std::string& chip = "") { test::WriteFile(Socket(tile), chip); }
    void Pull(int tile) { std::filesystem::remove(Socket(tile)); }
    void Press(const char* name) { QTest::mouseClick(view->findChild<QPushButton*>(QString::fromUtf8(name)), Qt::LeftButton); }
    void PressOn(int tile, const char* name)
    {
        QTest::mouseClick(view->tiles()[tile]->findChild<QPushButton*>(QString::fromUtf8(name)), Qt::LeftButton);
    }
    bool WaitIdle()
    {
        return QTest::qWaitFor([this] { return !view->running(); }, kRunTimeoutMs);
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(test::ReadFile(log));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("time,", 0) != 0)
                lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Serials() const
    {
        std::vector<std::string> serials;
        std::string error;
        EXPECT_TRUE(ReadLoggedSerials(log, serials, error)) << error;
        return serials;
    }

    test::TempDir sockets;
    std::string log;
    WindowRig rig;
    std::string ini;
    GangView* view = nullptr;
};

TEST(GangView, OnlyWithSeveralProgrammers)
{
    WindowRig one("", test::Simulated());
    EXPECT_EQ(one.window->findChild<GangView*>(), nullptr);
    EXPECT_EQ(one.window->findChild<QAction*>(QStringLiteral("menuGang")), nullptr);
    EXPECT_EQ(one.window->findChild<QPushButton*>(QStringLiteral("gangToggle")), nullptr);

    GangRig gang;
    ASSERT_NE(gang.view, nullptr);
    ASSERT_EQ(gang.view->tiles().size(), static_cast<size_t>(kGang));
    EXPECT_EQ(gang.view->tiles()[kWrongTile]->model().port, "1-3");
    EXPECT_TRUE(gang.rig.window->findChild<QPushButton*>(QStringLiteral("gangToggle"))->isChecked());
    // Every tile can be started on its own, none cancelled: nothing runs.
    for (const GangTile* tile : gang.view->tiles()) {
        EXPECT_TRUE(tile->findChild<QPushButton*>(QStringLiteral("tileStart"))->isEnabled());
        EXPECT_FALSE(tile->findChild<QPushButton*>(QStringLiteral("tileCancel"))->isEnabled());
    }
    // The main window's station drives programmer 1-1: no gang beside it.
    gang.view->close();
    auto* toggle = gang.rig.window->findChild<QPushButton*>(QStringLiteral("gangToggle"));
    gang.rig.window->SetStationMode(true);
    ASSERT_TRUE(gang.rig.window->stationMode());
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(gang.rig.window->findChild<QAction*>(QStringLiteral("menuGang"))->isEnabled());
    gang.rig.window->SetStationMode(false);
    EXPECT_TRUE(toggle->isEnabled());
}

TEST(GangView, EightChipsAtOnceOneWrongChipThenStationModeFillsTheGap)
{
    GangRig gang;
    ASSERT_NE(gang.view, nullptr);
    for (int i = 0; i < kGang; ++i)
        gang.Insert(i, i == kWrongTile ? "ATMEGA16" : "");

    gang.Press("gangAutoAll");
    ASSERT_TRUE(gang.WaitIdle());
    std::set<std::string> serials;
    for (int i = 0; i < kGang; ++i) {
        const GangTile& tile = *gang.view->tiles()[i];
        if (i == kWrongTile) {
            // Refused before anything was written; the others went on.
            EXPECT_EQ(tile.model().state, TileState::Failed);
            EXPECT_EQ(tile.resultText().toStdString(), "失败");
            EXPECT_NE(tile.chipText().toStdString().find("1E 94 03"), std::string::npos) << tile.chipText().toStdString();
            EXPECT_EQ(tile.model().failed, 1);
            continue;
        }
        EXPECT_EQ(tile.model().state, TileState::Passed) << i << " " << tile.stageText().toStdString();
        EXPECT_EQ(tile.chipText().toStdString(), "ATMEL/ATMEGA8");
        ASSERT_TRUE(tile.model().serial) << i;
        EXPECT_EQ(tile.resultText().toStdString(), "通过  序列号 " + std::to_string(*tile.model().serial));
        serials.insert(std::to_string(*tile.model().serial));
    }
    // Seven different numbers of 1..8; the wrong chip's went back to the
    // counter for the next chip.
    ASSERT_EQ(serials.size(), 7u);
    std::string missing;
    for (int n = 1; n <= kGang; ++n)
        if (!serials.count(std::to_string(n)))
            missing = std::to_string(n);
    const std::string ini = test::ReadFile(gang.ini);
    EXPECT_TRUE(ini.find("Returned=" + missing + "\n") != std::string::npos ||
                (missing == "8" && ini.find("Next=8\n") != std::string::npos))
        << ini;
    EXPECT_EQ(gang.view->totals().passed(), 7);
    EXPECT_EQ(gang.view->totals().failed(), 1);
    EXPECT_EQ(gang.view->totalsText().toStdString().rfind("通过 7   失败 1   良率 87.5%   每小时 ", 0), 0u)
        << gang.view->totalsText().toStdString();
    // A line per chip, each naming its own port; the wrong chip's without
    // a number, which went back to the counter.
    const std::vector<std::string> lines = gang.LogLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kGang));
    std::set<std::string> ports;
    for (const std::string& line : lines)
        for (int i = 0; i < kGang; ++i)
            if (line.find(",1-" + std::to_string(i + 1) + ",") != std::string::npos)
                ports.insert(std::to_string(i));
    EXPECT_EQ(ports.size(), static_cast<size_t>(kGang));
    // Each names the file it wrote, as the main window's runs do.
    for (const std::string& line : lines)
        EXPECT_NE(line.find(",fw.bin,"), std::string::npos) << line;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("wrong_chip") != std::string::npos; }),
              1);
    test::Screenshot(gang.view, "gang-view-zh.png");

    // Station mode on every tile: the sockets are emptied, then each gets a
    // fresh chip, the wrong one replaced by the right kind.
    for (int i = 0; i < kGang; ++i)
        gang.Pull(i);
    gang.Press("gangStationAll");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const GangTile* tile : gang.view->tiles())
                if (tile->model().state != TileState::Waiting)
                    return false;
            return true;
        },
        kRunTimeoutMs));
    for (int i = 0; i < kGang; ++i)
        gang.Insert(i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gang.view->totals().passed() == 7 + kGang; }, kRunTimeoutMs))
        << gang.view->totalsText().toStdString();
    EXPECT_TRUE(gang.view->running());
    gang.Press("gangCancelAll");
    ASSERT_TRUE(gang.WaitIdle());
    EXPECT_EQ(gang.view->tiles()[kWrongTile]->model().passed, 1);
    // No number twice and none skipped: the wrong chip's number went to the
    // next chip.
    std::vector<std::string> written = gang.Serials();
    std::set<int> numbers;
    for (const std::string& s : written)
        numbers.insert(std::atoi(s.c_str()));
    EXPECT_EQ(written.size(), 15u) << test::ReadFile(gang.log) << test::ReadFile(gang.ini);
    ASSERT_EQ(numbers.size(), 15u);
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), 15);
    EXPECT_EQ(gang.LogLines().size(), static_cast<size_t>(kGang + kGang));
}

// At the programmer's real pace, so that a cancel lands inside a run.
TEST(GangView, CancelOneTileTheOthersFinish)
{
    GangRig gang(true);
    ASSERT_NE(gang.view, nullptr);
    for (int i = 0; i < kGang; ++i)
        gang.Insert(i);
    GangTile* victim = gang.view->tiles()[4];
    gang.Press("gangAutoAll");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return victim->findChild<QProgressBar*>(QStringLiteral("tileProgress"))->value() > 0; },
        kRunTimeoutMs));
    gang.PressOn(4, "tileCancel");
    ASSERT_TRUE(gang.WaitIdle());
    EXPECT_EQ(victim->model().state, TileState::Cancelled);
    EXPECT_EQ(victim->resultText().toStdString(), "已取消");
    EXPECT_EQ(victim->model().passed + victim->model().failed, 0);
    EXPECT_EQ(gang.view->totals().passed(), kGang - 1);
    EXPECT_EQ(gang.view->totals().failed(), 0);
    const std::vector<std::string> lines = gang.LogLines();
    EXPECT_EQ(lines.size(), static_cast<size_t>(kGang));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find(",cancelled") != std::string::npos; }),
              1);

    // The cancelled tile alone, once more.
    gang.PressOn(4, "tileStart");
    EXPECT_TRUE(victim->running());
    ASSERT_TRUE(gang.WaitIdle());
    EXPECT_EQ(victim->model().state, TileState::Passed);
    EXPECT_EQ(gang.view->totals().passed(), kGang);
}

TEST(GangView, ClosingDuringARunCancelsAndWaits)
{
    GangRig gang(true);
    ASSERT_NE(gang.view, nullptr);
    for (int i = 0; i < kGang; ++i)
        gang.Insert(i);
    // The view: every tile stops, and the view goes once the last is idle.
    gang.Press("gangAutoAll");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gang.view->tiles()[0]->stageText().size() > 0; }, kRunTimeoutMs));
    // It asks first, as the main window does: "No" lets the runs go on.
    gang.rig.hand.answers.push_back(QMessageBox::No);
    gang.view->close();
    EXPECT_TRUE(gang.view->running());
    ASSERT_EQ(gang.rig.hand.boxes.size(), 1u);
    EXPECT_EQ(gang.rig.hand.boxes[0].text, kCloseDuringRunQuestion);
    gang.rig.hand.answers.push_back(QMessageBox::Yes);
    gang.view->close();
    EXPECT_TRUE(gang.view->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gang.view->isVisible(); }, kRunTimeoutMs));
    EXPECT_FALSE(gang.view->running());
    for (const GangTile* tile : gang.view->tiles())
        EXPECT_EQ(tile->model().state, TileState::Cancelled);
    EXPECT_FALSE(gang.rig.window->findChild<QPushButton*>(QStringLiteral("gangToggle"))->isChecked());

    // The whole window, in the middle of station mode and of runs.
    gang.view->Open();
    gang.Press("gangStationAll");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gang.view->tiles()[7]->model().state == TileState::Running; },
                                kRunTimeoutMs));
    gang.rig.window.reset();
}

TEST(GangView, InEnglish)
{
    SetLanguage(Language::English);
    ApplyQtLanguage(*qApp, Language::English);
    {
        GangRig gang;
        ASSERT_NE(gang.view, nullptr);
        for (int i = 0; i < kGang; ++i)
            gang.Insert(i, i == 5 ? "ATMEGA16" : "");
        gang.Press("gangAutoAll");
        ASSERT_TRUE(gang.WaitIdle());
        EXPECT_EQ(gang.view->windowTitle().toStdString(), "Gang programming");
        EXPECT_EQ(gang.view->tiles()[5]->resultText().toStdString(), "Failed");
        EXPECT_EQ(gang.view->tiles()[0]->resultText().toStdString(),
                  "Passed  serial " + std::to_string(*gang.view->tiles()[0]->model().serial));
        EXPECT_EQ(gang.view->totalsText().toStdString().rfind("Passed 7   failed 1   yield 87.5%   ", 0), 0u)
            << gang.view->totalsText().toStdString();
        test::Screenshot(gang.view, "gang-view-en.png");
    }
    SetLanguage(Language::Chinese);
    ApplyQtLanguage(*qApp, Language::Chinese);
}

}  // namespace
}  // namespace morsk
