/*
 * Writes and reads job files: a fixed-order key=value text of chip, settings, fuse bytes,
 * serial-number setup and Intel HEX images, closed by a [HASH] section holding the SHA-256 of
 * every byte before it. FormatJob builds the text and its hash. ParseJob checks the hash first,
 * then splits the text into sections and keys, validates each value and reads the images against
 * fixed capacities, and CheckJobChip then checks them against the chip found in the device list.
 * OpenJob chains reading, parsing, checking and opening the line store before it changes any
 * application state, and engineer passwords are kept as scrypt hashes carrying their own
 * parameters and salt.
 */
#include "job_file.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "auto_sequence.h"
#include "byte_util.h"
#include "chip_families.h"
#include "fuse_transfer.h"
#include "hex_writer.h"
#include "intel_hex_reader.h"
#include "program_file.h"
#include "text_util.h"

namespace morsk {
namespace {

// The hash section's header line; ParseJob looks for it preceded by a line end, and only its last
// occurrence counts.
constexpr char kHashLine[] = "[HASH]\n";
constexpr char kHashKey[] = "SHA256=";
// ParseJob accepts only a Format value equal to this number written in decimal.
constexpr int kFormatVersion = 1;

// scrypt's cost: about 32 MiB and a tenth of a second per try, so that a
// hash copied out of a job file is slow to guess. Stored values are
// bounded so that a file cannot ask for unbounded memory.
constexpr uint64_t kScryptN = 1u << 15;
constexpr uint64_t kScryptR = 8;
constexpr uint64_t kScryptP = 1;
// Salt and key lengths written by HashPassword. ParsePasswordHash accepts stored salts of 8 bytes
// or more but keys of exactly kKeyBytes.
constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;

// Lowercase, two digits per byte, so n bytes give 2n characters; a SHA-256 digest becomes 64.
std::string Hex(const uint8_t* bytes, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += Format("%02x", bytes[i]);
    return out;
}

// Reverse of Hex: an odd length or any non-digit fails, and an empty text succeeds with an empty
// result.
bool FromHex(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 2 != 0)
        return false;
    // out is cleared only after the length check, and is left partly filled when a later digit is
    // bad.
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigitValue(text[i]), lo = HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// An empty string means the digest failed; ParseJob treats that as a mismatch.
std::string Sha256Hex(std::string_view text)
{
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return Hex(digest, length);
}

bool Scrypt(const std::string& password, const std::vector<uint8_t>& salt, uint64_t n, uint64_t r, uint64_t p,
            uint8_t* key, size_t keyLength)
{
    // The memory cap scrypt may use is 128·N·r·p bytes plus 1 MiB of room. With the defaults,
    // 128·32768·8·1 is 32 MiB; the largest accepted stored values (N 2^17, r 8, p 2) give 256 MiB
    // plus 1 MiB.
    const uint64_t maxMem = 128 * n * r * p + (1u << 20);
    return EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, r, p, maxMem, key,
                          keyLength) == 1;
}

struct PasswordHash {
    uint64_t n = 0, r = 0, p = 0;
    std::vector<uint8_t> salt, key;
};

// Splits on every '$', so the form scrypt$N$r$p$salt$key gives exactly six parts. An empty stored
// text gives one part and fails.
std::optional<PasswordHash> ParsePasswordHash(const std::string& stored)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = stored.find('$', start)) != std::string::npos; start = at + 1)
        parts.push_back(stored.substr(start, at - start));
    parts.push_back(stored.substr(start));
    if (parts.size() != 6 || parts[0] != "scrypt")
        return std::nullopt;
    PasswordHash h;
    if (!ParseSerialNumber(parts[1], h.n) || !ParseSerialNumber(parts[2], h.r) || !ParseSerialNumber(parts[3], h.p))
        return std::nullopt;
    // n & (n-1) clears the lowest set bit, so it is zero only for powers of two; 32768 passes,
    // 30000 fails.
    const bool powerOfTwo = h.n >= 2 && (h.n & (h.n - 1)) == 0;
    if (!powerOfTwo || h.n < (1u << 14) || h.n > (1u << 17) || h.r < 1 || h.r > 8 || h.p < 1 || h.p > 2)
        return std::nullopt;
    if (!FromHex(parts[4], h.salt) || !FromHex(parts[5], h.key) || h.salt.size() < 8 || h.key.size() != kKeyBytes)
        return std::nullopt;
    return h;
}

