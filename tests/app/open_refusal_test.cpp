// A programmer that is found but may not be opened: the link records it,
// and the station shows it once per change of state, never once per poll.
#include <gtest/gtest.h>

#include "chip_watch.h"
#include "sim_rig.h"

namespace morsk {
namespace {

using Texts = std::vector<std::string>;

TEST(OpenRefusal, APollingStationSaysItOncePerChangeOfState)
{
    test::Rig rig;
    ProductionOptions production;
    ChipWatch watch(*rig.station, production);
    // As the window's timer and morsk-cli's watch do: a poll, then the report.
    const auto poll = [&](int times) {
        for (int i = 0; i < times; ++i) {
            watch.Poll();
            rig.station->ReportOpenRefusal();
        }
    };
    rig.sim.programmers = {false};
    poll(5);
    EXPECT_EQ(rig.ui.MessageTexts(), Texts{"Could not open USB device"});
    EXPECT_EQ(rig.app->link.refusal.kind, LinkFailure::AccessDenied);
    // Unplugged, then back without access: a new state, said again.
    rig.sim.programmers = {};
    poll(3);
    rig.sim.programmers = {false};
    poll(4);
    EXPECT_EQ(rig.ui.MessageTexts(), (Texts{"Could not open USB device", "Could not open USB device"}));
    // Access granted: nothing to say, and the next refusal is news again.
    rig.sim.programmers = {true};
    poll(3);
    EXPECT_EQ(rig.app->link.refusal, OpenRefusal{});
    EXPECT_EQ(rig.ui.MessageTexts().size(), 2u);
    rig.sim.programmers = {false};
    poll(2);
    EXPECT_EQ(rig.ui.MessageTexts().size(), 3u);
}

// Operations one after another on a programmer that stays refused: the
// status list says it every time, the box only the first time.
TEST(OpenRefusal, RepeatedOperationsShowOneBoxButEveryStatusLine)
{
    test::Rig rig;
    rig.sim.programmers = {false};
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(rig.station->RunClaimed([&] { return rig.ops->EraseDevice(); }));
    EXPECT_EQ(rig.ui.MessageTexts(), Texts{"Could not open USB device"});
    EXPECT_EQ(std::count(rig.ui.lines.begin(), rig.ui.lines.end(), Zh(ReportCode::ProgrammerInitFailed)), 3);
}

}  // namespace
}  // namespace morsk
