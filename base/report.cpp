/*
 * Turns report codes and their arguments into text. The table built from report_table.h gives each
 * code its name, outcome and Chinese text, and it is indexed by the code's value. Report::Render
 * takes the Chinese text, or its English from EnglishText. RenderWith then walks that text and
 * feeds each printf conversion the next ReportArg: numbers go through FormatNumber, and everything
 * else goes through ReportArg::Render, which recurses into nested reports in the same language.
 * The snake_case names are computed once, on first use, and kept for the program's life, so name()
 * can hand out pointers into them.
 */
#include "report.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace morsk {
namespace {

// Rows come in the order of report_table.h, the same order that numbers the ReportCode enumerators
// from zero, so InfoOf and name() can index by the code's value.
constexpr ReportInfo kInfo[] = {
#define MORSK_REPORT(name, outcome, text) {ReportCode::name, #name, Outcome::outcome, text},
#include "report_table.h"
#undef MORSK_REPORT
};

// "VerifyFailed" -> "verify_failed".
std::string SnakeCase(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (std::isupper(static_cast<unsigned char>(c))) {
            // An underscore goes before each capital except a leading one, and the capital is
            // lowered.
            if (i > 0)
                out += '_';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out;
}

const std::vector<std::string>& SnakeNames()
{
    // Built once, on first call, as a static local; the strings live until exit, so the c_str
    // pointers returned by name() stay valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const ReportInfo& info : kInfo)
            n.push_back(SnakeCase(info.name));
        return n;
    }();
    return names;
}

// A printf conversion at `at` (which holds '%'): its length in the text.
size_t ConversionLength(std::string_view format, size_t at)
{
    // Skips flags, width and precision, then length modifiers, and takes the next character as the
    // letter whatever it is: for "%02X" at 0 the result is 4. A '%' with nothing after those
    // characters gives 0.
    size_t i = at + 1;
    while (i < format.size() && std::string_view("-+ #0123456789.").find(format[i]) != std::string_view::npos)
        ++i;
    while (i < format.size() && std::string_view("hlzjt").find(format[i]) != std::string_view::npos)
        ++i;
    return i < format.size() ? i + 1 - at : 0;
}

// The number through the conversion, whatever its length modifier says.
std::string FormatNumber(std::string_view conversion, long long signedValue, unsigned long long unsignedValue,
                         bool isSigned)
{
    // Drops the letter and any length modifier, then appends ll and the letter, so the value
    // always goes as long long or unsigned long long: "%02lX" becomes "%02llX".
    std::string spec(conversion.substr(0, conversion.size() - 1));
    while (!spec.empty() && std::string_view("hlzjt").find(spec.back()) != std::string_view::npos)
        spec.pop_back();
    const char letter = conversion.back();
    // Zeroed, and snprintf cuts output at 63 characters plus the terminator.
    std::array<char, 64> out{};
    if (letter == 'd' || letter == 'i') {
        spec += "lld";
        std::snprintf(out.data(), out.size(), spec.c_str(), isSigned ? signedValue : static_cast<long long>(unsignedValue));
    } else if (letter == 'u' || letter == 'x' || letter == 'X' || letter == 'o') {
        spec += "ll";
        spec += letter;
        // A signed value under an unsigned letter is converted modulo 2^64 on a 64-bit long long,
        // so -1 with "%X" prints FFFFFFFFFFFFFFFF.
        std::snprintf(out.data(), out.size(), spec.c_str(),
                      isSigned ? static_cast<unsigned long long>(signedValue) : unsignedValue);
    } else {
        // Any other letter, such as s, ignores the text's width and flags and prints plain
        // decimal.
        return isSigned ? std::to_string(signedValue) : std::to_string(unsignedValue);
    }
    return out.data();
}

}  // namespace

// The nested report is copied into shared const storage, so copies of this argument share one
// Report.
ReportArg::ReportArg(const Report& nested) : value_(std::make_shared<const Report>(nested)) {}