std::string ByteText(uint8_t b) { return Format("0x%02X", b); }

// Accepts whatever ParseSerialNumber reads as long as it is at most 0xFF; out is left untouched on
// failure.
bool ParseByte(const std::string& text, uint8_t& out)
{
    uint64_t v = 0;
    if (!ParseSerialNumber(text, v) || v > 0xFF)
        return false;
    out = static_cast<uint8_t>(v);
    return true;
}

// One line of the file carries one value: a line end inside one would make
// the text say something else than was meant.
bool OneLine(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
}

// The image's used part as HEX text (all-0xFF records left out).
std::string ImageHex(const std::vector<uint8_t>& image)
{
    return FormatIntelHex(image.data(), static_cast<uint32_t>(image.size()));
}

// The HEX text of a section into an image of `size` bytes; false with the
// reason for a bad record or data beyond `size`.
bool ReadImage(const std::string& text, uint32_t size, const char* memory, const ChipProfile& profile,
               std::vector<uint8_t>& image, std::string& reason)
{
    // The image starts fully erased, so bytes no record covers read as kErasedByte.
    image.assign(size, kErasedByte);
    uint64_t highest = 0;
    bool outside = false;
    // A byte at or past size is not stored but remembered, and highest keeps the largest such
    // address for the reason.
    const HexReport report = ReadIntelHex(text, [&](uint64_t address, std::span<const uint8_t> data) {
        for (size_t i = 0; i < data.size(); ++i) {
            if (address + i < size)
                image[address + i] = data[i];
            else
                outside = true, highest = std::max(highest, address + i);
        }
    });
    // A malformed record wins over an out-of-range one. Only a memory name starting with 'f' is
    // labelled FLASH, and the line number is shown only when the reader reports one.
    if (report.fault != HexFault::None) {
        reason = std::string("[") + (memory[0] == 'f' ? "FLASH" : "EEPROM") + "] " +
                 (report.line ? Format("第 %d 行", report.line) + ": " : std::string()) + report.detail;
        return false;
    }
    if (outside) {
        reason = SizeReason(highest, memory, size, profile);
        return false;
    }
    return true;
}

// The parsed text: key lines per section, and the HEX text of the two
// image sections.
struct JobText {
    // Section name to key to value; a repeated key keeps its last value.
    std::map<std::string, std::map<std::string, std::string>> keys;
    std::string flashHex, eepromHex;
    // Set by the [EEPROM] header alone, even when no record follows; ParseJob reads an EEPROM
    // image only when it is set.
    bool hasEeprom = false;
};

// The only sections and keys a job may hold besides the FLASH and EEPROM image sections; built
// once on first use.
const std::map<std::string, std::vector<std::string>>& KnownKeys()
{
    static const std::map<std::string, std::vector<std::string>> keys = {
        {"JOB", {"Format", "Name", "Chip", "Signature", "Image", "Operator", "Password"}},
        {"AUTO", {"Sequence"}},
        {"FUSES", {"Low", "High", "Extended", "Lock"}},
        {"SERIAL", {"Enabled", "Memory", "Address", "Size", "Format", "Next", "Step"}},
        {"LOG", {"File"}},
    };
    return keys;
}

