// --port all: auto or watch on every attached programmer at once, in one
// process. Each programmer gets a thread and a Station of its own, which no
// other thread touches; they share only standard output (whole lines under
// one mutex) and the files that are locked for sharing already (the serial
// number counter, the production log).
#pragma once

#include "command_line.h"

namespace morsk::cli {

// Runs the call's one command (auto or watch) on every programmer attached;
// the exit status. `start` and `production` are what main worked out and
// checked for the call.
int RunOnAllPorts(const Options& options, const StartOptions& start, const ProductionOptions& production);

// A stop request for every programmer of a running RunOnAllPorts: each
// stops at its next block boundary. Safe in a signal handler.
void StopAllPorts();

}  // namespace morsk::cli
