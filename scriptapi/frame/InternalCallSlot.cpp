#include "scriptapi/frame/InternalCallSlot.h"
#include "platform/runtime/Mrt.h"
#include <cstring>
#include <string>

void* ResolveInternalCallSlot(InternalCallSlot& slot)
{
    void* function = mrt::ResolveInternalCall(slot.name);
    if (function == nullptr)
    {
        if (const char* paren = std::strchr(slot.name, '('))
            function = mrt::ResolveInternalCall(std::string(slot.name, paren).c_str());
    }
    if (function == nullptr)
        function = mrt::ResolveInternalCallOrRaise(slot.name); // raises, naming the call
    slot.function.store(function, std::memory_order_release);
    return function;
}
