// The table of internal calls: native functions registered by their full
// managed name before managed code runs, resolved by compiled code on first use.
#include "platform/runtime/MrtInternal.h"
#include <unordered_map>

namespace mrt
{
namespace
{
struct CallTable
{
    std::mutex lock;
    std::unordered_map<std::string, void*> calls;
};

CallTable& Calls()
{
    static CallTable* table = new CallTable();
    return *table;
}
} // namespace

void RegisterInternalCall(const char* name, void* function)
{
    if (name == nullptr)
        return;
    CallTable& t = Calls();
    std::lock_guard<std::mutex> guard(t.lock);
    t.calls[name] = function;
}

void* ResolveInternalCall(const char* name)
{
    if (name == nullptr)
        return nullptr;
    CallTable& t = Calls();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.calls.find(name);
    return it != t.calls.end() ? it->second : nullptr;
}

void* ResolveInternalCallOrRaise(const char* name)
{
    void* function = ResolveInternalCall(name);
    if (function == nullptr)
    {
        std::string message = std::string("Unable to find internal call ") + (name != nullptr ? name : "(null)");
        RaiseFromName(GetCorlib(), "System", "MissingMethodException", message.c_str());
    }
    return function;
}
} // namespace mrt
