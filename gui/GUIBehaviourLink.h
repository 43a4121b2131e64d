#pragma once
// The link by which a GUI behaviour (an object with GUI code) sits in the GUI
// manager's list: circular and doubly linked through the manager's head
// link; an unlinked link has null neighbours. The owner provides its GUI call
// and its control-ID list.
#include <cstdint>

class ObjectGUIState;

// Runs the object's GUI code for the GUI state's current event; true when
// the event was used.
typedef bool (*GUICallFunction)(void* object, int layoutType, int skinMode);
// The object's control-ID list (created on first request).
typedef ObjectGUIState& (*GUIObjectStateFunction)(void* object);

struct GUIBehaviourLink
{
    GUIBehaviourLink* prev = nullptr;
    GUIBehaviourLink* next = nullptr;
    void* owner = nullptr;
    // The owner's instance ID when it is an engine object (checked before
    // every call, so that an object destroyed during a dispatch is skipped);
    // 0 for owners that are not.
    int32_t instanceID = 0;
    GUICallFunction guiCall = nullptr;
    GUIObjectStateFunction objectStateCall = nullptr;

    GUIBehaviourLink() = default;
    GUIBehaviourLink(const GUIBehaviourLink&) = delete;
    GUIBehaviourLink& operator=(const GUIBehaviourLink&) = delete;
    ~GUIBehaviourLink() { RemoveFromList(); }

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

// The per-object control-ID list an engine object keeps for its GUI code,
// created on first request and freed with its holder.
class ObjectGUIStateHolder
{
public:
    ObjectGUIStateHolder() = default;
    ObjectGUIStateHolder(const ObjectGUIStateHolder&) = delete;
    ObjectGUIStateHolder& operator=(const ObjectGUIStateHolder&) = delete;
    ~ObjectGUIStateHolder();

    ObjectGUIState& Get();
    bool Exists() const { return m_State != nullptr; }

private:
    ObjectGUIState* m_State = nullptr;
};
