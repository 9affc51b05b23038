#include "status_outcome.h"

#include <string_view>

#include "app_state.h"
#include "auto_sequence.h"
#include "chip_backup.h"
#include "chip_lock.h"
#include "chip_operations.h"
#include "fuse_transfer.h"
#include "identify.h"
#include "production_run.h"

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
