// The virtual programmer as a run's backend: its chips, their state files,
// the socket file and the shelf of chips the selection took out.
#pragma once

#include <memory>
#include <string>

#include "virtual_backend.h"
#include "virtual_programmer.h"

namespace morsk {

// For ProgrammerOptions::virtualProgrammer.
std::unique_ptr<VirtualBackend> MakeVirtualProgrammer(const VirtualSetup& setup, std::string& error);

// The virtual programmer behind a session's bus, or null on real USB.
inline VirtualProgrammer* AsVirtualProgrammer(UsbBackend* bus)
{
    return dynamic_cast<VirtualProgrammer*>(bus);
}

}  // namespace morsk
