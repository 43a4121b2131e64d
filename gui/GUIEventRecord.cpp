/*
 * Gives each event record its own copy of the command name, so that records can be copied, queued
 * and destroyed independently. Copying, assigning and renaming all go through DuplicateName, and
 * names are released through FreeName under the same input label.
 */
#include "gui/GUIEventRecord.h"
#include "core/memory/MemoryMacros.h"
#include "core/memory/MemoryManager.h"
#include <cstring>

namespace
{
// GUI event records and their command names live under the input label.
char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The terminator is counted in, so a four-letter name takes 5 bytes.
    const size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemInput, size));
    // A null allocation is passed on, which leaves the record without a command name.
    if (copy != nullptr)
        std::memcpy(copy, name, size);
    return copy;
}

void FreeName(char* name)
{
    if (name != nullptr)
        QUARN_FREE(kMemInput, name);
}
} // namespace

GUIEventRecord::GUIEventRecord()
    : type(kGUIIgnore), mousePosition(0.0f, 0.0f), delta(0.0f, 0.0f), button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keyCode(0), commandName(nullptr)
{
}

GUIEventRecord::GUIEventRecord(const GUIEventRecord& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), commandName(DuplicateName(other.commandName))
{
}

GUIEventRecord& GUIEventRecord::operator=(const GUIEventRecord& other)
{
    if (this == &other)
        return *this;
    // Duplicated before the old name goes, so a name taken from the record
    // itself stays valid while it is copied.
    char* name = DuplicateName(other.commandName);
    FreeName(commandName);
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    commandName = name;
    return *this;
}

GUIEventRecord::~GUIEventRecord() { FreeName(commandName); }

void GUIEventRecord::SetCommandName(const char* name)
{
    // Copying first lets a caller pass this record's own commandName, which the next step frees.
    char* copy = DuplicateName(name);
    FreeName(commandName);
    commandName = copy;
}

// Assigning from a temporary frees the old name inside operator= and duplicates a null one, so the
// temporary has no name to release afterwards.
void GUIEventRecord::Reset() { *this = GUIEventRecord(); }

GUIEventRecord* NewGUIEventRecord() { return QuarnNew<GUIEventRecord>(kMemInput); }

void DeleteGUIEventRecord(GUIEventRecord* record)
{
    if (record != nullptr)
        QuarnDelete(record, kMemInput);
}
