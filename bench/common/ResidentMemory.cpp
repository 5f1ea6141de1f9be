/*
 * Reads the process's memory figures from the text that Linux keeps under /proc, turns its kB
 * values into bytes, and can restart the kernel's peak counter.
 */
#include "ResidentMemory.h"

#include <cstring>
#include <fstream>
#include <string>

#include <malloc.h>

namespace {

// A "Vm...:" line of /proc/self/status, in bytes; 0 when it is missing.
size_t StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return static_cast<size_t>(std::stoull(line.substr(std::strlen(field)))) * 1024;
    }
    return 0;
}

} // namespace

size_t ResidentBytes()
{
    return StatusBytes("VmRSS:");
}

size_t SettledResidentBytes()
{
    malloc_trim(0);
    return ResidentBytes();
}

bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the 5, so only this flush makes a refused write show in the state
    // returned below.
    clear.flush();
    return static_cast<bool>(clear);
}

size_t PeakResidentBytes()
{
    return StatusBytes("VmHWM:");
}
