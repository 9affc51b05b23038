// A production line of several PCs, each a morsk-cli process with its own
// setup.ini and four virtual programmers, against one PostgreSQL database.
#include <algorithm>
#include <iostream>
#include <set>
#include <thread>

#include "cli_runner.h"
#include "line_database.h"
#include "line_db.h"
#include "virtual_chip.h"
#include "sim_rig.h"

namespace morsk::test {
namespace {

constexpr int kStations = 3;
constexpr int kPorts = 4;
constexpr uint32_t kSerialAt = 0x10;  // EEPROM, eight ASCII digits

class Line : public Cli {
protected:
    void SetUpStations(const std::string& uri)
    {
        WriteFile(dir.File("fw.bin"), std::string(2048, '\x3C'));
        for (int s = 1; s <= kStations; ++s) {
            std::filesystem::create_directory(dir.File(Station(s)));
            WriteFile(dir.File(Station(s) + "/setup.ini"),
                      "[SETUP]\nAUTO=3513\n[SERIAL]\nEnabled=1\nMemory=EEPROM\nAddress=0x10\nSize=8\n"
                      "Format=ascii-dec\nNext=1\n[LINE]\nDatabase=" + uri + "\nStation=" + Station(s) + "\n");
        }
    }
    static std::string Station(int s) { return "station" + std::to_string(s); }
    // The chip index of the whole line; one in ten is bad: an empty socket
    // or another chip, found before anything is written.
    static int ChipIndex(int round, int s, int port) { return round * kStations * kPorts + (s - 1) * kPorts + port; }
    static bool Bad(int chip) { return chip % 10 == 9; }

    // One station's `morsk-cli --port all auto`: a new chip in each socket.
    std::string RoundCommand(int round, int s, const std::string& extra = "")
    {
        const std::string tag = Station(s) + "/r" + std::to_string(round);
        for (int p = 0; p < kPorts; ++p) {
            const int chip = ChipIndex(round, s, p);
            const std::string socket = dir.File(tag + ".socket" + (p ? "." + std::to_string(p + 1) : ""));
            if (!Bad(chip))
                WriteFile(socket, "");
            else if (chip % 20 == 19)
                WriteFile(socket, "ATMEGA16");
            // else: no file, an empty socket
        }
        return Command("--settings " + Station(s) + "/setup.ini --device-list Device.csv --simulate "
                       "--sim-programmers 4 --sim-socket " + tag + ".socket --sim-state " + tag + ".chip " + extra +
                       " --chip ATMEL/ATMEGA8 --load fw.bin --port all auto",
                       tag);
    }
    // Every station runs `rounds` rounds at once with the others.
    void RunRounds(int from, int to, const std::string& extra = "")
    {
        std::vector<std::jthread> stations;
        for (int s = 1; s <= kStations; ++s)
            stations.emplace_back([=, this] {
                for (int r = from; r < to; ++r)
                    std::system(RoundCommand(r, s, extra).c_str());
            });
    }

    struct Chips {
        std::vector<uint64_t> numbers;  // of every chip that carries one
        int programmed = 0;             // chips whose flash holds the image
        int withoutNumber = 0;          // programmed, yet no number: must stay 0
    };
    Chips ReadChips(int rounds)
    {
        Chips out;
        ChipProfile atmega8, atmega16;
        EXPECT_TRUE(LoadShippedChip("ATMEGA8", atmega8));
        EXPECT_TRUE(LoadShippedChip("ATMEGA16", atmega16));
        for (int r = 0; r < rounds; ++r)
            for (int s = 1; s <= kStations; ++s)
                for (int p = 0; p < kPorts; ++p) {
                    const std::string file = dir.File(Station(s) + "/r" + std::to_string(r) + ".chip." +
                                                      VirtualProgrammer::PortPath(static_cast<size_t>(p)));
                    VirtualChip chip = VirtualChip::FromProfile(atmega8);
                    if (!chip.Load(file)) {
                        chip = VirtualChip::FromProfile(atmega16);
                        if (!chip.Load(file))
                            continue;  // an empty socket
                    }
                    const bool programmed = chip.flash[0] == 0x3C;
                    const std::string digits(chip.eeprom.begin() + kSerialAt, chip.eeprom.begin() + kSerialAt + 8);
                    const bool numbered = std::all_of(digits.begin(), digits.end(), ::isdigit);
                    out.programmed += programmed;
                    if (numbered)
                        out.numbers.push_back(std::stoull(digits));
                    else if (programmed)
                        ++out.withoutNumber;
                    EXPECT_TRUE(programmed || digits == std::string(8, '\xFF')) << file;
                }
        std::sort(out.numbers.begin(), out.numbers.end());
        return out;
    }

