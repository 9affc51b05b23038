// The line's serial pool and run records in PostgreSQL, through the core:
// the schema, the order numbers come in, parallel stations, the journal
// while the database is away, and production runs against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "auto_sequence.h"
#include "line_database.h"
#include "line_report.h"
#include "line_db.h"
#include "production_run.h"
#include "sim_rig.h"

namespace morsk {
namespace {

SerialConfig Numbers(uint64_t next = 1, uint64_t step = 1)
{
    SerialConfig c;
    c.enabled = true;
    c.next = next;
    c.step = step;
    return c;
}

RunOutcome Outcome(uint64_t number, SerialFate fate, const std::string& code = "ok")
{
    RunOutcome o;
    o.number = number;
    o.fate = fate;
    o.station = "s1";
    o.entry.time = IsoTimeNow();
    o.entry.chip = "ATMEL/ATMEGA8";
    o.entry.result = code;
    o.entry.code = code;
    o.entry.serial = fate == SerialFate::Returned ? "" : std::to_string(number);
    return o;
}

// state of every number of the pool, in order: "1 used", "2 free", ...
std::vector<std::string> States(LineDatabase& db)
{
    LineDatabase::Rows rows;
    std::string why;
    EXPECT_TRUE(db.Query("SELECT number::text || ' ' || state FROM morsk_serial ORDER BY number", {}, rows, why)) << why;
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r[0]);
    return out;
}

std::string One(LineDatabase& db, const std::string& sql)
{
    LineDatabase::Rows rows;
    std::string why;
    EXPECT_TRUE(db.Query(sql, {}, rows, why)) << why;
    return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

TEST(LineDatabase, TheSchemaIsCreatedOnceAndANewerOneIsRefused)
{
    MORSK_LINE_DATABASE(uri, "schema_once");
    test::TempDir dir;
    {
        // Several stations meet an empty database at once.
        std::vector<std::jthread> stations;
        std::atomic<int> ready{0};
        for (int i = 0; i < 4; ++i)
            stations.emplace_back([&, i] {
                LineDatabase db(uri, "p", "s" + std::to_string(i), dir.File("j" + std::to_string(i)));
                std::string why;
                if (db.Ready(why))
                    ++ready;
                else
                    ADD_FAILURE() << why;
            });
    }
    LineDatabase db(uri, "p", "s", dir.File("j"));
    EXPECT_EQ(One(db, "SELECT string_agg(version::text, ',') FROM morsk_schema"), "1");
    One(db, "INSERT INTO morsk_schema VALUES (99)");
    LineDatabase later(uri, "p", "s", dir.File("j"));
    std::string why;
    EXPECT_FALSE(later.Ready(why));
    EXPECT_NE(why.find("表结构版本 99 比本程序的 1 新"), std::string::npos) << why;
    uint64_t n = 0;
    EXPECT_FALSE(later.Reserve(Numbers(), n, why));
}

// Given back numbers go first, lowest first; used and spoiled ones never
// come again; a pool keeps the start and step it was made with.
TEST(LineDatabase, ReturnedNumbersComeFirstUsedAndSpoiledOnesNever)
{
    MORSK_LINE_DATABASE(uri, "pool_order");
    test::TempDir dir;
    LineDatabase db(uri, "job1", "s1", dir.File("journal"));
    std::string why;
    uint64_t n = 0;
    struct Step {
        std::optional<SerialFate> settle;  // settle the number that `number` names, else reserve
        uint64_t number;                   // the one expected, or the one settled
    } const steps[] = {
        {std::nullopt, 100}, {std::nullopt, 105}, {std::nullopt, 110}, {std::nullopt, 115},
        {SerialFate::Returned, 105}, {SerialFate::Spoiled, 110}, {SerialFate::Used, 100}, {SerialFate::Returned, 115},
        {std::nullopt, 105}, {std::nullopt, 115}, {std::nullopt, 120},
        // A second settling of a number changes nothing: it is not reserved.
        {SerialFate::Used, 105}, {SerialFate::Returned, 105}, {SerialFate::Returned, 110},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.number));
        if (!s.settle) {
            ASSERT_TRUE(db.Reserve(Numbers(100, 5), n, why)) << why;
            EXPECT_EQ(n, s.number);
            continue;
        }
        SettleNotes notes;
        ASSERT_TRUE(db.Settle(Outcome(s.number, *s.settle), notes));
        EXPECT_TRUE(notes.journal.empty()) << notes.journal;
    }
    EXPECT_EQ(States(db), (std::vector<std::string>{"100 used", "105 used", "110 spoiled", "115 reserved",
                                                     "120 reserved"}));
    // Another station's other start and step do not move the pool.
    LineDatabase other(uri, "job1", "s2", dir.File("journal2"));
    ASSERT_TRUE(other.Reserve(Numbers(1, 1), n, why)) << why;
    EXPECT_EQ(n, 125u);
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_run"), "7");
    // Another pool counts on its own.
    LineDatabase job2(uri, "job2", "s1", dir.File("journal3"));
    ASSERT_TRUE(job2.Reserve(Numbers(7), n, why)) << why;
    EXPECT_EQ(n, 7u);
}

