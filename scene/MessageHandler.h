#pragma once
#include "core/memory/DynamicArray.h"
#include "core/memory/LabelledAllocator.h"
#include "scene/MessageIdentifier.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The message dispatch table: per class a table of handlers by message index,
// and one bit table of classes by messages that says in constant time whether
// a class handles a message (own handlers, inherited ones, or the class's
// forwarder for messages that scripts may receive).

class Object;

// A handler is called as (receiver, message index, message data). The receiver
// is a component when the message comes through a game object; messages sent
// to a single object (user lists) may reach assets too.
typedef void (*MessageHandlerFunction)(Object* receiver, int messageIndex, MessageData& data);
// The can-handle check paired with a class forwarder.
typedef bool (*MessageCanHandleFunction)(Object* receiver, int messageIndex, MessageData& data);

// Containers of the message system (standard-container label).
template<class T>
using MessageVector = std::vector<T, LabelledAllocator<T>>;

struct ClassMessageTable
{
    // By message index; null = none.
    MessageVector<MessageHandlerFunction> handlers;
    // Parallel to handlers; 0 = not checked.
    MessageVector<int32_t> parameterTypes;
    MessageHandlerFunction forwarder = nullptr;
    MessageCanHandleFunction canHandle = nullptr;
};

class MessageHandler
{
public:
    // True when the class handles the message (after BuildMessageDispatchTables).
    bool HasMessageCallback(int classID, int messageIndex) const
    {
        if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageIndex) >= unsigned(m_MessageCount))
            return false;
        const size_t bit = size_t(classID) + size_t(messageIndex) * size_t(m_ClassCount);
        return (m_Bits[bit >> 5] >> (bit & 31)) & 1;
    }
    // The class's own or inherited handler, or null.
    MessageHandlerFunction GetHandler(int classID, int messageIndex) const
    {
        const ClassMessageTable& table = m_Classes[classID];
        return size_t(messageIndex) < table.handlers.size() ? table.handlers[messageIndex] : nullptr;
    }
    // The handler when there is one, else the class forwarder (may be null).
    MessageHandlerFunction GetHandlerOrForwarder(int classID, int messageIndex) const
    {
        MessageHandlerFunction handler = GetHandler(classID, messageIndex);
        return handler != nullptr ? handler : m_Classes[classID].forwarder;
    }
    const ClassMessageTable& GetClassTable(int classID) const { return m_Classes[classID]; }
    // Clears one class's handling of one message, or sets it again when the
    // class has a handler for it (its own, an inherited one, or the class
    // forwarder for a message scripts may receive). Derived classes keep their
    // own bits.
    void SetClassHandlesMessage(int classID, int messageIndex, bool handles);

    int GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return int(m_Messages.size()); }
    const MessageIdentifier& GetMessage(int messageIndex) const { return m_Messages[messageIndex]; }
    // The index of a message name, or -1.
    int MessageNameToIndex(const char* name) const;

private:
    friend void CreateMessageDispatchTable();
    friend void BuildMessageDispatchTables();
    friend void CleanupMessageDispatchTables();

    dynamic_array<uint32_t> m_Bits;
    size_t m_BitCount = 0;
    MessageVector<ClassMessageTable> m_Classes;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    MessageVector<MessageIdentifier> m_Messages;
    // Looked up by a message's name as it is (std::less<> compares without
    // making a string of it: objects look names up every time they wake).
    std::map<std::string, int, std::less<>, LabelledAllocator<std::pair<const std::string, int>>> m_NameToIndex;
};

// Stores the handler and its parameter type at the message's index in the
// class's table (the registration vector grows as needed). Only messages with
// an index can be registered.
void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                             int parameterType);
void RegisterClassMessageForwarder(int classID, MessageHandlerFunction forwarder, MessageCanHandleFunction canHandle);
// The largest class ID among the classes derived from Component (cached; a
// cached 0 is computed again).
int GetLargestComponentClassID();

// Creates the global handler and the registration vector and gives the
// messages their indices (the class registry must be built).
void CreateMessageDispatchTable();
// Builds the bit table after every class has registered its handlers.
void BuildMessageDispatchTables();
// Frees the handler and the registration vector (GameObject's class clean-up).
void CleanupMessageDispatchTables();
// Null before CreateMessageDispatchTable.
MessageHandler* GetMessageDispatchTable();

const char* GetMessageName(int messageIndex);
int GetMessageOptions(int messageIndex);
MessageIdentifier GetMessageRecord(int messageIndex);
