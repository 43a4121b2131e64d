#include "gui/GUIManager.h"
#include "core/memory/MemoryMacros.h"

namespace
{
GUIManager* g_GUIManager = nullptr;
}

GUIManager* GetGUIManagerPtr() { return g_GUIManager; }
GUIManager& GetGUIManager() { return *g_GUIManager; }

void CreateGUIManager()
{
    if (g_GUIManager == nullptr)
        g_GUIManager = QuarnNew<GUIManager>(kMemManager);
}

void DestroyGUIManager()
{
    QuarnDelete(g_GUIManager, kMemManager);
    g_GUIManager = nullptr;
}
