/*
 * Builds the line report and the runs CSV only through LineDatabase::Query, which replays this
 * station's journal first, so waiting outcomes are counted too. LineReport lists the pools that
 * have runs, in the order of their first run, and then adds the pools that only hold serial
 * numbers. For each pool it prints counts, yield, chips per hour, failure codes and the serial
 * numbers by state. Any failed query ends either function with false and the reason in `error`.
 */
#include "line_report.h"

#include <cstdlib>

#include "text_util.h"
#include "translate.h"

namespace morsk {
namespace {

// Fills the format with the value, translates the result and indents it two spaces.
std::string Line(const char* chinese, const std::string& value)
{
    return "  " + Translate(Format(chinese, value.c_str())) + "\n";
}

// "1, 5, 9", or (无) for none.
std::string ListOrNone(const std::string& list)
{
    return list.empty() ? Translate("(无)") : list;
}

}  // namespace

bool LineReport(LineDatabase& db, std::string& text, std::string& error)
{
    LineDatabase::Rows pools;
    // A run starts its duration before the time it was logged.
    if (!db.Query("SELECT pool, max(job_id), count(*) FILTER (WHERE code = 'ok'),"
                  " count(*) FILTER (WHERE code <> 'ok'),"
                  " extract(epoch FROM max(time::timestamptz)"
                  " - min(time::timestamptz - duration_ms * interval '1 millisecond'))::text"
                  " FROM morsk_run GROUP BY pool ORDER BY min(id)",
                  {}, pools, error))
        return false;
    // Pools whose numbers were taken by runs not yet settled.
    LineDatabase::Rows more;
    // Pools with serial rows but no runs are given an empty job id and zero counts, so they show
    // under their pool name.
    if (!db.Query("SELECT DISTINCT pool FROM morsk_serial WHERE pool NOT IN (SELECT pool FROM morsk_run) ORDER BY pool",
                  {}, more, error))
        return false;
    for (const auto& row : more)
        pools.push_back({row[0], "", "0", "0", "0"});
    text.clear();
    if (pools.empty()) {
        text = Translate("生产线数据库中还没有记录") + "\n";
        return true;
    }
    for (const auto& p : pools) {
        const std::string& pool = p[0];
        const unsigned long long passed = std::strtoull(p[2].c_str(), nullptr, 10);
        const unsigned long long failed = std::strtoull(p[3].c_str(), nullptr, 10);
        // The span runs from the earliest run's start (its logged time minus its duration) to the
        // last logged time.
        const double seconds = std::atof(p[4].c_str());
        text += (p[1].empty() ? Translate(Format("序列号池 %s", pool.c_str()))
                              : Translate(Format("任务 %s", p[1].c_str()))) +
                "\n";
        text += Line("通过: %s", std::to_string(passed));
        text += Line("失败: %s", std::to_string(failed));
        const unsigned long long runs = passed + failed;
        // For example, 90 passed and 10 failed over 1800 seconds give 90.0% and 200 chips per
        // hour; with no runs both show "-".
        text += Line("良率: %s", runs ? Format("%.1f%%", 100.0 * static_cast<double>(passed) / static_cast<double>(runs)) : "-");
        text += Line("每小时器件数: %s",
                     runs && seconds > 0 ? Format("%.0f", static_cast<double>(runs) * 3600.0 / seconds) : "-");

        LineDatabase::Rows rows;
        // Failure codes come with the most frequent first and ties by code, so the line reads like
        // "verify 3, erase 1".
        if (!db.Query("SELECT code, count(*) FROM morsk_run WHERE pool = $1 AND code <> 'ok'"
                      " GROUP BY code ORDER BY count(*) DESC, code",
                      {pool}, rows, error))
            return false;
        std::string kinds;
        for (const auto& r : rows)
            kinds += (kinds.empty() ? "" : ", ") + r[0] + " " + r[1];
        text += Line("失败原因: %s", ListOrNone(kinds));

        if (!db.Query("SELECT min(number)::text, max(number)::text, count(*) FROM morsk_serial"
                      " WHERE pool = $1 AND state = 'used'",
                      {pool}, rows, error))
            return false;
        // Only the lowest, the highest and the count are shown; gaps in between do not appear.
        text += Line("已用序列号: %s",
                     rows[0][2] == "0" ? Translate("(无)")
                                       : rows[0][0] + " - " + rows[0][1] + " (" + rows[0][2] + ")");
        const auto list = [&](const char* state, std::string& out) {
            LineDatabase::Rows r;
            // Reserved numbers carry their station, as in "1005 (st2)". coalesce makes the query
            // return one row with "" even when none match, so r[0][0] always exists.
            if (!db.Query("SELECT coalesce(string_agg(number::text || CASE WHEN $2 = 'reserved'"
                          " THEN ' (' || station || ')' ELSE '' END, ', ' ORDER BY number), '')"
                          " FROM morsk_serial WHERE pool = $1 AND state = $2",
                          {pool, state}, r, error))
                return false;
            out = r[0][0];
            return true;
        };
        std::string spoiled, reserved;
        if (!list("spoiled", spoiled) || !list("reserved", reserved))
            return false;
        text += Line("作废序列号 (失败器件可能已写入): %s", ListOrNone(spoiled));
        text += Line("仍被预留: %s", ListOrNone(reserved));
    }
    return true;
}

bool LineRunsCsv(LineDatabase& db, std::string& text, std::string& error)
{
    LineDatabase::Rows rows;
    if (!db.Query("SELECT time, host, port, chip, signature, file, checksum, steps, result, serial,"
                  " duration_ms::text, code, job_id, station FROM morsk_run ORDER BY id",
                  {}, rows, error))
        return false;
    // The log's columns end in code and job (job_id here), then the station.
    text = std::string(kLogHeader) + ",station\n";
    for (const auto& r : rows)
        text += CsvLine(r) + "\n";
    return true;
}

}  // namespace morsk