// Four processes' worth of stores, four threads each, reserving and
// settling at once: no number twice, and once the numbers given back are
// taken, the used ones without a gap.
TEST(LineDatabase, ParallelStationsNeverShareANumber)
{
    MORSK_LINE_DATABASE(uri, "parallel");
    test::TempDir dir;
    std::vector<std::unique_ptr<LineDatabase>> stores;
    for (int i = 0; i < 4; ++i)
        stores.push_back(std::make_unique<LineDatabase>(uri, "p", "s" + std::to_string(i), dir.File(std::to_string(i))));
    std::mutex taken;
    std::vector<uint64_t> used;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 16; ++t)
            threads.emplace_back([&, t] {
                LineDatabase& db = *stores[static_cast<size_t>(t % 4)];
                for (int i = 0; i < 25; ++i) {
                    uint64_t n = 0;
                    std::string why;
                    ASSERT_TRUE(db.Reserve(Numbers(), n, why)) << why;
                    // One in five goes back, as an empty socket would.
                    const SerialFate fate = (t + i) % 5 == 0 ? SerialFate::Returned : SerialFate::Used;
                    SettleNotes notes;
                    ASSERT_TRUE(db.Settle(Outcome(n, fate), notes));
                    if (fate == SerialFate::Used) {
                        std::lock_guard<std::mutex> hold(taken);
                        used.push_back(n);
                    }
                }
            });
    }
    EXPECT_EQ(One(*stores[0], "SELECT count(*) FROM morsk_run"), "400");
    EXPECT_EQ(One(*stores[0], "SELECT count(*) FROM morsk_serial WHERE state = 'reserved'"), "0");
    // Numbers given back in the last moments wait, free; the next chips
    // take them before any new one.
    const uint64_t waiting = std::stoull(One(*stores[0], "SELECT count(*) FROM morsk_serial WHERE state = 'free'"));
    for (uint64_t i = 0; i < waiting; ++i) {
        uint64_t n = 0;
        std::string why;
        ASSERT_TRUE(stores[1]->Reserve(Numbers(), n, why)) << why;
        SettleNotes notes;
        ASSERT_TRUE(stores[1]->Settle(Outcome(n, SerialFate::Used), notes));
        used.push_back(n);
    }
    std::sort(used.begin(), used.end());
    EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end()) << "a number was used twice";
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(used.front(), 1u);
    EXPECT_EQ(used.back(), used.size()) << "a gap among the used numbers";
}

// The database goes away after a chip was written: the outcome waits in
// the journal, its number stays reserved (nobody gets it), and the first
// contact after the restart settles it, once.
TEST(LineDatabase, OutcomesWaitInTheJournalWhileTheDatabaseIsAway)
{
    test::OwnCluster cluster;
    if (!cluster.Start()) {
        if (test::PostgresRequired() || cluster.unavailable().empty())
            FAIL() << "cannot start PostgreSQL in " << cluster.folder();
        GTEST_SKIP() << "no PostgreSQL: " << cluster.unavailable();
    }
    std::string why;
    const std::string uri = test::CreateDatabase(cluster.folder(), "journal", why);
    ASSERT_FALSE(uri.empty()) << why;
    test::TempDir dir;
    LineDatabase station1(uri, "p", "s1", dir.File("journal.csv"));
    LineDatabase station2(uri, "p", "s2", dir.File("journal2.csv"));
    uint64_t first = 0, second = 0, n = 0;
    ASSERT_TRUE(station1.Reserve(Numbers(), first, why)) << why;
    ASSERT_TRUE(station1.Reserve(Numbers(), second, why)) << why;

    ASSERT_TRUE(cluster.Stop());
    SettleNotes notes;
    ASSERT_TRUE(station1.Settle(Outcome(first, SerialFate::Used), notes)) << notes.notRecorded;
    EXPECT_NE(notes.journal.find(dir.File("journal.csv")), std::string::npos) << notes.journal;
    notes = {};
    ASSERT_TRUE(station1.Settle(Outcome(second, SerialFate::Returned, "no_chip"), notes));
    EXPECT_EQ(station1.JournalLength(), 2u);
    EXPECT_FALSE(station1.Ready(why));
    EXPECT_FALSE(station2.Reserve(Numbers(), n, why));
    const std::string journal = test::ReadFile(dir.File("journal.csv"));

    ASSERT_TRUE(cluster.Start());
    // The other station, first back: the journal's numbers are still
    // reserved, so it gets a new one.
    ASSERT_TRUE(station2.Reserve(Numbers(), n, why)) << why;
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(States(station2), (std::vector<std::string>{"1 reserved", "2 reserved", "3 reserved"}));
    ASSERT_TRUE(station1.Ready(why)) << why;
    EXPECT_EQ(station1.JournalLength(), 0u);
    EXPECT_EQ(States(station1), (std::vector<std::string>{"1 used", "2 free", "3 reserved"}));
    // A journal settled twice (a crash before it was emptied) records once.
    test::WriteFile(dir.File("journal.csv"), journal);
    EXPECT_TRUE(station1.SettleJournal(why)) << why;
    EXPECT_EQ(One(station1, "SELECT count(*) FROM morsk_run"), "2");
    EXPECT_EQ(States(station1), (std::vector<std::string>{"1 used", "2 free", "3 reserved"}));
    ASSERT_TRUE(station1.Reserve(Numbers(), n, why)) << why;
    EXPECT_EQ(n, 2u);
}