bool SplitJobText(std::string_view content, JobText& out, std::string& reason)
{
    std::string section;
    int number = 0;
    size_t pos = 0;
    // Lines end at '\n' only, so a '\r' stays in the line and a header written with CRLF line ends
    // fails the ']' test.
    while (pos < content.size()) {
        const size_t end = content.find('\n', pos);
        const std::string line(content.substr(pos, end - pos));
        // The last line needs no line end; pos then jumps to the end of the content.
        pos = end == std::string_view::npos ? content.size() : end + 1;
        ++number;
        // Empty lines and ';' lines are skipped in every section, image sections included. number
        // still counts them, so reported line numbers match the file.
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            if (section == "EEPROM")
                out.hasEeprom = true;
            // An unknown header stops parsing with its line number.
            if (section != "FLASH" && section != "EEPROM" && !KnownKeys().count(section)) {
                reason = Format("第 %d 行", number) + ": [" + section + "]";
                return false;
            }
            continue;
        }
        if (section == "FLASH" || section == "EEPROM") {
            (section == "FLASH" ? out.flashHex : out.eepromHex) += line + "\n";
            continue;
        }
        // Outside image sections each line must be Key=Value with a key listed for its section. A
        // line before any header has section "" and is refused, and the value is everything after
        // the first '='.
        const size_t eq = line.find('=');
        const auto known = KnownKeys().find(section);
        if (eq == std::string::npos || known == KnownKeys().end() ||
            std::find(known->second.begin(), known->second.end(), line.substr(0, eq)) == known->second.end()) {
            reason = Format("第 %d 行", number) + ": " + line;
            return false;
        }
        out.keys[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return true;
}

// Reports are rendered for messages of the core only through these.
class QuietNotifier : public Notifier {
public:
    // Keeps the last message instead of showing it, so CheckJobChip can return it as the reason.
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override { message = text; }
    std::string message;
};

}  // namespace

// Sections are written in a fixed order and the hash covers the text before [HASH]. The optional
// id receives the hash's first kJobIdDigits hex digits, the same id ParseJob returns for this
// text.
std::string FormatJob(const JobFile& job, std::string* id)
{
    std::string t = "; Morsk job file. Any change to it makes it unusable: its content must match SHA256 below.\n";
    t += "[JOB]\n";
    t += "Format=" + std::to_string(kFormatVersion) + "\n";
    t += "Name=" + job.name + "\n";
    t += "Chip=" + job.manufacturer + "/" + job.device + "\n";
    t += "Signature=" + Format("%02X %02X %02X", job.signature[0], job.signature[1], job.signature[2]) + "\n";
    t += "Image=" + job.imageName + "\n";
    t += std::string("Operator=") + (job.operatorMode ? "1" : "0") + "\n";
    t += "Password=" + job.passwordHash + "\n";
    t += "[AUTO]\nSequence=" + job.autoSequence + "\n";
    // The FUSES section is written only when there is something for it. Low, High and Extended
    // come together or not at all, as ParseJob requires.
    if (job.fuses || job.lock) {
        t += "[FUSES]\n";
        if (job.fuses)
            t += "Low=" + ByteText((*job.fuses)[0]) + "\nHigh=" + ByteText((*job.fuses)[1]) +
                 "\nExtended=" + ByteText((*job.fuses)[2]) + "\n";
        if (job.lock)
            t += "Lock=" + ByteText(*job.lock) + "\n";
    }
    t += "[SERIAL]\n";
    // The serial settings come as key/value changes from SerialConfigChanges; Next is added after
    // them.
    for (const IniFile::Change& c : SerialConfigChanges(job.serial))
        t += c.key + "=" + c.value + "\n";
    t += "Next=" + std::to_string(job.serial.next) + "\n";
    t += "[LOG]\nFile=" + job.logFile + "\n";
    t += "[FLASH]\n" + ImageHex(job.flash);
    // An empty EEPROM image means none; ParseJob then sees no [EEPROM] header and leaves it empty.
    if (!job.eeprom.empty())
        t += "[EEPROM]\n" + ImageHex(job.eeprom);
    const std::string hash = Sha256Hex(t);
    if (id)
        *id = hash.substr(0, kJobIdDigits);
    return t + kHashLine + kHashKey + hash + "\n";
}

