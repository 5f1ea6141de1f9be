#pragma once
// Shares the cores this process may use among the parts of a bench that run on one machine
// (the database server, the service, the clients), so that they do not take each other's
// cores, and says which each had.
#include <sched.h>
#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace benchcores {

class CorePlan {
public:
    // The allowed cores in groups of the given shares (each at least one core); with fewer
    // cores than groups every group gets them all.
    explicit CorePlan(const std::vector<double>& shares);

    int Cores() const { return FCores; }
    const cpu_set_t& Group(size_t index) const { return FGroups.at(index); }
    // "3-9" or "0,2,4-5".
    std::string Describe(size_t index) const;

    // Pins the calling thread, and the threads and processes it starts afterwards, to the
    // cores of the groups INDEXES.
    void PinCallingThread(std::initializer_list<size_t> indexes) const;
    // Pins the process PID, every one of its threads and every process it started (a
    // postmaster and its helpers), to group INDEX.
    void PinProcessTree(pid_t pid, size_t index) const;

private:
    int FCores = 0;
    std::vector<cpu_set_t> FGroups;
};

} // namespace benchcores