struct LineRig : test::Rig {
    explicit LineRig(const std::string& uri) : test::Rig("ATMEGA8")
    {
        app->paths.settingsFile = dir.File("setup.ini");
        app->paths.deviceList = MORSK_DEVICE_LIST;
        options.serial.enabled = true;
        options.serial.memory = MemoryKind::Eeprom;
        options.serial.address = 0x10;
        options.serial.size = 4;
        options.serial.format = SerialFormat::BinBe;
        options.line.database = uri;
        options.line.station = "bench";
        options.jobId = "0123456789ab";
        std::string why;
        EXPECT_TRUE(OpenLineStore(app->paths.settingsFile, options, why)) << why;
        FillFlash(2048);
    }
    // One auto run as station mode makes it.
    bool AutoRun()
    {
        ProductionRun run(*station, options);
        run.AddStep("auto");
        return run.Finish(RunNumberedAuto(run, *app, *link));
    }
    LineDatabase& db() { return *std::dynamic_pointer_cast<LineDatabase>(options.lineStore); }
    uint32_t ChipNumber() const
    {
        const std::vector<uint8_t>& e = sim.chip->eeprom;
        return static_cast<uint32_t>(e[0x10] << 24 | e[0x11] << 16 | e[0x12] << 8 | e[0x13]);
    }
    test::TempDir dir;
    ProductionOptions options;
};

// A verify that fails after the write spoils the number (a gap, never a
// second chip with it); a chip that is not there costs none; one that
// fails before the write gives its number to the next chip.
TEST(LineRun, OnlyANumberThatNeverReachedAChipComesBack)
{
    MORSK_LINE_DATABASE(uri, "line_run");
    LineRig rig(uri);
    SetAutoSequence(rig.app->settings, "213");  // program, verify: no erase

    // NOR flash that is not erased keeps a 0 bit: the write goes out, the
    // verify fails.
    rig.sim.chip->flash[0x100] = 0x00;
    EXPECT_FALSE(rig.AutoRun());
    EXPECT_EQ(rig.ChipNumber(), 1u);
    EXPECT_EQ(rig.ui.lines.back(), "序列号 1 可能已写入器件, 不再使用");

    rig.Socket("ATMEGA8");
    EXPECT_TRUE(rig.AutoRun());
    EXPECT_EQ(rig.ChipNumber(), 2u);

    // Station mode identifies the chip before it takes a number.
    rig.Socket("");
    EXPECT_FALSE(rig.AutoRun());
    rig.Socket("ATMEGA16");
    EXPECT_FALSE(rig.AutoRun());
    EXPECT_EQ(std::count_if(rig.ui.lines.begin(), rig.ui.lines.end(),
                            [](const std::string& l) { return l.find("没有写入器件") != std::string::npos; }),
              0);

    // A call that takes its number first (morsk-cli program) and then
    // finds the socket empty gives it back.
    rig.Socket("");
    {
        ProductionRun run(*rig.station, rig.options);
        EXPECT_FALSE(run.Finish(run.TakeSerial() && rig.ops->ProgramDevice()));
    }
    EXPECT_EQ(rig.ui.lines.back(), "序列号 3 没有写入器件, 留给下一个");
    rig.Socket("ATMEGA8");
    EXPECT_TRUE(rig.AutoRun());
    EXPECT_EQ(rig.ChipNumber(), 3u);

    EXPECT_EQ(States(rig.db()), (std::vector<std::string>{"1 spoiled", "2 used", "3 used"}));
    EXPECT_EQ(One(rig.db(), "SELECT string_agg(serial || '/' || code || '/' || fate, ' ' ORDER BY id) FROM morsk_run"),
              "1/verify_failed/spoiled 2/ok/used /no_chip/ /wrong_chip/ /no_chip/returned 3/ok/used");
    EXPECT_EQ(One(rig.db(), "SELECT DISTINCT job_id || ' ' || station || ' ' || pool FROM morsk_run"),
              "0123456789ab bench 0123456789ab");
    std::string report, why;
    ASSERT_TRUE(LineReport(rig.db(), report, why)) << why;
    EXPECT_NE(report.find("任务 0123456789ab\n  通过: 2\n  失败: 4\n  良率: 33.3%\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  失败原因: no_chip 2, verify_failed 1, wrong_chip 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  已用序列号: 2 - 3 (2)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  作废序列号 (失败器件可能已写入): 1\n  仍被预留: (无)\n"), std::string::npos) << report;
}

