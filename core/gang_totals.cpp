/*
 * Keeps the figures the gang view shows: each tile's state, run number, pass and fail counters and
 * last serial number, turned into translated text, and the totals over all tiles with yield and
 * rate. A tile goes through RunStarted, then RunEnded or Cancelled. GangTotals takes Started for
 * each start and ChipDone for each finished chip, and Line reads them back as one status line.
 */
#include "gang_totals.h"

#include <cmath>

#include "text_util.h"
#include "translate.h"

namespace morsk {

void TileModel::RunStarted()
{
    // Counted before the state changes, so the Running text shows this run's number counting from
    // 1.
    ++chips;
    state = TileState::Running;
}

void TileModel::RunEnded(bool ok, std::optional<uint64_t> serialNumber)
{
    (ok ? passed : failed) += 1;
    state = ok ? TileState::Passed : TileState::Failed;
    // A failed chip keeps no serial number, even when one was passed in.
    serial = ok ? serialNumber : std::nullopt;
}

void TileModel::Cancelled()
{
    state = TileState::Cancelled;
    serial.reset();
}

std::string TileStateText(const TileModel& tile)
{
    switch (tile.state) {
    case TileState::Idle: return Translate("空闲");
    case TileState::Waiting: return Translate("等待器件");
    case TileState::Running: return Format(Translate("正在烧录 #%d").c_str(), tile.chips);
    case TileState::Passed: return Translate("通过");
    case TileState::Failed: return Translate("失败");
    case TileState::WrongChip: return Translate("不是所选的器件");
    case TileState::Cancelled: return Translate("已取消");
    case TileState::NoProgrammer: return Translate("编程器无响应");
    }
    // Reached only for a value outside the enum.
    return {};
}

std::string TileResultText(const TileModel& tile)
{
    switch (tile.state) {
    case TileState::Passed:
        if (tile.serial)
            return Format(Translate("通过  序列号 %llu").c_str(), static_cast<unsigned long long>(*tile.serial));
        return Translate("通过");
    case TileState::Failed: return Translate("失败");
    case TileState::Cancelled: return Translate("已取消");
    default: return {};
    }
}

std::string TileCountersText(const TileModel& tile)
{
    return Format(Translate("成功 %d  失败 %d").c_str(), tile.passed, tile.failed);
}

void GangTotals::Started(long long atMs)
{
    // Only the first start counts; later starts leave the window's start where it is.
    if (!firstStartMs_)
        firstStartMs_ = atMs;
}

void GangTotals::ChipDone(bool ok, long long atMs)
{
    (ok ? passed_ : failed_) += 1;
    lastDoneMs_ = atMs;
}

std::optional<double> GangTotals::YieldPercent() const
{
    const int chips = passed_ + failed_;
    if (chips == 0)
        return std::nullopt;
    return 100.0 * passed_ / chips;
}

std::optional<double> GangTotals::ChipsPerHour() const
{
    const int chips = passed_ + failed_;
    // With no elapsed time the rate is none rather than a division by zero. For example, 8 chips
    // from 0 to 720000 ms give 8 × 3600000 / 720000 = 40 per hour.
    if (chips == 0 || !firstStartMs_ || lastDoneMs_ <= *firstStartMs_)
        return std::nullopt;
    return chips * 3600000.0 / static_cast<double>(lastDoneMs_ - *firstStartMs_);
}

std::string GangTotals::Line() const
{
    std::string line = Format(Translate("通过 %d   失败 %d").c_str(), passed_, failed_);
    const std::optional<double> yield = YieldPercent();
    line += Format(Translate("   良率 %s").c_str(), yield ? Format("%.1f%%", *yield).c_str() : "-");
    const std::optional<double> rate = ChipsPerHour();
    line += Format(Translate("   每小时 %s 片").c_str(), rate ? Format("%.0f", std::round(*rate)).c_str() : "-");
    return line;
}

}  // namespace morsk
