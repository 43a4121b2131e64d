#pragma once
#include <cstdint>

// Native rendering plugins: code outside the engine that runs when a plugin
// event is inserted into the device's work. The engine itself registers none;
// a platform integration may.
struct RenderPluginEntry
{
    void* reserved[2] = {nullptr, nullptr};
    void (*eventCallback)(int eventID) = nullptr;
    // Fills the output pointer with the plugin's effect definitions and
    // answers their count.
    int (*effectDefinitionsCallback)(void** outDefinitions) = nullptr;
};

namespace RenderPlugins
{
// Appends an entry; entries are called in registration order.
void Register(const RenderPluginEntry& entry);
// Removes every entry.
void Clear();
int GetCount();
// Calls the entry's effect-definitions callback with the argument; 0 when the
// index is out of range or the entry has no such callback.
int InvokeCallback(int index, void** argument);
}

// Runs every plugin's event callback with the event id on the device that
// renders, each between BeginPluginEvent and EndPluginEvent. Nothing happens
// without a device.
void InsertPluginEvent(int eventID);
