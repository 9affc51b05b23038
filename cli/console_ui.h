// morsk-cli's face: status lines on standard output; message boxes,
// diagnostics and (on a terminal) a progress bar on standard error.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "translate.h"
#include "ui_sinks.h"

namespace morsk::cli {

class ConsoleUi : public StatusSink, public Notifier, public ProgressSink, public DiagnosticSink {
public:
    ConsoleUi() : showBar_(::isatty(STDERR_FILENO) == 1) {}
    // One of several programmers driven at once (--port all): every line
    // starts with its port, lines of all of them go out whole under
    // `output`, and there is no progress bar.
    ConsoleUi(const std::string& port, std::mutex& output) : showBar_(false), prefix_(port + ": "), output_(&output) {}

    // A whole line (without its newline) on standard output or error.
    void Line(const std::string& text, FILE* stream = stdout)
    {
        std::unique_lock<std::mutex> hold;
        if (output_)
            hold = std::unique_lock(*output_);
        std::fprintf(stream, "%s%s\n", prefix_.c_str(), text.c_str());
        std::fflush(stream);
    }

    void AddReport(const Report& report) override
    {
        // Quiet still says where a run's record waits when the line's
        // database went away: the chip's line alone would hide it.
        if (quiet && report.code() != ReportCode::LineJournaled)
            return;
        EndBar();
        Line(report.Render());
    }
    void SetFileLine(const std::string& text) override { fileLine = text; }
    void SetChipLine(const std::string& text) override { chipLine = text; }
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override
    {
        EndBar();
        Line(Translate(text), stderr);
    }
    void SetProgress(int percent) override
    {
        if (quiet || !showBar_ || (barShown_ && percent == lastPercent_))
            return;
        lastPercent_ = percent;
        const int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(40 - filled), ' ').c_str(), percent);
        barShown_ = true;
    }
    void Write(const std::string& text) override
    {
        EndBar();
        if (!output_) {
            std::fputs(text.c_str(), stderr);
            return;
        }
        // Whole lines only, each with the port.
        pending_ += text;
        for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1))
            Line(pending_.substr(0, end), stderr);
    }
    void EndBar()
    {
        if (barShown_)
            std::fputc('\n', stderr);
        barShown_ = false;
    }

    std::string fileLine;
    std::string chipLine;
    // The watch prints lines of its own instead.
    bool quiet = false;

private:
    bool showBar_;
    bool barShown_ = false;
    int lastPercent_ = -1;
    std::string prefix_;
    std::mutex* output_ = nullptr;
    std::string pending_;  // a diagnostic line not yet ended
};

}  // namespace morsk::cli
