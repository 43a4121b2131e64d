/*
 * Turns a linked list of message definitions and per-class handlers into a bit table that tells
 * which class handles which message. The steps depend on their order: RegisterBuiltinMessages
 * links the definitions, CreateMessageDispatchTable numbers them and opens the registration
 * tables, classes then add callbacks and forwarders, and BuildMessageDispatchTables passes these
 * down to derived classes and sets the bits. Callbacks need the message numbers, so they cannot be
 * registered before the second step. CleanupMessageDispatchTables frees both the handler and the
 * registration tables.
 */
#include "scene/MessageHandler.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ClassRegistry.h"
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#define QUARN_DEFINE_MESSAGE(var, name, type, typeName, options) MessageIdentifier var(name, type, typeName, options);
// The message list is expanded here into one global record per message and again in
// RegisterBuiltinMessages to link them, so an entry added to the list gets both.
QUARN_BUILTIN_MESSAGES(QUARN_DEFINE_MESSAGE)
#undef QUARN_DEFINE_MESSAGE

namespace
{
// The list runs through the records themselves. The tail pointer keeps registration order, which
// decides the definition that wins when a name occurs twice.
MessageIdentifier* s_RegisteredHead = nullptr;
MessageIdentifier* s_RegisteredTail = nullptr;

// Null until CreateMessageDispatchTable and again after CleanupMessageDispatchTables.
MessageHandler* s_Handler = nullptr;
// Per-class tables until the bit table is built.
MessageVector<ClassMessageTable>* s_Registration = nullptr;
// Zero means not computed yet.
int s_LargestComponentClassID = 0;

InitializeAndCleanupRegistration s_MessageRegistration(&RegisterBuiltinMessages, &CleanupRegisteredMessages);

void GrowRegistration(int classID)
{
    if (s_Registration == nullptr)
        return;
    // Class IDs are used as indices, hence the extra one. Sizing for the largest component at once
    // avoids a resize for each class: with class ID 50 and a largest component ID of 200, the
    // vector gets 201 entries.
    const size_t needed = size_t(std::max(classID, GetLargestComponentClassID())) + 1;
    if (s_Registration->size() < needed)
        s_Registration->resize(needed);
}
} // namespace

void RegisterMessageIdentifier(MessageIdentifier& message)
{
    message.nextRegistered = nullptr;
    if (s_RegisteredTail != nullptr)
        s_RegisteredTail->nextRegistered = &message;
    else
        s_RegisteredHead = &message;
    s_RegisteredTail = &message;
}

MessageIdentifier* GetRegisteredMessageList()
{
    return s_RegisteredHead;
}

void RegisterBuiltinMessages(void*)
{
    // Unlinks everything first, because linking a record that is already in the list would cut the
    // list short or make it loop. This also makes repeated calls work.
    CleanupRegisteredMessages();
#define QUARN_LINK_MESSAGE(var, name, type, typeName, options) RegisterMessageIdentifier(var);
    QUARN_BUILTIN_MESSAGES(QUARN_LINK_MESSAGE)
#undef QUARN_LINK_MESSAGE
}

void CleanupRegisteredMessages(void*)
{
    MessageIdentifier* message = s_RegisteredHead;
    while (message != nullptr)
    {
        // The link is saved before it is cleared, or the walk would end at the first record.
        MessageIdentifier* next = message->nextRegistered;
        message->nextRegistered = nullptr;
        message = next;
    }
    s_RegisteredHead = s_RegisteredTail = nullptr;
}

int MessageHandler::MessageNameToIndex(const char* name) const
{
    auto it = m_NameToIndex.find(name);
    return it == m_NameToIndex.end() ? -1 : it->second;
}

