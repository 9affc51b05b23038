#include "status_outcome.h"

#include <string_view>
#include <vector>

#include "app_state.h"
#include "auto_sequence.h"
#include "chip_backup.h"
#include "chip_lock.h"
#include "chip_operations.h"
#include "fuse_transfer.h"
#include "identify.h"
#include "production_run.h"
#include "serial_number.h"

namespace morsk {
namespace {

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The line begins with the format's text before its first conversion.
bool StartsLike(std::string_view line, std::string_view format)
{
    const std::string_view start = format.substr(0, format.find('%'));
    return line.substr(0, start.size()) == start;
}

// The whole line is the format, each conversion standing for any text.
bool MatchesFormat(std::string_view line, std::string_view format)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', start)) {
        pieces.push_back(format.substr(start, at - start));
        start = format.find_first_not_of("0123456789.-+ #lhzjt", at + 1);
        if (start == std::string_view::npos)
            return false;
        ++start;  // the conversion's letter
    }
    pieces.push_back(format.substr(start));
    if (pieces.size() == 1)
        return line == pieces[0];
    if (!line.starts_with(pieces.front()) || !EndsWith(line, pieces.back()) ||
        line.size() < pieces.front().size() + pieces.back().size())
        return false;
    size_t at = pieces.front().size();
    const size_t end = line.size() - pieces.back().size();
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        at = line.find(pieces[i], at);
        if (at == std::string_view::npos || at + pieces[i].size() > end)
            return false;
        at += pieces[i].size();
    }
    return true;
}

}  // namespace

LineOutcome ClassifyStatusLine(const std::string& line)
{
    // Failures first: "效验器件失败,器件不为空!" must not pass for a success.
    for (const char* end : {"错误...!", "失败...!", "失败!", "找不到器件!", kProgrammerInitFailedLine, "器件不为空!",
                            kNothingWrittenLine, kNotInDeviceListLine, "不能备份!", kProgrammerInUseLine,
                            kSettingsNotSavedLine, kUnsupportedLine, kLockUnsupportedLine, kNoFusesLine,
                            kLockSkippedLine, kBlankButLockedLine})
        if (EndsWith(line, end))
            return LineOutcome::Failure;
    // Refusals and failures that carry a name, a number or a reason: known
    // by their text up to the first conversion.
    for (const char* format : {"读取错误器件ID:", "操作已取消!", kLogFailedLine, "备份文件保存失败!: %s: %s",
                               "备份文件打开错误 !!!: %s: %s", "不是器件备份文件: %s: %s",
                               "备份文件 %s 的器件ID是 %s%s, 不是所选器件 %s 的!", "取不到序列号: ",
                               "失败 #%d %s: %s (%lld ms)", "不是所选的器件, 没有编程: 器件ID:", kLockFailedLine,
                               kImageBeyondChipLine, kVerifyBeyondChipLine, kReadProtectedLine})
        if (StartsLike(line, format))
            return LineOutcome::Failure;
    // The serial number's refusals: nothing is written after them.
    for (const char* format : {kSerialNoAddressLine, kSerialPlaceTakenLine, kSerialBeyondChipLine, kSerialTooLargeLine,
                               kSerialUsedLine})
        if (MatchesFormat(line, format))
            return LineOutcome::Failure;
    if (line.find(" 没能退回: ") != std::string::npos || line.find(kLockStepMismatch) != std::string::npos)
        return LineOutcome::Failure;
    if (line == kAutoEmptyLine)
        return LineOutcome::Failure;
    for (LinkFailure failure : kLinkFailures)
        if (line == LinkFailureLine(failure))
            return LineOutcome::Failure;
    // Whole operations and their stages that did what they set out to do.
    for (const char* end : {"成功!", "完成!"})
        if (EndsWith(line, end))
            return LineOutcome::Success;
    for (const char* format : {kBackupDoneLine, kFileLoadedLine, kFileSavedLine, kFuseReadDoneLine, kFuseWriteDoneLine,
                               kLockDoneLine, "通过 #%d %s"})
        if (StartsLike(line, format))
            return LineOutcome::Success;
    return LineOutcome::Neutral;
}

}  // namespace morsk
