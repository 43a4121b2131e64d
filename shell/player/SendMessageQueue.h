#pragma once
#include "core/memory/LabelledAllocator.h"
#include "core/threads/Mutex.h"
#include "scripting/ScriptingTypes.h"
#include <cstdint>
#include <string>
#include <vector>

// Messages that native plug-ins and platform callbacks post to scripts from
// any thread, delivered on the main thread once per frame by calling the named
// method on the script components of the named game object.

typedef std::basic_string<char, std::char_traits<char>, LabelledAllocator<char>> SendMessageText;

// The argument of a message. Copies are deep.
struct SendMessageValue
{
    enum Kind
    {
        kNone = 1,
        kInteger = 2,
        kFloat = 3,
        kText = 4,
        kList = 5,
    };

    int32_t kind = kNone;
    int32_t integer = 0;
    float floatValue = 0.0f;
    SendMessageText text{LabelledAllocator<char>(kMemNewDelete)};
    std::vector<SendMessageValue, LabelledAllocator<SendMessageValue>> list{
        LabelledAllocator<SendMessageValue>(kMemNewDelete)};
};

struct QueuedSendMessage
{
    SendMessageText objectName{LabelledAllocator<char>(kMemNewDelete)};
    SendMessageText methodName{LabelledAllocator<char>(kMemNewDelete)};
    SendMessageValue argument;
};

struct SendMessageQueue
{
    Mutex mutex;
    std::vector<QueuedSendMessage, LabelledAllocator<QueuedSendMessage>> messages{
        LabelledAllocator<QueuedSendMessage>(kMemNewDelete)};
};

// The process's one queue, created on first use from any thread and never
// destroyed.
SendMessageQueue& GetSendMessageQueue();

// Queues a text message; the strings are copied, null counts as empty. Any
// thread.
extern "C" void QuarnSendMessage(const char* objectName, const char* methodName, const char* text);

// Delivers the messages queued when the pass begins, in arrival order, and
// removes them. A message posted while the pass runs (by a script, or from
// another thread) waits for the next pass. Main thread, once per frame.
void DeliverQueuedSendMessages(SendMessageQueue& queue);

// The managed form of a value: boxed integer or float, string, object array,
// or null for kind 1, unknown kinds and anything nested deeper than 10 levels.
ScriptingObjectPtr SendMessageValueToScripting(const SendMessageValue& value);