int GetLargestComponentClassID()
{
    // The registry is searched on the first call only, as long as it holds a component class with
    // a positive ID; CreateMessageDispatchTable resets the cached value.
    if (s_LargestComponentClassID == 0)
    {
        std::vector<int> classIDs;
        ListDerivedClasses(ClassID::Component, classIDs, false);
        for (int classID : classIDs)
            s_LargestComponentClassID = std::max(s_LargestComponentClassID, classID);
    }
    return s_LargestComponentClassID;
}

void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                             int parameterType)
{
    // Messages that are not indexed carry -1 and are turned away here, since the cast to size_t
    // below would make that a huge index.
    if (s_Registration == nullptr || message.messageID < 0 || classID < 0)
    {
        ReportError(1, __LINE__, "The message %s can't be registered for class ID %d: it has no message index.",
                    message.messageName, classID);
        return;
    }
    // Growing may move the tables, so the reference is taken only afterwards.
    GrowRegistration(classID);
    ClassMessageTable& table = (*s_Registration)[classID];
    const size_t index = size_t(message.messageID);
    // A table reaches only as far as the highest message registered for its class. Message 7 on an
    // empty table creates 8 entries, with 0 to 6 null, so readers have to check the size first.
    if (table.handlers.size() < index + 1)
    {
        table.handlers.resize(index + 1, nullptr);
        table.parameterTypes.resize(index + 1, 0);
    }
    // A second registration for the same class and message replaces the first.
    table.handlers[index] = handler;
    table.parameterTypes[index] = parameterType;
}

void RegisterClassMessageForwarder(int classID, MessageHandlerFunction forwarder, MessageCanHandleFunction canHandle)
{
    if (s_Registration == nullptr || classID < 0)
        return;
    GrowRegistration(classID);
    ClassMessageTable& table = (*s_Registration)[classID];
    table.forwarder = forwarder;
    table.canHandle = canHandle;
}

void CreateMessageDispatchTable()
{
    // Earlier tables are freed first, so calling this again starts over and drops all registered
    // callbacks.
    CleanupMessageDispatchTables();
    s_LargestComponentClassID = 0;
    void* storage = AllocateWithLabel(sizeof(MessageHandler), 16, kMemBaseObject, 0, "", __LINE__);
    // Built by placement new in labelled memory, so it has to be destroyed by an explicit
    // destructor call and FreeWithLabel, not by delete.
    s_Handler = new (storage) MessageHandler();
    storage = AllocateWithLabel(sizeof(MessageVector<ClassMessageTable>), 16, kMemBaseObject, 0, "", __LINE__);
    s_Registration = new (storage) MessageVector<ClassMessageTable>();

    // Name to record, the first definition of a name wins; later ones are
    // checked against it.
    std::map<std::string, MessageIdentifier*, std::less<std::string>,
             LabelledAllocator<std::pair<const std::string, MessageIdentifier*>>>
        byName;
    for (MessageIdentifier* message = s_RegisteredHead; message != nullptr; message = message->nextRegistered)
    {
        if (message->options & kMessageDontIndex)
            continue;
        // When the name is already present, emplace changes nothing and returns the earlier entry,
        // which the checks below compare against.
        auto inserted = byName.emplace(message->messageName, message);
        if (inserted.second)
            continue;
        const MessageIdentifier& first = *inserted.first->second;
        // A missing class name is treated as empty because strcmp cannot take null.
        const char* firstTypeName = first.parameterClassName ? first.parameterClassName : "";
        const char* typeName = message->parameterClassName ? message->parameterClassName : "";
        const std::string conflict = std::string("There are conflicting definitions of the message: ") +
                                     message->messageName +
                                     ". The parameter of one message has to be the same across all definitions of that message.";
        // Conflicts are only reported; the first definition stays in force.
        if (first.parameterType != message->parameterType)
            ReportError(1, __LINE__, "%s", conflict.c_str());
        if (std::strcmp(firstTypeName, typeName) != 0)
            ReportError(1, __LINE__, "%s", conflict.c_str());
        if (first.options != message->options)
            ReportError(1, __LINE__, "There are conflicting options of the message: %s", message->messageName);
    }

    // std::string orders by unsigned bytes, a prefix first.
    s_Handler->m_Messages.reserve(byName.size());
    int index = 0;
    // The map is walked in name order, so indices do not depend on registration order: OnB
    // registered before OnA still gives OnA 0 and OnB 1.
    for (auto& entry : byName)
    {
        s_Handler->m_NameToIndex[entry.first] = index;
        MessageIdentifier copy = *entry.second;
        copy.messageID = index;
        // The copy must not point into the registration list, which has its own lifetime.
        copy.nextRegistered = nullptr;
        s_Handler->m_Messages.push_back(copy);
        ++index;
    }
    s_Handler->m_MessageCount = index;

    for (MessageIdentifier* message = s_RegisteredHead; message != nullptr; message = message->nextRegistered)
    {
        // Indices are written back to every linked record, including repeated definitions of a
        // name, so that RegisterMessageCallback accepts any of them.
        auto it = s_Handler->m_NameToIndex.find(message->messageName);
        message->messageID = it == s_Handler->m_NameToIndex.end() ? -1 : it->second;
        // Records that are never indexed keep -1, whatever another definition got.
        if (message->options & kMessageDontIndex)
            message->messageID = -1;
    }
}

