/*
 * Keeps input events in arrival order in one lazily created queue, with its storage under the
 * input label.
 */
#include "gui/GUIEventQueue.h"
#include "core/utility/InitializeAndCleanup.h"

namespace
{
LazyStaticObject<GUIEventQueue> s_GUIEventManager(kMemInput, "GUI", "GUIEventManager", kLazyCreateAtInitialize);
} // namespace

GUIEventQueue::GUIEventQueue() : m_Events(LabelledAllocator<GUIEventRecord>(kMemInput)) {}

void GUIEventQueue::QueueEvent(const GUIEventRecord& event)
{
    if (event.type == kGUIIgnore || event.type == kGUIPointerMenu)
        return;
    m_Events.push_back(event);
}

void GUIEventQueue::RemoveEvent(size_t index)
{
    // Later records move down one position, so a loop that removes a record must look at the same
    // index again.
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

GUIEventQueue& GetGUIEventQueue() { return *s_GUIEventManager.GetOrCreate(); }
