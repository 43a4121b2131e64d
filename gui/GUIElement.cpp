/*
 * Queues this element's instance ID for adding or removal; without an element set, nothing is
 * recorded.
 */
#include "gui/GUIElement.h"
#include "gui/GUILayer.h"

void GUIElement::JoinUpdateManagers()
{
    if (GUIElementSet* set = GetGUIElementSetPtr())
        set->RecordAdd(GetInstanceID());
}

void GUIElement::LeaveUpdateManagers()
{
    if (GUIElementSet* set = GetGUIElementSetPtr())
        set->RecordRemove(GetInstanceID());
}