void BuildMessageDispatchTables()
{
    if (s_Handler == nullptr || s_Registration == nullptr)
        return;
    int largest = -1;
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
        if (IsClassIDRegistered(classID))
            largest = classID;
    // The highest registered ID sets the table width: ID 5 gives 6 classes, counting gaps, and an
    // empty registry still gives 1.
    const int classCount = largest + 1 > 0 ? largest + 1 : 1;
    MessageVector<ClassMessageTable>& tables = *s_Registration;
    tables.resize(size_t(classCount));

    // Inheritance: nearest base first, so the nearest handler wins.
    for (int classID = 0; classID < classCount; ++classID)
    {
        if (!IsClassIDRegistered(classID))
            continue;
        ClassMessageTable& table = tables[classID];
        // The walk stops at class ID 0, whose table is not inherited. A base handled earlier may
        // already hold inherited entries, but these come from its own bases, so the nearest
        // handler still wins.
        for (int base = BaseClassIDOf(classID); base != 0 && base < classCount; base = BaseClassIDOf(base))
        {
            const ClassMessageTable& baseTable = tables[base];
            if (table.handlers.size() < baseTable.handlers.size())
            {
                table.handlers.resize(baseTable.handlers.size(), nullptr);
                table.parameterTypes.resize(baseTable.handlers.size(), 0);
            }
            for (size_t i = 0; i < baseTable.handlers.size(); ++i)
            {
                if (table.handlers[i] == nullptr && baseTable.handlers[i] != nullptr)
                {
                    table.handlers[i] = baseTable.handlers[i];
                    // The parameter type travels with its handler, so the type check below judges
                    // the function that was inherited.
                    table.parameterTypes[i] = baseTable.parameterTypes[i];
                }
            }
            // Forwarder and canHandle are taken as a pair from the same base.
            if (table.forwarder == nullptr && baseTable.forwarder != nullptr)
            {
                table.forwarder = baseTable.forwarder;
                table.canHandle = baseTable.canHandle;
            }
        }
    }

    MessageHandler& handler = *s_Handler;
    // The handler keeps the per-class tables because SetClassHandlesMessage consults them later.
    handler.m_Classes = tables;
    handler.m_ClassCount = classCount;
    handler.m_MessageCount = int(handler.m_NameToIndex.size());
    handler.m_BitCount = size_t(classCount) * size_t(handler.m_MessageCount);
    handler.m_Bits = dynamic_array<uint32_t>(kMemBaseObject);
    // Rounds up to whole 32-bit words: 3 classes and 11 messages need 33 bits, so (33 + 31) / 32
    // gives 2 words.
    handler.m_Bits.resize_initialized((handler.m_BitCount + 31) / 32, 0u);

    for (int classID = 0; classID < classCount; ++classID)
    {
        const ClassMessageTable& table = handler.m_Classes[classID];
        for (int message = 0; message < handler.m_MessageCount; ++message)
        {
            const MessageIdentifier& record = handler.m_Messages[message];
            const bool hasHandler = size_t(message) < table.handlers.size() && table.handlers[message] != nullptr;
            // A forwarder counts only for messages flagged for scripts; other messages need a
            // handler of their own or an inherited one.
            bool handles = hasHandler || (table.forwarder != nullptr && (record.options & kMessageSendToScripts));
            // A registered type of 0 skips this check. A mismatch is reported and leaves the bit
            // off, even though a handler exists.
            if (size_t(message) < table.parameterTypes.size() && table.parameterTypes[message] != 0 &&
                table.parameterTypes[message] != record.parameterType)
            {
                char buffer[4096];
                std::snprintf(buffer, sizeof(buffer),
                              "The message: %s in the class with classID: %d uses a parameter type that is different "
                              "from the message's parameter type: %d != %d.",
                              record.messageName, classID, table.parameterTypes[message], record.parameterType);
                ReportError(1, __LINE__, "%s", buffer);
                handles = false;
            }
            if (handles)
            {
                // Bits are grouped by message, one per class. With 6 classes, class 2 and message
                // 6 give bit 2 + 6 * 6 = 38, which is bit 6 of word 1.
                const size_t bit = size_t(classID) + size_t(message) * size_t(classCount);
                handler.m_Bits[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
    tables.clear();
}

void MessageHandler::SetClassHandlesMessage(int classID, int messageIndex, bool handles)
{
    // The unsigned casts reject negative values in the same comparison, as -1 becomes the largest
    // unsigned value.
    if (unsigned(classID) >= unsigned(m_ClassCount) || unsigned(messageIndex) >= unsigned(m_MessageCount))
        return;
    // Switching on is only a request: the bit is set only if the class has a handler or a
    // forwarder that applies to the message. Switching off is unconditional.
    if (handles)
    {
        const ClassMessageTable& table = m_Classes[classID];
        const bool hasHandler = size_t(messageIndex) < table.handlers.size() && table.handlers[messageIndex] != nullptr;
        handles = hasHandler || (table.forwarder != nullptr && (m_Messages[messageIndex].options & kMessageSendToScripts));
    }
    const size_t bit = size_t(classID) + size_t(messageIndex) * size_t(m_ClassCount);
    if (handles)
        m_Bits[bit >> 5] |= 1u << (bit & 31);
    else
        m_Bits[bit >> 5] &= ~(1u << (bit & 31));
}

void CleanupMessageDispatchTables()
{
    if (s_Handler != nullptr)
    {
        s_Handler->~MessageHandler();
        FreeWithLabel(s_Handler, kMemBaseObject);
        s_Handler = nullptr;
    }
    if (s_Registration != nullptr)
    {
        // The alias gives the template type a simple name for the explicit destructor call.
        typedef MessageVector<ClassMessageTable> Tables;
        s_Registration->~Tables();
        FreeWithLabel(s_Registration, kMemBaseObject);
        s_Registration = nullptr;
    }
}

MessageHandler* GetMessageDispatchTable()
{
    return s_Handler;
}

const char* GetMessageName(int messageIndex)
{
    // This and the two functions below need a live handler and a valid index, so call them only
    // between CreateMessageDispatchTable and CleanupMessageDispatchTables.
    return s_Handler->GetMessage(messageIndex).messageName;
}

int GetMessageOptions(int messageIndex)
{
    return s_Handler->GetMessage(messageIndex).options;
}

MessageIdentifier GetMessageRecord(int messageIndex)
{
    return s_Handler->GetMessage(messageIndex);
}
