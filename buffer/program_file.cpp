/*
 * Loads a .bin, .hex or .eep file into a DataBuffer for a given chip. LoadProgramFile reads the
 * whole file through ReadWholeFile and decodes it into staging images in HexTargets, using
 * ReadIntelHex for HEX text. Every address is checked against the chip's used sizes before
 * anything changes. Only when all checks pass are the staged images moved into the buffer, the
 * file state set, the view recomposed and the checksum line shown. A refusal reports through the
 * Notifier and leaves the buffer and file state untouched.
 */
#include "program_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "byte_util.h"
#include "chip_profile.h"
#include "intel_hex_reader.h"
#include "text_util.h"

namespace morsk {
namespace {

// Far beyond any HEX file of the largest chip; a larger file is not ours.
constexpr long long kMaxFileBytes = 64ll << 20;

std::string Message(const char* lead, const std::string& path, const std::string& reason)
{
    return std::string(lead) + ": " + path + ": " + reason;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason)
{
    struct stat st {};
    // stat comes first, so a directory is refused with EISDIR rather than being opened.
    if (::stat(path.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char chunk[65536];
    size_t got;
    // Reads in 64 KiB chunks and stops as soon as the total passes kMaxFileBytes, so an oversized
    // file is never read to its end.
    while ((got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        bytes.append(chunk, got);
        if (static_cast<long long>(bytes.size()) > kMaxFileBytes) {
            reason = "文件大于 64 MiB, 不是程序文件";
            return false;
        }
    }
    if (std::ferror(f.get())) {
        // errno may be zero after a failed fread, so EIO supplies the reason in that case.
        reason = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

std::string SizeReason(uint64_t highest, const char* memory, uint32_t size, const ChipProfile& profile)
{
    return Format("数据直到地址 0x%llX, 但 %s (%s) 只有 %u 字节", static_cast<unsigned long long>(highest), memory,
                  profile.deviceName, size);
}

namespace {

struct HexTargets {
    std::vector<uint8_t> flash;
    std::vector<uint8_t> eeprom;
    bool eepromSection = false;
    bool sections[3] = {};  // fuse, lock, signature: left out
    bool flashOutside = false;
    bool eepromOutside = false;
    uint64_t highestFlash = 0;
    uint64_t highestEeprom = 0;
};

}  // namespace

ProgramFileKind ProgramFileKindOf(const std::string& path)
{
    const std::string ext = UpperExtension(path);
    if (ext == "BIN")
        return ProgramFileKind::Bin;
    if (ext == "HEX")
        return ProgramFileKind::Hex;
    if (ext == "EEP")
        return ProgramFileKind::Eep;
    return ProgramFileKind::Unknown;
}

LoadResult LoadProgramFile(const std::string& path, ProgramFileState& file, DataBuffer& buffer,
                           const ChipProfile& profile, Notifier& notifier, StatusSink& status, std::string* note)
{
    const auto refuse = [&](LoadResult result, const char* lead, const std::string& reason) {
        notifier.ShowMessage(Message(lead, path, reason), "", MessageIcon::None);
        return result;
    };
    const ProgramFileKind kind = ProgramFileKindOf(path);
    std::string bytes, reason;
    if (!ReadWholeFile(path, bytes, reason))
        return refuse(LoadResult::CannotOpen, kFileOpenError, reason);
    // The read comes first, so a missing file is reported as unreadable whatever its extension.
    if (kind == ProgramFileKind::Unknown)
        return refuse(LoadResult::UnknownFormat, kFileOpenError, "不是 .bin、.hex 或 .eep 文件");
    const char* readError = kind == ProgramFileKind::Bin ? kFileOpenError : kHexReadError;
    if (bytes.empty())
        return refuse(LoadResult::Refused, readError, "没有数据");

    const uint32_t flashSize = UsedFlash(profile);
    const uint32_t eepromSize = UsedEeprom(profile);
    HexTargets t;
    if (kind == ProgramFileKind::Bin) {
        // A 10-byte .bin for an 8-byte flash is refused with "10 字节, 数据直到地址 0x9"; a shorter file
        // leaves the rest of the image erased.
        if (bytes.size() > flashSize)
            return refuse(LoadResult::Refused, readError,
                          Format("%zu 字节, 数据直到地址 0x%zX, 但 %s (%s) 只有 %u 字节", bytes.size(), bytes.size() - 1,
                                 "flash", profile.deviceName, flashSize));
        t.flash.assign(kFlashCapacity, kErasedByte);
        std::copy(bytes.begin(), bytes.end(), t.flash.begin());
    } else {
        const bool eep = kind == ProgramFileKind::Eep;
        // A .eep stages only the EEPROM image, and a .hex stages the flash image plus any EEPROM
        // section found below; an image left empty is never written to the buffer.
        if (eep)
            t.eeprom.assign(kEepromCapacity, kErasedByte);
        else
            t.flash.assign(kFlashCapacity, kErasedByte);
        // EEPROM-section data from a .hex lands here first and replaces the EEPROM image only if
        // such data appeared; bytes the file leaves out read as erased.
        std::vector<uint8_t> sectionEeprom(kEepromCapacity, kErasedByte);
        const HexReport report = ReadIntelHex(bytes, [&](uint64_t address, std::span<const uint8_t> data) {
            for (size_t i = 0; i < data.size(); ++i) {
                const uint64_t a = address + i;
                if (eep) {
                    // Addresses beyond the chip's size are not written but remembered, so the
                    // refusal can name the highest one.
                    if (a < eepromSize)
                        t.eeprom[a] = data[i];
                    else
                        t.eepromOutside = true, t.highestEeprom = std::max(t.highestEeprom, a);
                } else if (a < flashSize) {
                    t.flash[a] = data[i];
                } else if (a >= kHexEepromSection && a < kHexEepromSection + kHexSectionSpan) {
                    t.eepromSection = true;
                    const uint64_t e = a - kHexEepromSection;
                    if (e < eepromSize)
                        sectionEeprom[e] = data[i];
                    else
                        t.eepromOutside = true, t.highestEeprom = std::max(t.highestEeprom, e);
                } else if (a >= kHexFuseSection && a < kHexSignatureSection + kHexSectionSpan) {
                    // Fuse, lock and signature data are only noted by section index and are never
                    // loaded.
                    t.sections[(a - kHexFuseSection) / kHexSectionSpan] = true;
                } else {
                    t.flashOutside = true;
                    t.highestFlash = std::max(t.highestFlash, a);
                }
            }
        });
        // Any parse fault refuses the whole file, even when records before it were already staged.
        switch (report.fault) {
        case HexFault::None:
            break;
        case HexFault::Checksum:
            return refuse(LoadResult::Refused, kHexChecksumError, Format("第 %d 行", report.line) + ": " + report.detail);
        case HexFault::NoColon:
        case HexFault::Malformed:
            return refuse(LoadResult::Refused, kHexReadError, Format("第 %d 行", report.line) + ": " + report.detail);
        case HexFault::NoEnd:
            return refuse(LoadResult::Refused, kHexReadError, report.detail);
        }
        if (t.flashOutside)
            return refuse(LoadResult::Refused, kHexReadError, SizeReason(t.highestFlash, "flash", flashSize, profile));
        if (t.eepromOutside)
            return refuse(LoadResult::Refused, kHexReadError,
                          eep ? SizeReason(t.highestEeprom, "EEPROM", eepromSize, profile)
                              : Format("数据直到地址 0x%llX, 但 %s (%s) 只有 %u 字节 (EEPROM 段在 0x810000)",
                                       static_cast<unsigned long long>(t.highestEeprom), "EEPROM",
                                       profile.deviceName, eepromSize));
        if (t.eepromSection)
            t.eeprom = std::move(sectionEeprom);
    }

    // Everything checked: now the images change, all at once.
    if (!t.flash.empty())
        buffer.flash = std::move(t.flash);
    // Only a staged EEPROM image sets eepromLoaded; a .bin, or a .hex without EEPROM-section data,
    // leaves both the image and the flag as they were.
    if (!t.eeprom.empty()) {
        buffer.eeprom = std::move(t.eeprom);
        buffer.eepromLoaded = true;
    }
    file.fileName = FileNameOf(path);
    file.extension = UpperExtension(path);
    file.fullPath = path;
    file.shownPath = path;
    // The view is rebuilt from both images before UpdateChecksum sums it.
    ComposeView(buffer, profile);
    UpdateChecksum(buffer, profile, file.shownPath, status);
    // When note is given, it is cleared and then lists the skipped sections, e.g. "文件中未载入的段: 熔丝位
    // (0x820000)、锁定位 (0x830000)", and it stays empty when there were none.
    if (note) {
        static const char* const kSections[] = {"熔丝位 (0x820000)", "锁定位 (0x830000)", "器件ID (0x840000)"};
        note->clear();
        for (int i = 0; i < 3; ++i)
            if (t.sections[i])
                *note += (note->empty() ? "文件中未载入的段: " : "、") + std::string(kSections[i]);
    }
    return LoadResult::Loaded;
}

}  // namespace morsk
