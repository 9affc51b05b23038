/*
 * Translates Chinese texts to English against tables built once from kEnglishTexts: an exact map,
 * regex patterns for texts with printf conversions, and conversion-free texts kept as substrings,
 * longest first. Translate tries these in that order. Pattern captures are translated again
 * through TranslateCapture, which calls Translate. A line that still holds Chinese bytes is split
 * at its first ": " and each side is translated on its own. The language is a process-wide atomic,
 * Chinese until SetLanguage changes it, and Chinese output is the input unchanged.
 */
#include "translate.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <regex>
#include <vector>

namespace morsk {
namespace {

// Atomic so any thread may read or set it without a lock.
std::atomic<Language> gLanguage{Language::Chinese};

struct Pattern {
    std::regex match;
    std::string english;  // with its conversions, in the same order
};

struct Tables {
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> exact;
    std::vector<Pattern> patterns;
    std::vector<std::pair<std::string, std::string>> parts;  // longest first
};

// A printf conversion: %s, %d, %u, %X, %02X, %2.2X, %llu, %lld, %08X.
const std::regex kConversion(R"(%[-0-9.]*(?:ll|l|z)?[sdiuxX])");

std::string EscapeRegex(const std::string& text)
{
    // Puts a backslash before each regex metacharacter, so the literal parts of a text match only
    // themselves.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

const Tables& BuildTables()
{
    static const Tables tables = [] {
        Tables t;
        for (size_t i = 0; i < kEnglishTextCount; ++i) {
            const std::string zh = kEnglishTexts[i].chinese;
            const std::string en = kEnglishTexts[i].english;
            t.exact.emplace(zh, en);
            // Texts with %1 placeholders, and texts with a '%' that is no conversion, get only
            // their exact entry.
            if (std::regex_search(zh, kConversion) && zh.find("%1") == std::string::npos) {
                // Each conversion becomes a capture, the rest must match.
                std::string expression;
                // Token indices -1 and 0 alternate between the text around matches and the
                // conversions, starting with a possibly empty literal: "器件ID:%2.2X %2.2X" becomes
                // ^器件ID:(.*?) (.*?)$.
                std::sregex_token_iterator it(zh.begin(), zh.end(), kConversion, {-1, 0}), end;
                for (bool literal = true; it != end; ++it, literal = !literal)
                    expression += literal ? EscapeRegex(*it) : "(.*?)";
                t.patterns.push_back({std::regex("^" + expression + "$"), en});
            } else if (zh.find('%') == std::string::npos) {
                t.parts.emplace_back(zh, en);
            }
        }
        // Longest first makes the first hit in TranslateParts the longest known text at each
        // position; a stable sort keeps the table order among texts of equal length.
        std::stable_sort(t.parts.begin(), t.parts.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return t;
    }();
    return tables;
}

// Every known text inside `text`, longest first at each place; what is
// not known (numbers, names, a path) is kept.
std::string TranslateParts(std::string_view text, const Tables& t)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // A path or a file name goes through untouched.
        if (text[i] == '/' && (i == 0 || text[i - 1] == ' ')) {
            // The path runs to the next blank, or to the end of the text.
            const size_t end = text.find(' ', i);
            const size_t stop = end == std::string_view::npos ? text.size() : end;
            out.append(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        // Part lengths are in bytes, compared against the bytes at i.
        const auto part = std::find_if(t.parts.begin(), t.parts.end(),
                                       [&](const auto& p) { return text.substr(i, p.first.size()) == p.first; });
        if (part != t.parts.end()) {
            out += part->second;
            i += part->first.size();
            continue;
        }
        out += text[i++];
    }
    return out;
}

std::string TranslateCapture(const std::string& capture, const Tables& t)
{
    // A capture that is a whole known text takes its English directly. Otherwise it goes through
    // the full English Translate, and each "、" (three bytes in UTF-8) becomes ", ".
    if (const auto it = t.exact.find(capture); it != t.exact.end())
        return it->second;
    // A text of ours inside the line ("熔丝位将编程 RSTDISBL"): translated
    // in turn. Lists of chips: "ATMEL/ATMEGA8、ATMEL/ATMEGA8L".
    const std::string inner = Translate(capture, Language::English);
    std::string out;
    for (size_t i = 0; i < inner.size();) {
        if (inner.compare(i, 3, "、") == 0) {
            out += ", ";
            i += 3;
        } else {
            out += inner[i++];
        }
    }
    return out;
}

}  // namespace

void SetLanguage(Language language)
{
    gLanguage.store(language);
}

Language CurrentLanguage()
{
    return gLanguage.load();
}

std::string Translate(std::string_view text)
{
    return Translate(text, CurrentLanguage());
}

std::string Translate(std::string_view text, Language language)
{
    // Chinese is the source language, so the tables are not even built.
    if (language == Language::Chinese)
        return std::string(text);
    const Tables& t = BuildTables();
    if (const auto it = t.exact.find(text); it != t.exact.end())
        return it->second;
    const std::string whole(text);
    // Patterns are tried in table order, and the first one that matches the whole line wins.
    for (const Pattern& p : t.patterns) {
        std::smatch m;
        if (!std::regex_match(whole, m, p.match))
            continue;
        std::string out;
        size_t capture = 1;
        // The English is split like the Chinese, and each of its conversions is replaced, in
        // order, by the next capture, translated. If the English has more conversions than there
        // are captures, the extra ones become empty.
        std::sregex_token_iterator it(p.english.begin(), p.english.end(), kConversion, {-1, 0}), end;
        for (bool literal = true; it != end; ++it, literal = !literal)
            out += literal ? it->str() : capture < m.size() ? TranslateCapture(m[capture++].str(), t) : std::string();
        return out;
    }
    // Known texts inside the line; else, for a message made of parts
    // ("文件打开错误 !!!: /a/fw.hex: 第 3 行: 记录头格式错误"), each part on its own.
    std::string parts = TranslateParts(text, t);
    // Any byte from 0xE3 to 0xEF left in the result counts as untranslated Chinese.
    const bool chineseLeft = std::any_of(parts.begin(), parts.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0xE3 && static_cast<unsigned char>(c) <= 0xEF;
    });
    // Only the first ": " splits, and each side goes through Translate again, so a line of many
    // parts splits repeatedly from the left. Without leftover Chinese or a colon, the substring
    // result stands.
    if (const size_t colon = whole.find(": "); chineseLeft && colon != std::string::npos)
        return Translate(whole.substr(0, colon), language) + ": " + Translate(whole.substr(colon + 2), language);
    return parts;
}

std::optional<std::string> EnglishText(std::string_view chinese)
{
    const Tables& t = BuildTables();
    // Exact lookup only, without the patterns and parts that Translate uses.
    if (const auto it = t.exact.find(chinese); it != t.exact.end())
        return it->second;
    return std::nullopt;
}

std::optional<Language> ParseLanguage(std::string_view name)
{
    if (name == "zh")
        return Language::Chinese;
    if (name == "en")
        return Language::English;
    return std::nullopt;
}

const char* LanguageName(Language language)
{
    return language == Language::Chinese ? "zh" : "en";
}

Language LanguageForLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* locale = nullptr;
    // The first variable that is set and not empty decides; the later ones are not looked at.
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && *v) {
            locale = v;
            break;
        }
    if (!locale)
        return Language::Chinese;
    const std::string_view l(locale);
    // Prefix tests: "zh_CN.UTF-8" and "C.UTF-8" give Chinese, while "en_US.UTF-8" or "de" give
    // English.
    if (l == "C" || l == "POSIX" || l.rfind("C.", 0) == 0 || l.rfind("zh", 0) == 0)
        return Language::Chinese;
    return Language::English;
}

}  // namespace morsk