bool ParseJob(std::string_view text, JobFile& job, std::string& id, std::string& reason)
{
    // The hash covers every byte before its own section.
    const std::string marker = std::string("\n") + kHashLine;
    // rfind takes the last marker, so a [HASH] line inside earlier content cannot cut it short.
    const size_t at = text.rfind(marker);
    if (at == std::string_view::npos) {
        // An editor that rewrote the line ends changed the content too.
        const bool rewritten = text.find("\n[HASH]\r\n") != std::string_view::npos;
        reason = rewritten ? "内容与文件中的 SHA-256 不符, 文件被修改过" : "不是工程文件 (没有 [HASH])";
        return false;
    }
    // content keeps the line end that opens the marker, so it ends where the [HASH] line begins.
    // tail is what follows the marker's own line end.
    const std::string_view content = text.substr(0, at + 1);
    const std::string_view tail = text.substr(at + marker.size());
    const std::string stored(tail.substr(0, tail.find('\n')));
    const std::string actual = Sha256Hex(content);
    // Accepted only when the stored line starts with SHA256=, its rest equals the recomputed hash,
    // exactly one line end follows it, and hashing worked. Any trailing byte is refused.
    if (stored.rfind(kHashKey, 0) != 0 || stored.substr(sizeof kHashKey - 1) != actual ||
        tail.size() != stored.size() + 1 || actual.empty()) {
        reason = "内容与文件中的 SHA-256 不符, 文件被修改过";
        return false;
    }
    JobText parts;
    if (!SplitJobText(content, parts, reason))
        return false;
    // keys[...] inserts empty entries for absent keys, so a missing key reads as empty text. A
    // missing Format or Operator is therefore refused, while a missing Name, Image or Password
    // stays empty.
    auto& keys = parts.keys;
    JobFile j;
    if (keys["JOB"]["Format"] != std::to_string(kFormatVersion)) {
        reason = "Format=" + keys["JOB"]["Format"] + ": 不认识的工程文件格式";
        return false;
    }
    j.name = keys["JOB"]["Name"];
    const std::string chip = keys["JOB"]["Chip"];
    const size_t slash = chip.find('/');
    // Splits at the first '/' and both sides must be non-empty. ATMEL/ATMEGA8 gives ATMEL and
    // ATMEGA8, and the device part may still hold further slashes.
    if (slash == std::string::npos || slash == 0 || slash + 1 == chip.size()) {
        reason = "Chip=" + chip + ": 不是 MANUF/DEVICE";
        return false;
    }
    j.manufacturer = chip.substr(0, slash);
    j.device = chip.substr(slash + 1);
    unsigned s0 = 0, s1 = 0, s2 = 0;
    char extra = 0;
    const std::string signature = keys["JOB"]["Signature"];
    // Exactly three hex bytes: the fourth conversion catches any character after them, a space
    // included. So "1E 93 07" passes, while "1E 93 07x" converts four and fails.
    if (std::sscanf(signature.c_str(), "%2x %2x %2x%c", &s0, &s1, &s2, &extra) != 3) {
        reason = "Signature=" + signature + ": 不是器件ID";
        return false;
    }
    j.signature = {static_cast<uint8_t>(s0), static_cast<uint8_t>(s1), static_cast<uint8_t>(s2)};
    j.imageName = keys["JOB"]["Image"];
    const std::string op = keys["JOB"]["Operator"];
    if (op != "0" && op != "1") {
        reason = "Operator=" + op + ": 应为 0 或 1";
        return false;
    }
    j.operatorMode = op == "1";
    j.passwordHash = keys["JOB"]["Password"];
    // Password may be empty, but a non-empty one must parse as a scrypt hash with bounded
    // parameters; operator mode then also needs it non-empty.
    if (!j.passwordHash.empty() && !ValidPasswordHash(j.passwordHash)) {
        reason = "Password: 不是可用的密码散列";
        return false;
    }
    if (j.operatorMode && j.passwordHash.empty()) {
        reason = "Operator=1 但没有工程师密码";
        return false;
    }
    j.autoSequence = keys["AUTO"]["Sequence"];
    if (j.autoSequence.size() > kAutoSequenceChars) {
        reason = "Sequence=" + j.autoSequence + ": 太长";
        return false;
    }
    if (keys.count("FUSES")) {
        auto& f = keys["FUSES"];
        // If any of the three fuse keys appears, all three are read, and a missing one reads as
        // empty and must still pass ParseByte. Lock is handled apart from them.
        const bool any = f.count("Low") || f.count("High") || f.count("Extended");
        if (any) {
            std::array<uint8_t, 3> bytes{};
            const char* names[] = {"Low", "High", "Extended"};
            for (int i = 0; i < 3; ++i)
                if (!ParseByte(f[names[i]], bytes[static_cast<size_t>(i)])) {
                    reason = std::string("[FUSES] ") + names[i] + "=" + f[names[i]] + ": 不是字节";
                    return false;
                }
            j.fuses = bytes;
        }
        if (f.count("Lock")) {
            uint8_t lock = 0;
            if (!ParseByte(f["Lock"], lock)) {
                reason = "[FUSES] Lock=" + f["Lock"] + ": 不是字节";
                return false;
            }
            j.lock = lock;
        }
    }
    auto& serial = keys["SERIAL"];
    // Hands ReadSerialConfig an absent key as nullopt rather than empty text, unlike the keys read
    // above, so it can tell a missing key from an empty one.
    const auto readSerial = [&serial](const char* key) -> std::optional<std::string> {
        const auto found = serial.find(key);
        return found == serial.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    if (!ReadSerialConfig(readSerial, j.serial, reason))
        return false;
    j.logFile = keys["LOG"]["File"];
    // The images are read against the chip (CheckJobChip); here only kept.
    ChipProfile unbounded;
    unbounded.flashSize = kFlashCapacity;
    unbounded.eepromSize = kEepromCapacity;
    std::snprintf(unbounded.deviceName, sizeof unbounded.deviceName, "%s", j.device.c_str());
    // Without a FLASH section only an end-of-file record is read, which leaves the image all
    // erased.
    if (!ReadImage(parts.flashHex.empty() ? ":00000001FF\n" : parts.flashHex, kFlashCapacity, "flash", unbounded,
                   j.flash, reason))
        return false;
    if (parts.hasEeprom && !ReadImage(parts.eepromHex, kEepromCapacity, "EEPROM", unbounded, j.eeprom, reason))
        return false;
    // job and id are assigned only after every check, so a failed parse leaves the caller's job
    // unchanged.
    job = std::move(j);
    id = actual.substr(0, kJobIdDigits);
    return true;
}

bool CheckJobChip(const JobFile& job, const std::string& deviceList, ChipProfile& profile, ChipIndexes& chip,
                  std::string& reason)
{
    std::vector<ManufacturerEntry> list;
    ChipIndexes found;
    if (!ReadDeviceNames(deviceList, list) ||
        !FindDevice(list, job.manufacturer, job.device, found.manufIndex, found.deviceIndex)) {
        reason = Format("器件 %s/%s 不在器件列表 %s 中", job.manufacturer.c_str(), job.device.c_str(),
                        deviceList.c_str());
        return false;
    }
    ChipProfile p;
    QuietNotifier quiet;
    if (LoadChipProfile(p, deviceList, found.manufIndex, found.deviceIndex, quiet) != 1) {
        reason = quiet.message.empty() ? Format("器件 %s/%s 不在器件列表 %s 中", job.manufacturer.c_str(),
                                                job.device.c_str(), deviceList.c_str())
                                       : quiet.message;
        return false;
    }
    if (!std::equal(job.signature.begin(), job.signature.end(), p.signature)) {
        reason = Format("器件ID %02X %02X %02X 与器件列表中 %s 的 %02X %02X %02X 不符", job.signature[0],
                        job.signature[1], job.signature[2], p.deviceName, p.signature[0], p.signature[1],
                        p.signature[2]);
        return false;
    }
    // Scans from the end down to used and returns the highest index holding a non-erased byte. A
    // flash image with a byte set at 9000 and 8192 used bytes gives 9000; an image no longer than
    // used gives none.
    const auto beyond = [](const std::vector<uint8_t>& image, uint32_t used) -> std::optional<uint64_t> {
        for (size_t i = image.size(); i > used; --i)
            if (image[i - 1] != kErasedByte)
                return i - 1;
        return std::nullopt;
    };
    if (const auto highest = beyond(job.flash, UsedFlash(p))) {
        reason = SizeReason(*highest, "flash", UsedFlash(p), p);
        return false;
    }
    if (const auto highest = beyond(job.eeprom, UsedEeprom(p))) {
        reason = SizeReason(*highest, "EEPROM", UsedEeprom(p), p);
        return false;
    }
    // Fuse and lock bytes are refused on chips that cannot take them.
    if (job.fuses && !HasFuseBytes(p)) {
        reason = "此器件没有熔丝位, 不能读写熔丝位!";
        return false;
    }
    if (job.lock && (!IsDrivenChip(p) || TraitsOf(p).lock != LockKind::LockByte)) {
        reason = "此器件不支持加密!";
        return false;
    }
    // profile and chip are written only on success.
    profile = p;
    chip = found;
    return true;
}

bool WriteJobFile(const std::string& path, const JobFile& job, std::string& id, std::string& error)
{
    // These four texts are refused when they hold a line break; the other fields are not checked
    // here.
    for (const std::string* text : {&job.name, &job.imageName, &job.logFile, &job.autoSequence})
        if (!OneLine(*text)) {
            error = path + ": " + "名称和路径不能含换行";
            return false;
        }
    const std::string text = FormatJob(job, &id);
    if (!WriteFileAtomically(path, text.data(), text.size())) {
        // errno is read right after the failed write, and EIO is reported when it is zero.
        error = path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool JobFromState(const AppState& app, const ProductionOptions& production, JobFile& job, std::string& reason)
{
    if (!ChipCommandsAllowed(app)) {
        reason = "没有选择可编程的器件";
        return false;
    }
    if (const std::string beyond = ImageBeyondChipReason(app); !beyond.empty()) {
        reason = beyond;
        return false;
    }
    // The operator can only start the auto run: a job whose run does
    // nothing to the chip would fail every chip.
    if (!SequenceRunsOnChip(app.settings.autoSequence)) {
        reason = "自动烧录没有对器件操作的步骤, 请先用\"编辑自动烧录\"添加步骤";
        return false;
    }
    JobFile j;
    j.manufacturer = app.profile.manufacturer;
    j.device = app.profile.deviceName;
    std::copy(app.profile.signature, app.profile.signature + 3, j.signature.begin());
    j.imageName = app.file.fileName;
    // Only the used part of each buffer is kept: UsedFlash(app.profile) bytes of flash, and EEPROM
    // only when one is loaded.
    j.flash.assign(app.buffer.flash.begin(), app.buffer.flash.begin() + UsedFlash(app.profile));
    if (app.buffer.eepromLoaded)
        j.eeprom.assign(app.buffer.eeprom.begin(), app.buffer.eeprom.begin() + UsedEeprom(app.profile));
    j.autoSequence = app.settings.autoSequence;
    j.serial = production.serial;
    j.logFile = production.logFile;
    // Fuse and lock bytes come from the open job, not from the chip profile.
    j.fuses = app.job.fuses;
    j.lock = app.job.lock;
    job = std::move(j);
    return true;
}

bool OpenJob(AppState& app, ProductionOptions& production, const std::string& path, JobFile& job,
             std::string& reason)
{
    std::string text, id;
    if (!ReadWholeFile(path, text, reason))
        return false;
    JobFile parsed;
    ChipProfile profile;
    ChipIndexes chip;
    // Nothing in app or production changes until parsing, the chip check and opening the line
    // store have all succeeded.
    if (!ParseJob(text, parsed, id, reason) || !CheckJobChip(parsed, app.paths.deviceList, profile, chip, reason))
        return false;
    // A line's pool is the job's own; the line's settings stay the PC's.
    ProductionOptions line = production;
    line.jobId = id;
    // The line store is opened on a copy carrying the job's id; only its lineStore is taken into
    // production afterwards.
    if (!OpenLineStore(app.paths.settingsFile, line, reason))
        return false;
    // Everything checked: now the program takes the job, all at once.
    app.settings.manufIndex = chip.manufIndex;
    app.settings.deviceIndex = chip.deviceIndex;
    app.profile = profile;
    app.profileLoaded = true;
    // The fuse dialog shows what the job writes.
    if (parsed.fuses) {
        app.profile.fuseLow = (*parsed.fuses)[0];
        app.profile.fuseHigh = (*parsed.fuses)[1];
        app.profile.fuseExt = (*parsed.fuses)[2];
    }
    app.status->SetChipLine(ChipLine(app.profile, ChipLineStyle::AfterChange));
    // The buffers are cleared first, so any byte past the job's used sizes reads as erased.
    ClearImages(app.buffer, app.profile, ClearSelector::All);
    std::copy(parsed.flash.begin(), parsed.flash.begin() + UsedFlash(profile), app.buffer.flash.begin());
    app.buffer.eepromLoaded = !parsed.eeprom.empty();
    if (app.buffer.eepromLoaded)
        std::copy(parsed.eeprom.begin(), parsed.eeprom.begin() + UsedEeprom(profile), app.buffer.eeprom.begin());
    ComposeView(app.buffer, app.profile);
    app.file = {};
    app.file.fileName = parsed.imageName.empty() ? FileNameOf(path) : parsed.imageName;
    app.file.fullPath = app.file.shownPath = path;
    app.file.extension = UpperExtension(path);
    app.bufferModified = false;
    SetAutoSequence(app.settings, parsed.autoSequence);
    production.serial = parsed.serial;
    production.sharedCounter = true;
    production.logFile = parsed.logFile;
    // Each job counts serial numbers in a section named after its id, so jobs with different ids
    // keep separate counters.
    production.counterSection = std::string(kSerialSection) + "-" + id;
    production.jobId = id;
    production.lineStore = line.lineStore;
    // The checksum is recomputed after the buffers and the view changed.
    RefreshChecksum(app);
    app.job.id = id;
    app.job.name = parsed.name;
    app.job.fuses = parsed.fuses;
    app.job.lock = parsed.lock;
    job = std::move(parsed);
    return true;
}

std::string JobRefusedText(const std::string& path, const std::string& reason)
{
    return std::string(kJobRefused) + ": " + path + ": " + reason;
}

// Returns an empty text when random bytes or scrypt fail. Otherwise it returns scrypt$32768$8$1$
// followed by a 32-digit hex salt and a 64-digit hex key, the form ParsePasswordHash reads.
std::string HashPassword(const std::string& password)
{
    std::vector<uint8_t> salt(kSaltBytes);
    uint8_t key[kKeyBytes];
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !Scrypt(password, salt, kScryptN, kScryptR, kScryptP, key, sizeof key))
        return {};
    return Format("scrypt$%llu$%llu$%llu$", static_cast<unsigned long long>(kScryptN),
                  static_cast<unsigned long long>(kScryptR), static_cast<unsigned long long>(kScryptP)) +
           Hex(salt.data(), salt.size()) + "$" + Hex(key, sizeof key);
}

// Recomputes the key with the stored parameters and salt and compares with CRYPTO_memcmp, whose
// time does not depend on where bytes differ. A stored text that does not parse, an empty one
// included, never matches.
bool CheckPassword(const std::string& password, const std::string& stored)
{
    const std::optional<PasswordHash> h = ParsePasswordHash(stored);
    if (!h)
        return false;
    uint8_t key[kKeyBytes];
    return Scrypt(password, h->salt, h->n, h->r, h->p, key, sizeof key) &&
           CRYPTO_memcmp(key, h->key.data(), sizeof key) == 0;
}

bool ValidPasswordHash(const std::string& stored)
{
    return ParsePasswordHash(stored).has_value();
}

}  // namespace morsk
