// What a production line's database holds, for morsk-cli line-report.
#pragma once

#include <string>

#include "line_database.h"

namespace morsk {

// Per pool (a job's, or a named one): passed, failed, yield, chips per
// hour, failures by kind, the serial numbers used and spoiled, and those
// still reserved, in the current language. False, with the reason.
bool LineReport(LineDatabase& db, std::string& text, std::string& error);

// Every run of the line as CSV with a header: the log's columns, then
// job_id and station. False, with the reason.
bool LineRunsCsv(LineDatabase& db, std::string& text, std::string& error);

}  // namespace morsk
