// What the program tells the user, as values. Every status line (and the
// station's and the watch's lines, the log's text) is a Report: a code,
// which says what kind of line it is and what it means for the operation,
// and the code's arguments. The code's Chinese text lives beside it in
// report_table.h; a sink renders a report in the interface's language when
// it shows it. Nothing in the program reads a rendered line back to learn
// an outcome: the code says it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "translate.h"

namespace morsk {

// What a line says about the operation it belongs to.
enum class Outcome : uint8_t { Neutral, Started, Success, Failure };

enum class ReportCode : uint16_t {
#define MORSK_REPORT(name, outcome, text) name,
#include "report_table.h"
#undef MORSK_REPORT
};

class Report;

// An argument of a report.
class ReportArg {
public:
    // A number, shown through the text's own conversion (%d, %02X, %llu).
    ReportArg(int v) : value_(static_cast<long long>(v)) {}
    ReportArg(long v) : value_(static_cast<long long>(v)) {}
    ReportArg(long long v) : value_(v) {}
    ReportArg(unsigned v) : value_(static_cast<unsigned long long>(v)) {}
    ReportArg(unsigned long v) : value_(static_cast<unsigned long long>(v)) {}
    ReportArg(unsigned long long v) : value_(v) {}
    // A name, a path, a hex dump, a reason from the system: shown as it
    // stands in every language.
    ReportArg(std::string text) : value_(Verbatim{std::move(text)}) {}
    ReportArg(const char* text) : value_(Verbatim{text ? text : ""}) {}
    // Another report, rendered in the same language.
    ReportArg(const Report& nested);

    // A text of the program's own, in Chinese: whole, or made of texts of
    // the translation table and names (see Translate).
    static ReportArg Own(std::string chinese);
    // Names shown as a list ("、" in Chinese, ", " in English).
    static ReportArg List(std::vector<std::string> names);

    std::string Render(Language language) const;
    const Report* Nested() const;

private:
    struct Verbatim {
        std::string text;
    };
    struct OwnText {
        std::string chinese;
    };
    struct Names {
        std::vector<std::string> names;
    };
    using Value = std::variant<long long, unsigned long long, Verbatim, OwnText, Names, std::shared_ptr<const Report>>;
    explicit ReportArg(Value value) : value_(std::move(value)) {}
    friend std::string RenderWith(std::string_view, const std::vector<ReportArg>&, Language);
    Value value_;
};

class Report {
public:
    Report(ReportCode code) : code_(code) {}  // NOLINT: a code alone is a report
    Report(ReportCode code, std::vector<ReportArg> args) : code_(code), args_(std::move(args)) {}

    ReportCode code() const { return code_; }
    const std::vector<ReportArg>& args() const { return args_; }
    Outcome outcome() const;
    // The stable name of the code ("verify_failed"), for logs and scripts.
    const char* name() const;
    // The line in `language`; Chinese is the reference text.
    std::string Render(Language language) const;
    std::string Render() const { return Render(CurrentLanguage()); }
    // The first report of the chain that fails: this one, or the nested
    // report it carries (a station's failure line carries the step's).
    const Report& Cause() const;

private:
    ReportCode code_;
    std::vector<ReportArg> args_;
};

// The code's table row.
struct ReportInfo {
    ReportCode code;
    const char* name;
    Outcome outcome;
    const char* chinese;
};
const ReportInfo& InfoOf(ReportCode code);
std::vector<ReportCode> AllReportCodes();

}  // namespace morsk
