#include "serialize/DataFaults.h"
#include "serialize/StoredValueChecks.h"
#include <atomic>
#include <cstdio>
#include <mutex>

namespace
{
std::mutex s_Lock;
std::atomic<size_t> s_Count{0};
// The first fault, kept in room of its own: a report may come from any
// thread, also when memory is short.
char s_First[1024] = {};
} // namespace

void NoteDataFault(const char* file, const char* what)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    if (s_Count.fetch_add(1) == 0)
        std::snprintf(s_First, sizeof(s_First), "the file '%s' %s", file != nullptr ? file : "",
                      what != nullptr ? what : "is damaged");
}

size_t GetDataFaultCount()
{
    return s_Count.load();
}

std::string GetFirstDataFault()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    return s_Count.load() > 0 ? std::string(s_First) : std::string();
}

void ResetDataFaults()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_Count = 0;
    s_First[0] = '\0';
    ResetStoredValueReports();
}
