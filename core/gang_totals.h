// The gang view's numbers: each tile's state and counters and the totals
// over all tiles, apart from the widgets so that a test reaches them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morsk {

// WrongChip: station mode found a chip of another kind and left it alone.
enum class TileState { Idle, Waiting, Running, Passed, Failed, WrongChip, Cancelled, NoProgrammer };

// One programmer of the gang as its tile shows it.
struct TileModel {
    std::string port;
    TileState state = TileState::Idle;
    int passed = 0;
    int failed = 0;
    int chips = 0;  // runs this tile started
    std::optional<uint64_t> serial;  // of the last chip, when it passed with one

    void RunStarted();
    // A chip's run ended; a cancel counts as neither.
    void RunEnded(bool passed, std::optional<uint64_t> serialNumber);
    void Cancelled();
};

// "空闲", "等待器件", "正在烧录 #3", "通过", "失败", "已取消", in the
// current language.
std::string TileStateText(const TileModel& tile);
// The large result line: "通过  序列号 42", "失败", or empty before a
// result.
std::string TileResultText(const TileModel& tile);
// "成功 3  失败 1".
std::string TileCountersText(const TileModel& tile);

// Chips per hour are counted over the time the gang worked: from the first
// start to the end of the last chip. Times are milliseconds of one steady
// clock.
class GangTotals {
public:
    void Started(long long atMs);
    void ChipDone(bool passed, long long atMs);
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    // None before the first chip.
    std::optional<double> YieldPercent() const;
    std::optional<double> ChipsPerHour() const;
    // "通过 7   失败 1   良率 87.5%   每小时 2400 片".
    std::string Line() const;

private:
    int passed_ = 0;
    int failed_ = 0;
    std::optional<long long> firstStartMs_;
    long long lastDoneMs_ = 0;
};

}  // namespace morsk
