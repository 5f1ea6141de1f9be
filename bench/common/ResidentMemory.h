#pragma once
// The resident memory of this process, as the kernel counts it, for the memory goals.
#include <cstddef>

// Resident bytes now.
size_t ResidentBytes();
// Resident bytes once freed pages went back to the system, so that only live memory counts.
size_t SettledResidentBytes();
// Starts the kernel's high-water mark again from now; false where the kernel does not allow it.
bool ResetPeakResident();
// The highest resident bytes since the last reset (or since the start).
size_t PeakResidentBytes();
