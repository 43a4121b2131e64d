/*
 * Keeps one registry of plugin entries for the process and calls their function pointers, either
 * one by index or all of them for an event. The registry comes into being on the first call that
 * needs it, and adding and clearing entries happen under its mutex. Event insertion returns early
 * without a device, before it touches the registry.
 */
#include "gfx/device/RenderPlugins.h"
#include "core/threads/Mutex.h"
#include "core/utility/InitializeAndCleanup.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/LabelledAllocator.h"

namespace
{
struct RenderPluginRegistry
{
    LabelledVector<RenderPluginEntry> entries{LabelledAllocator<RenderPluginEntry>(kMemDefault)};
    Mutex mutex;
};

LazyStaticObject<RenderPluginRegistry> gRegistry(kMemDefault, "GfxDevice", "RenderPlugins", kLazyCreateOnFirstUse);

RenderPluginRegistry& GetRegistry()
{
    return *gRegistry.GetOrCreate();
}
}  // namespace

void RenderPlugins::Register(const RenderPluginEntry& entry)
{
    RenderPluginRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    registry.entries.push_back(entry);
}

void RenderPlugins::Clear()
{
    RenderPluginRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    registry.entries.clear();
}

int RenderPlugins::GetCount()
{
    return static_cast<int>(GetRegistry().entries.size());
}

int RenderPlugins::InvokeCallback(int index, void** argument)
{
    RenderPluginRegistry& registry = GetRegistry();
    if (index < 0 || static_cast<size_t>(index) >= registry.entries.size())
        return 0;
    const RenderPluginEntry& entry = registry.entries[index];
    if (entry.effectDefinitionsCallback == nullptr)
        return 0;
    return entry.effectDefinitionsCallback(argument);
}

void InsertPluginEvent(int eventID)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetRealGfxDevice();
    RenderPluginRegistry& registry = GetRegistry();
    // By index: a callback may register further plugins.
    for (size_t i = 0; i < registry.entries.size(); ++i)
    {
        // The pointer is copied out before the call, because a callback that registers can make
        // the vector reallocate and leave a reference to the entry dangling.
        void (*callback)(int) = registry.entries[i].eventCallback;
        if (callback == nullptr)
            continue;
        // An entry without an event callback was skipped above, so it gets no begin and end pair
        // either.
        device.BeginPluginEvent();
        callback(eventID);
        device.EndPluginEvent();
    }
}
