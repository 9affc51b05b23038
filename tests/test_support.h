// Recorders and small file helpers shared by the tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text_util.h"
#include "ui_sinks.h"

namespace morsk {

// A report's Chinese line, as the transcripts hold it.
template <class... Args>
std::string Zh(ReportCode code, Args&&... args)
{
    // Each argument is wrapped in its own ReportArg, in order, and the built report is rendered in
    // Chinese, so expected lines match what RecordingUi stores in lines.
    return Report(code, {ReportArg(std::forward<Args>(args))...}).Render(Language::Chinese);
}

}  // namespace morsk

namespace morsk::test {

struct Message {
    std::string text;
    std::string caption;
    MessageIcon icon;
    bool operator==(const Message&) const = default;
};

// Stores every call it receives in public fields, in call order, so a test can inspect them after
// it runs.
class RecordingUi : public StatusSink, public Notifier, public ProgressSink, public DiagnosticSink {
public:
    // Each line in Chinese, the reference, as the transcripts hold it.
    void AddReport(const Report& report) override
    {
        lines.push_back(report.Render(Language::Chinese));
        // Reports are kept beside their rendered lines. Since tests clear only lines, reports
        // keeps growing, and ReportOf counts back by the size difference: with 5 reports and 2
        // lines, lines[0] maps to reports[3].
        reports.push_back(report);
    }
    void SetChipLine(const std::string& text) override { chipLine = text; }
    void SetFileLine(const std::string& text) override { fileLine = text; }
    // Each pair is stored as ints holding the s and f values in that order.
    void ShowCounters(uint8_t s, uint8_t f) override { counters.push_back({s, f}); }
    void SetOperationsEnabled(bool e) override { enabled = e; }
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override
    {
        messages.push_back({text, caption, icon});
    }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void Write(const std::string& text) override { diagnostics += text; }

    // The report of lines[i]: tests clear `lines` alone between steps.
    const Report& ReportOf(size_t i) const { return reports.at(reports.size() - lines.size() + i); }

    // Only the texts, in the order the messages were shown.
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> out;
        for (const Message& m : messages)
            out.push_back(m.text);
        return out;
    }

    std::vector<std::string> lines;
    std::vector<Report> reports;
    std::vector<Message> messages;
    std::vector<int> progress;
    std::vector<std::pair<int, int>> counters;
    std::string diagnostics;
    std::string chipLine;
    std::string fileLine;
    bool enabled = false;
};

// A fresh directory under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "morsk-test-XXXXXX").string();
        // mkdtemp creates the directory and rewrites the trailing XXXXXX of the buffer in place,
        // giving a unique name.
        path_ = ::mkdtemp(tmpl.data());
    }
    // Deletes the directory with everything the test wrote into it.
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& content)
{
    // Binary mode writes the bytes unchanged, with no newline translation.
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // Copies the whole file; a file that can't be opened gives an empty string.
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace morsk::test
