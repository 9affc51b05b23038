// The gang view's numbers: totals, yield, chips per hour and what a tile
// says, in both languages.
#include <gtest/gtest.h>

#include "gang_run.h"
#include "gang_totals.h"
#include "virtual_programmer.h"
#include "translate.h"

namespace morsk {
namespace {

struct LanguageScope {
    explicit LanguageScope(Language language) { SetLanguage(language); }
    ~LanguageScope() { SetLanguage(Language::Chinese); }
};

TEST(GangTotals, YieldAndRateOverTheTimeTheGangWorked)
{
    struct Case {
        const char* what;
        std::vector<std::pair<bool, long long>> chips;  // passed, done at (ms after the first start)
        std::optional<double> yield;
        std::optional<double> perHour;
        const char* line;
    };
    const Case cases[] = {
        {"nothing yet", {}, std::nullopt, std::nullopt, "通过 0   失败 0   良率 -   每小时 - 片"},
        {"eight at once in 10 s, one failed",
         {{true, 10000}, {true, 10000}, {false, 2000}, {true, 10000}, {true, 10000}, {true, 10000}, {true, 10000},
          {true, 10000}},
         87.5, 2880.0, "通过 7   失败 1   良率 87.5%   每小时 2880 片"},
        {"all failed", {{false, 1000}, {false, 2000}}, 0.0, 3600.0, "通过 0   失败 2   良率 0.0%   每小时 3600 片"},
        // A chip that ended with the start gives no time to divide by.
        {"no time passed", {{true, 0}}, 100.0, std::nullopt, "通过 1   失败 0   良率 100.0%   每小时 - 片"},
    };
    for (const Case& c : cases) {
        GangTotals totals;
        const long long start = 5000000;
        totals.Started(start);
        totals.Started(start + 3000);  // a later tile's start moves nothing
        long long last = start;
        for (const auto& [passed, at] : c.chips) {
            last = std::max(last, start + at);
            totals.ChipDone(passed, last);
        }
        EXPECT_EQ(totals.YieldPercent(), c.yield) << c.what;
        if (c.perHour) {
            ASSERT_TRUE(totals.ChipsPerHour()) << c.what;
            EXPECT_NEAR(*totals.ChipsPerHour(), *c.perHour, 0.01) << c.what;
        } else {
            EXPECT_FALSE(totals.ChipsPerHour()) << c.what;
        }
        EXPECT_EQ(totals.Line(), c.line) << c.what;
    }
}

TEST(GangTotals, TileStateResultAndCounters)
{
    TileModel tile;
    tile.port = "1-3";
    EXPECT_EQ(TileStateText(tile), "空闲");
    EXPECT_EQ(TileResultText(tile), "");
    tile.RunStarted();
    EXPECT_EQ(TileStateText(tile), "正在烧录 #1");
    tile.RunEnded(true, 42);
    EXPECT_EQ(TileResultText(tile), "通过  序列号 42");
    tile.RunStarted();
    tile.RunEnded(false, 43);  // a failed chip keeps no number on the tile
    EXPECT_EQ(TileResultText(tile), "失败");
    EXPECT_FALSE(tile.serial);
    tile.RunStarted();
    tile.Cancelled();  // neither passed nor failed
    EXPECT_EQ(TileResultText(tile), "已取消");
    EXPECT_EQ(TileCountersText(tile), "成功 1  失败 1");
    EXPECT_EQ(tile.chips, 3);

    const LanguageScope english(Language::English);
    tile.RunStarted();
    EXPECT_EQ(TileStateText(tile), "Programming #4");
    tile.RunEnded(true, 7);
    EXPECT_EQ(TileResultText(tile), "Passed  serial 7");
    EXPECT_EQ(TileCountersText(tile), "Passed 2  failed 1");
    GangTotals totals;
    totals.Started(0);
    totals.ChipDone(true, 1800000);
    EXPECT_EQ(totals.Line(), "Passed 1   failed 0   yield 100.0%   2 chips per hour");
}

}  // namespace
}  // namespace morsk

namespace morsk {
namespace {

// Listing the gang's ports opens nothing: a programmer that was opened
// counts as used, and a used virtual programmer's chip is saved over the
// state file that its own tile wrote.
TEST(GangPorts, ListedInBusOrderWithoutOpeningAny)
{
    VirtualProgrammer sim;
    sim.programmers = {true, true, false};
    EXPECT_EQ(AttachedPorts(sim), (std::vector<std::string>{"1-1", "1-2", "1-3"}));
    EXPECT_EQ(sim.opens, 0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(sim.Used(i)) << i;
    EXPECT_EQ(PortFilter("1-2").portPath, "1-2");
    // Where the bus gives no path, the tile is named and found by bus and
    // address.
    EXPECT_EQ(PortFilter("3:7").bus, 3);
    EXPECT_EQ(PortFilter("3:7").address, 7);
    sim.programmers.clear();
    EXPECT_TRUE(AttachedPorts(sim).empty());
}

}  // namespace
}  // namespace morsk
