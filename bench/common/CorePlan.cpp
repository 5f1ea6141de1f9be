/*
 * Splits the cores the calling thread may run on into groups by share, and binds threads or
 * processes to them. The constructor builds one cpu_set_t per share from the affinity mask of that
 * moment; the other methods only read those sets, so pinning a thread later does not change a plan
 * already made. Processes and their threads are found through /proc.
 */
#include "CorePlan.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace benchcores {

namespace {

std::vector<int> AllowedCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cores.push_back(cpu);
    return cores;
}

std::vector<pid_t> Numbers(const std::string& folder)
{
    std::vector<pid_t> numbers;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                numbers.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
        closedir(dir);
    }
    return numbers;
}

pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or ')', so reading starts
    // behind the last one: "812 (a) b) S 800" gives state S and parent 800.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

} // namespace

CorePlan::CorePlan(const std::vector<double>& shares)
{
    const std::vector<int> cores = AllowedCores();
    FCores = static_cast<int>(cores.size());
    double total = 0;
    for (const double share : shares)
        total += share;
    size_t next = 0;
    for (size_t g = 0; g < shares.size(); ++g) {
        cpu_set_t group;
        CPU_ZERO(&group);
        if (cores.size() < shares.size()) {
            for (const int cpu : cores)
                CPU_SET(cpu, &group);
        } else {
            const size_t left = cores.size() - next;
            const size_t groupsAfter = shares.size() - g - 1;
            // A group may take only what leaves one core for each later group, and the last takes
            // the rest. With 4 cores and shares 8, 1, 1 the first rounds 3.2 to 3 but is held to
            // 2, the second rounds 0.4 to 0 and is raised to 1, and the last gets 1.
            size_t count = std::max<size_t>(1, static_cast<size_t>(std::lround(cores.size() * shares[g] / total)));
            count = g + 1 == shares.size() ? left : std::min(count, left - groupsAfter);
            for (size_t i = 0; i < count; ++i)
                CPU_SET(cores[next++], &group);
        }
        FGroups.push_back(group);
    }
}

std::string CorePlan::Describe(size_t index) const
{
    const cpu_set_t& group = Group(index);
    std::string text;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &group))
            continue;
        // Cores 0, 2, 4 and 5 give "0,2,4-5 (4)"; moving cpu to the end of the run keeps its cores
        // from being listed again.
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &group))
            ++last;
        text += (text.empty() ? "" : ",") + std::to_string(cpu) + (last > cpu ? "-" + std::to_string(last) : "");
        cpu = last;
    }
    return text + " (" + std::to_string(CPU_COUNT(&group)) + ")";
}

void CorePlan::PinCallingThread(std::initializer_list<size_t> indexes) const
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // The new mask replaces the old one, so a thread meant for several groups needs them all in
    // one call.
    for (const size_t index : indexes)
        CPU_OR(&cores, &cores, &Group(index));
    sched_setaffinity(0, sizeof cores, &cores);
}

void CorePlan::PinProcessTree(pid_t pid, size_t index) const
{
    std::vector<pid_t> tree{pid};
    for (const pid_t process : Numbers("/proc"))
        if (process != pid && ParentOf(process) == pid)
            tree.push_back(process);
    // The kernel sets affinity per thread, so each entry under task is pinned by itself.
    for (const pid_t process : tree)
        for (const pid_t thread : Numbers("/proc/" + std::to_string(process) + "/task"))
            sched_setaffinity(thread, sizeof(cpu_set_t), &Group(index));
}

} // namespace benchcores