// A database that cannot be reached when the run starts: nothing goes to
// the chip, the line says why, and nothing is kept for the line (no chip
// failed).
TEST(LineRun, AnUnreachableDatabaseWritesNothing)
{
    test::TempDir nowhere;
    LineRig rig(test::ClusterUri(nowhere.path().string(), "line"));
    SetAutoSequence(rig.app->settings, "3513");
    for (const bool withNumber : {true, false}) {
        SCOPED_TRACE(withNumber);
        rig.options.serial.enabled = withNumber;
        rig.Socket("ATMEGA8");
        rig.sim.packets.clear();
        EXPECT_FALSE(rig.AutoRun());
        const std::vector<std::string> blocks = test::Blocks(rig.sim.packets);
        EXPECT_TRUE(std::none_of(blocks.begin(), blocks.end(), [](const std::string& b) {
            return b.rfind("6 ", 0) == 0 || b.rfind("8 ", 0) == 0;
        })) << "a write went out";
        EXPECT_EQ(rig.sim.chip->eraseCount, 0u);
        EXPECT_EQ(std::count(rig.sim.chip->flash.begin(), rig.sim.chip->flash.end(), 0xFF),
                  static_cast<long>(rig.sim.chip->flash.size()));
        const auto said = std::find_if(rig.ui.lines.begin(), rig.ui.lines.end(), [](const std::string& l) {
            return l.rfind("连不上生产线数据库: ", 0) == 0;
        });
        EXPECT_NE(said, rig.ui.lines.end());
        EXPECT_EQ(rig.ui.lines.back(), "没有写入任何数据!") << rig.ui.lines.back();
        rig.ui.lines.clear();
    }
    EXPECT_EQ(rig.db().JournalLength(), 0u);
}

// A [LINE] Database= that libpq cannot read: setup.ini is said to be
// wrong, and no run falls back to the PC's own counter, which would hand
// out the line's numbers again.
TEST(LineRun, ALineDatabaseThatCannotBeOpenedStopsEveryRun)
{
    test::TempDir nowhere;
    LineRig rig(test::ClusterUri(nowhere.path().string(), "line"));
    test::WriteFile(rig.dir.File("setup.ini"), "[SERIAL]\nEnabled=1\nMemory=EEPROM\nAddress=0x10\nSize=4\n"
                                               "[LINE]\nDatabase=postgresql://server/line?nosuchkey=1\n");
    const std::string before = test::ReadFile(rig.dir.File("setup.ini"));
    std::string why;
    EXPECT_FALSE(ReadProductionOptions(rig.app->paths.settingsFile, rig.options, why));
    EXPECT_NE(why.find("nosuchkey"), std::string::npos) << why;
    EXPECT_EQ(rig.options.lineStore, nullptr);
    SetAutoSequence(rig.app->settings, "3513");
    EXPECT_FALSE(rig.AutoRun());
    EXPECT_EQ(rig.sim.chip->eraseCount, 0u);
    EXPECT_NE(std::find(rig.ui.lines.begin(), rig.ui.lines.end(), "没有写入任何数据!"), rig.ui.lines.end());
    EXPECT_EQ(test::ReadFile(rig.dir.File("setup.ini")), before);
}

}  // namespace
}  // namespace morsk