ReportArg ReportArg::Own(std::string chinese)
{
    return ReportArg(Value(OwnText{std::move(chinese)}));
}

ReportArg ReportArg::List(std::vector<std::string> names)
{
    return ReportArg(Value(Names{std::move(names)}));
}

const Report* ReportArg::Nested() const
{
    // Null for every other kind of argument; Cause uses this to find nested reports.
    const auto* nested = std::get_if<std::shared_ptr<const Report>>(&value_);
    return nested ? nested->get() : nullptr;
}

std::string ReportArg::Render(Language language) const
{
    // Numbers print as plain decimal here; the text's own width and base apply only through
    // RenderWith.
    if (const auto* v = std::get_if<long long>(&value_))
        return std::to_string(*v);
    if (const auto* v = std::get_if<unsigned long long>(&value_))
        return std::to_string(*v);
    if (const auto* v = std::get_if<Verbatim>(&value_))
        return v->text;
    if (const auto* v = std::get_if<OwnText>(&value_))
        return Translate(v->chinese, language);
    if (const auto* v = std::get_if<Names>(&value_)) {
        std::string out;
        for (const std::string& name : v->names)
            out += (out.empty() ? "" : language == Language::Chinese ? "、" : ", ") + name;
        return out;
    }
    // Only the nested report is left among the variant's alternatives.
    return std::get<std::shared_ptr<const Report>>(value_)->Render(language);
}

std::string RenderWith(std::string_view format, const std::vector<ReportArg>& args, Language language)
{
    std::string out;
    size_t next = 0;
    // Arguments are consumed in order, one per conversion, and "%%" gives one '%'.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const size_t length = ConversionLength(format, i);
        // A trailing '%' without a letter is copied as it stands.
        if (length == 0) {
            out += format[i];
            continue;
        }
        const std::string_view conversion = format.substr(i, length);
        // Leaves i on the letter; the loop's ++i steps past it.
        i += length - 1;
        if (next >= args.size())
            continue;  // a missing argument shows as nothing
        // Arguments beyond the last conversion are never shown.
        const ReportArg& arg = args[next++];
        // Numbers keep their signedness into FormatNumber, where the text's letter decides how
        // they print.
        if (const auto* v = std::get_if<long long>(&arg.value_))
            out += FormatNumber(conversion, *v, 0, true);
        else if (const auto* u = std::get_if<unsigned long long>(&arg.value_))
            out += FormatNumber(conversion, 0, *u, false);
        else
            out += arg.Render(language);
    }
    return out;
}

Outcome Report::outcome() const
{
    return InfoOf(code_).outcome;
}

const char* Report::name() const
{
    return SnakeNames()[static_cast<size_t>(code_)].c_str();
}

std::string Report::Render(Language language) const
{
    const char* chinese = InfoOf(code_).chinese;
    if (language == Language::Chinese)
        return RenderWith(chinese, args_, language);
    // Without an English entry the Chinese text is used, but its arguments are still rendered in
    // the language asked for.
    const std::optional<std::string> english = EnglishText(chinese);
    return RenderWith(english ? *english : chinese, args_, language);
}

const Report& Report::Cause() const
{
    // The first nested report whose outcome is Failure is followed down. With none failing, the
    // report itself is returned, whatever its own outcome.
    for (const ReportArg& arg : args_)
        if (const Report* nested = arg.Nested(); nested && nested->outcome() == Outcome::Failure)
            return nested->Cause();
    return *this;
}

const ReportInfo& InfoOf(ReportCode code)
{
    // The code must be an enumerator; each enumerator has its row at its own position.
    return kInfo[static_cast<size_t>(code)];
}

std::vector<ReportCode> AllReportCodes()
{
    std::vector<ReportCode> codes;
    for (const ReportInfo& info : kInfo)
        codes.push_back(info.code);
    return codes;
}

}  // namespace morsk
