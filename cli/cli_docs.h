// The manual pages and the bash completion, made at build time from the
// option and command tables that the parsers use, so that every option
// and command is documented and completed as it is parsed.
#pragma once

#include <string>

namespace morsk::cli {

std::string CliManPage();
std::string WindowManPage();
std::string BashCompletion();

}  // namespace morsk::cli
