/*
 * Reads and edits an INI settings file as a list of text lines, so a write changes only the lines
 * of the keys it names and keeps comments, order, blank lines and line ends everywhere else.
 * ReadText splits the file anew on each call, ReadString scans those lines for a section header
 * and then a key, and ReadInt builds on it. Every write goes through Update, which takes the lock
 * file, lets the caller name its changes, reads the file, applies each change with SetKey in the
 * order given and hands the joined text to WriteFileAtomically. CheckReadable only reads.
 */
#include "ini_file.h"

#include "file_lock.h"
#include "text_util.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morsk {
namespace {

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string WithoutByteOrderMark(std::string text)
{
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "[NAME]" gives NAME; anything else gives nullopt.
std::optional<std::string> SectionName(const std::string& line)
{
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// "key=value" gives key; comments and other lines give nullopt.
std::optional<std::string> KeyName(const std::string& line)
{
    const std::string t = Trim(line);
    // Lines starting with ';' or '#' are comments even when they hold '=', so a commented-out key
    // is never found or replaced.
    if (t.empty() || t[0] == ';' || t[0] == '#')
        return std::nullopt;
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    // The key is everything before the first '=', so in "a=b=c" the key is "a" and the value,
    // which the callers take after that same '=', is "b=c".
    return Trim(line.substr(0, eq));
}

}  // namespace

bool IniFile::CheckReadable(std::string& why) const
{
    // Settings files are small; a device or a huge file is no settings file.
    constexpr size_t kMaxBytes = 1 << 20;
    std::error_code ec;
    if (std::filesystem::exists(path_, ec) && !std::filesystem::is_regular_file(path_, ec)) {
        why = "不是文件";
        return false;
    }
    FilePtr file(std::fopen(path_.c_str(), "rb"));
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    // The buffer holds one byte more than the limit. A file of exactly 1 MiB passes, and any
    // longer file reads 1 MiB + 1 bytes and is refused below.
    std::string content(kMaxBytes + 1, '\0');
    content.resize(std::fread(content.data(), 1, content.size(), file.get()));
    if (std::ferror(file.get())) {
        why = std::strerror(errno);
        return false;
    }
    if (content.size() > kMaxBytes) {
        why = "对设置文件来说太大";
        return false;
    }
    bool onlyBlanks = true;
    std::istringstream lines(WithoutByteOrderMark(content));
    // The first section or key line accepts the file at once. Otherwise every line must be blank
    // or a comment, so an empty file is accepted and a file whose only other lines are plain text
    // is refused.
    for (std::string line; std::getline(lines, line);) {
        if (SectionName(line) || KeyName(line))
            return true;
        const std::string t = Trim(line);
        onlyBlanks &= t.empty() || t[0] == ';' || t[0] == '#';
    }
    if (!onlyBlanks)
        why = "没有 [SECTION] 或 KEY=VALUE 行";
    return onlyBlanks;
}

IniFile::Text IniFile::ReadText() const
{
    Text text;
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return text;
    std::stringstream ss;
    ss << in.rdbuf();
    // An editor's UTF-8 mark before the first section would hide it.
    const std::string content = WithoutByteOrderMark(ss.str());
    // "A=1\nB=2\n" gives lines "A=1" and "B=2" with endsWithNewline true, because the loop stops
    // when start reaches the end; "A=1\nB=2" gives the same lines with it false.
    for (size_t start = 0; start < content.size();) {
        const size_t nl = content.find('\n', start);
        // A CR before the LF stays with its line; blank-trimming skips it.
        text.lines.push_back(content.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) {
            text.endsWithNewline = false;
            break;
        }
        start = nl + 1;
    }
    return text;
}

std::optional<std::string> IniFile::ReadString(const std::string& section, const std::string& key) const
{
    bool inSection = false;
    for (const std::string& line : ReadText().lines) {
        if (auto name = SectionName(line)) {
            inSection = EqualNoCase(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (auto k = KeyName(line); k && EqualNoCase(*k, key)) {
            std::string value = Trim(line.substr(line.find('=') + 1));
            // One pair of equal quotes around the whole value is removed, so "abc" in double
            // quotes gives abc, while a value that opens with one quote kind and ends with the
            // other keeps both.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return std::nullopt;
}

int IniFile::ReadInt(const std::string& section, const std::string& key, int fallback) const
{
    const auto value = ReadString(section, key);
    if (!value)
        return fallback;
    // Decimal only, as the profile functions read integers.
    return static_cast<int>(std::strtol(value->c_str(), nullptr, 10));
}

namespace {

void SetKey(std::vector<std::string>& lines, bool& endsWithNewline, const IniFile::Change& change)
{
    // New lines take the line end of the file's first line.
    const bool crlf = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r';
    // Added lines end in CR only when the file's first line does, so added keys match a CRLF file;
    // an empty file gets LF line ends.
    const std::string cr = crlf ? "\r" : "";
    const std::string newLine = change.key + "=" + change.value + cr;
    bool inSection = false;
    size_t sectionEnd = std::string::npos;  // index after the last non-blank line of the section
    bool done = false;
    // Only the first section with the name is edited: the loop breaks at the next header after it.
    // Example: for lines "[SETUP]", "A=1", "", "[X]" and a new key B, sectionEnd becomes 2 after
    // A=1, the blank line does not move it, and B=2 is inserted at index 2, before the blank.
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (auto name = SectionName(lines[i])) {
            if (inSection)
                break;
            inSection = EqualNoCase(*name, change.section);
            if (inSection)
                sectionEnd = i + 1;
        } else if (!inSection) {
            continue;
        } else if (auto k = KeyName(lines[i]); k && EqualNoCase(*k, change.key)) {
            lines[i] = newLine;
            done = true;
        } else if (!Trim(lines[i]).empty()) {
            sectionEnd = i + 1;
        }
    }
    // Without a section of that name, a header and the key are appended, and endsWithNewline is
    // set so that the joined text ends with a newline after them.
    if (!done && sectionEnd == std::string::npos) {
        lines.push_back("[" + change.section + "]" + cr);
        lines.push_back(newLine);
        endsWithNewline = true;
    } else if (!done) {
        lines.insert(lines.begin() + static_cast<long>(sectionEnd), newLine);
    }
}

}  // namespace

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) const
{
    return Write({{section, key, value}});
}

bool IniFile::Write(const std::vector<Change>& changes) const
{
    std::string error;
    return Update(
        [&changes](std::vector<Change>& out, std::string&) {
            out = changes;
            return true;
        },
        error);
}

bool IniFile::Update(const std::function<bool(std::vector<Change>& changes, std::string& error)>& edit,
                     std::string& error) const
{
    FileLock lock;
    // The lock is taken before edit runs and the file is read only after that. What edit reads,
    // and the keys it changes, therefore see every key another lock holder wrote before, and
    // nothing changes until this write is done.
    if (lock.Lock(LockPath(), true, error) != FileLock::Result::Locked)
        return false;
    std::vector<Change> changes;
    if (!edit(changes, error))
        return false;
    if (changes.empty())
        return true;
    Text text = ReadText();
    for (const Change& change : changes)
        SetKey(text.lines, text.endsWithNewline, change);
    std::string out;
    // Lines are joined with LF, and a CR kept at a line's end restores CRLF. The last line gets an
    // LF only if the file had one or a section was appended.
    for (size_t i = 0; i < text.lines.size(); ++i)
        out += text.lines[i] + (i + 1 < text.lines.size() || text.endsWithNewline ? "\n" : "");
    if (!WriteFileAtomically(path_, out.data(), out.size())) {
        error = "不能写入 " + path_;
        return false;
    }
    return true;
}

}  // namespace morsk