    static std::string One(LineDatabase& db, const std::string& sql)
    {
        LineDatabase::Rows rows;
        std::string why;
        EXPECT_TRUE(db.Query(sql, {}, rows, why)) << why;
        return rows.empty() || rows[0].empty() ? "" : rows[0][0];
    }
    static std::vector<uint64_t> Consecutive(uint64_t first, size_t count)
    {
        std::vector<uint64_t> out(count);
        for (size_t i = 0; i < count; ++i)
            out[i] = first + i;
        return out;
    }
};

// Three stations, four programmers each, 120 chips of which one in ten
// is bad: 108 passing chips carry 1 to 108, the runs table has 120 rows.
TEST_F(Line, ThreeStationsShareOnePoolWithoutGapsOrDuplicates)
{
    MORSK_LINE_DATABASE(uri, "three_stations");
    SetUpStations(uri);
    RunRounds(0, 10);

    const Chips chips = ReadChips(10);
    EXPECT_EQ(chips.programmed, 108);
    EXPECT_EQ(chips.withoutNumber, 0);
    EXPECT_EQ(chips.numbers, Consecutive(1, 108));

    test::TempDir journal;
    LineDatabase db(uri, "default", "test", journal.File("j"));
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_run"), "120");
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_run WHERE code = 'ok'"), "108");
    EXPECT_EQ(One(db, "SELECT count(DISTINCT station) || ' ' || count(DISTINCT port) FROM morsk_run"), "3 4");
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_serial WHERE state <> 'used'"), "0");
    EXPECT_EQ(One(db, "SELECT string_agg(serial, ',' ORDER BY serial::bigint) FROM morsk_run WHERE code = 'ok'"),
              One(db, "SELECT string_agg(n::text, ',') FROM generate_series(1, 108) n"));

    Result report = Run("--settings station1/setup.ini --device-list Device.csv line-report");
    EXPECT_EQ(report.status, 0) << report.err;
    std::cout << report.out;
    EXPECT_NE(report.out.find("序列号池 default\n  通过: 108\n  失败: 12\n  良率: 90.0%\n"), std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("  失败原因: no_chip 6, wrong_chip 6\n"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("  已用序列号: 1 - 108 (108)\n  作废序列号 (失败器件可能已写入): (无)\n  仍被预留: (无)\n"),
              std::string::npos)
        << report.out;
    report = Run("--line-db '" + uri + "' --device-list Device.csv --lang en line-report");
    std::cout << report.out;
    EXPECT_NE(report.out.find("pool default\n  passed: 108\n  failed: 12\n  yield: 90.0%\n"), std::string::npos)
        << report.out;

    report = Run("--settings station2/setup.ini --device-list Device.csv line-report --csv");
    EXPECT_EQ(report.status, 0) << report.err;
    const std::vector<std::vector<std::string>> csv = ParseCsv(report.out);
    ASSERT_EQ(csv.size(), 121u);
    EXPECT_EQ(CsvLine(csv[0]), std::string(kLogHeader) + ",station");
    std::set<std::string> serials;
    for (size_t i = 1; i < csv.size(); ++i) {
        ASSERT_EQ(csv[i].size(), 14u);
        EXPECT_EQ(csv[i][3], "ATMEL/ATMEGA8");
        EXPECT_EQ(csv[i][8] == "ok", csv[i][11] == "ok");
        EXPECT_EQ(csv[i][9].empty(), csv[i][11] != "ok");
        EXPECT_EQ(csv[i][13].rfind("station", 0), 0u);
        if (!csv[i][9].empty())
            EXPECT_TRUE(serials.insert(csv[i][9]).second) << csv[i][9];
    }
    EXPECT_EQ(serials.size(), 108u);
}

// The database is stopped while the stations program: chips already
// being written finish and keep their outcome in each station's journal;
// the chips after that are not written at all. After the restart the
// journals settle: still every number once, and no gap among the passing.
TEST_F(Line, TheDatabaseStoppedInTheMiddleOfARun)
{
    OwnCluster cluster;
    if (!cluster.Start()) {
        if (PostgresRequired() || cluster.unavailable().empty())
            FAIL() << "cannot start PostgreSQL in " << cluster.folder();
        GTEST_SKIP() << "no PostgreSQL: " << cluster.unavailable();
    }
    std::string why;
    const std::string uri = CreateDatabase(cluster.folder(), "outage", why);
    ASSERT_FALSE(uri.empty()) << why;
    SetUpStations(uri);
    RunRounds(0, 2);
    {
        // At the real programmer's pace a chip takes seconds: the stop
        // comes while they are written.
        // (The whole flash keeps each chip's write long enough to be hit.)
        std::jthread round([&] { RunRounds(2, 3, "--sim-realtime --whole-flash"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ASSERT_TRUE(cluster.Stop());
    }
    size_t journaled = 0, said = 0;
    for (int s = 1; s <= kStations; ++s) {
        journaled += ParseCsv(ReadFile(dir.File(Station(s) + "/line-journal.csv"))).size();
        // Each record kept locally is said on its programmer's line.
        const std::string out = ReadFile(dir.File(Station(s) + "/r2.out"));
        for (size_t at = out.find("生产线数据库不可用, 结果暂存在本地"); at != std::string::npos;
             at = out.find("生产线数据库不可用, 结果暂存在本地", at + 1))
            ++said;
    }
    EXPECT_EQ(said, journaled);
    EXPECT_GT(journaled, 0u) << "the stop came after the round: nothing was in flight" << ReadFile(dir.File(Station(1) + "/r2.out"));
    RunRounds(3, 4);  // no database: nothing is written, nor recorded
    size_t refused = 0;
    for (int s = 1; s <= kStations; ++s) {
        const std::string out = ReadFile(dir.File(Station(s) + "/r3.out"));
        EXPECT_NE(out.find("连不上生产线数据库"), std::string::npos) << out;
        for (size_t at = out.find("连不上生产线数据库"); at != std::string::npos; at = out.find("连不上生产线数据库", at + 1))
            ++refused;
    }
    ASSERT_TRUE(cluster.Start());
    RunRounds(4, 6);

    for (int s = 1; s <= kStations; ++s)
        EXPECT_EQ(ParseCsv(ReadFile(dir.File(Station(s) + "/line-journal.csv"))).size(), 0u) << Station(s);
    const Chips chips = ReadChips(6);
    EXPECT_EQ(chips.withoutNumber, 0);
    EXPECT_EQ(std::adjacent_find(chips.numbers.begin(), chips.numbers.end()), chips.numbers.end());
    test::TempDir journal;
    LineDatabase db(uri, "default", "test", journal.File("j"));
    // Every run that reached a chip, and none the line refused.
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_run"), std::to_string(6 * kStations * kPorts - refused));
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_run WHERE code = 'line_db_unreachable'"), "0");
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_serial WHERE state NOT IN ('used', 'spoiled')"), "0");
    // The passing chips: every number from 1, none twice, none left out.
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_serial WHERE state = 'spoiled'"), "0");
    EXPECT_EQ(chips.numbers, Consecutive(1, chips.numbers.size()));
    EXPECT_EQ(One(db, "SELECT count(*) FROM morsk_run WHERE code = 'ok'"), std::to_string(chips.numbers.size()));
    Result report = Run("--settings station1/setup.ini --device-list Device.csv line-report");
    std::cout << report.out;
}

// What a line cannot take is refused before anything runs.
TEST_F(Cli, LineOptionsThatContradictAreRefused)
{
    WriteFile(dir.File("fw.bin"), std::string(64, '\x3C'));
    const std::string db = "--line-db postgresql:///line?host=" + dir.File("nowhere") + " ";
    struct Case {
        std::string args;
        int status;
        const char* says;
    } const cases[] = {
        {"--line-db postgresql://server/line?nosuchkey=1 --simulate --load fw.bin auto", 2, "nosuchkey"},
        {db + "--serial-next 5 --simulate --load fw.bin program", 2, "--serial-next"},
        {db + "--log line.csv --simulate --load fw.bin program", 2, "--log"},
        {"line-report", 1, "line-report needs the line's database"},
        {"--csv --simulate --load fw.bin program", 2, "--csv goes with line-report"},
        {db + "line-report chips", 2, "line-report runs alone"},
        {db + "line-report", 1, "连不上生产线数据库"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run("--chip ATMEL/ATMEGA8 " + c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace morsk::test
