/*
 * Holds text messages for script objects until a delivery pass hands them on. QuarnSendMessage
 * copies its three strings into a message and appends it under the queue's lock;
 * DeliverQueuedSendMessages takes the whole batch, finds each object, converts the argument to a
 * managed object and calls the receiver. Posting may happen on other threads, but conversion
 * relies on an unlocked depth counter and must stay on the main thread.
 */
#include "shell/player/SendMessageQueue.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>

namespace
{
// Nesting depth of the conversion in progress (main thread only).
int g_ConversionDepth = 0;
// A value inside 9 nested lists is converted at depth 10 and still gets through; inside 10 lists
// it would be at depth 11 and becomes null.
const int kMaxConversionDepth = 10;

// Building a string from a null pointer is undefined, so null arguments from the C interface
// become empty text.
const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

ScriptingObjectPtr ConvertValue(const SendMessageValue& value)
{
    const CommonScriptingClasses* classes = nullptr;
    if (MonoManager* manager = GetScriptingManagerPtr())
        classes = &manager->GetCommonClasses();
    switch (value.kind)
    {
    case SendMessageValue::kInteger:
        return ScriptingObjectBox(classes != nullptr ? classes->int32 : nullptr, &value.integer);
    case SendMessageValue::kFloat:
        return ScriptingObjectBox(classes != nullptr ? classes->single : nullptr, &value.floatValue);
    case SendMessageValue::kText:
        // The length is passed along, so the text does not end at an embedded zero character.
        return static_cast<ScriptingObjectPtr>(ScriptingStringNewLen(value.text.data(), value.text.size()));
    case SendMessageValue::kList:
    {
        if (classes == nullptr || classes->systemObject == nullptr)
            return nullptr;
        ScriptingArrayPtr array = ScriptingArrayNew(classes->systemObject, sizeof(ScriptingObjectPtr),
                                                    static_cast<int64_t>(value.list.size()));
        if (array == nullptr)
            return nullptr;
        // Elements go back through SendMessageValueToScripting, not straight to ConvertValue, so
        // that each nested list counts towards the depth limit. An empty list gives an array of
        // length 0, not null.
        for (size_t i = 0; i < value.list.size(); ++i)
            ScriptingArraySetObject(array, static_cast<int>(i), SendMessageValueToScripting(value.list[i]));
        return static_cast<ScriptingObjectPtr>(array);
    }
    default:
        return nullptr;
    }
}
} // namespace

SendMessageQueue& GetSendMessageQueue()
{
    // Function-local static initialisation runs once even when two threads
    // post the first messages at the same time.
    static SendMessageQueue* queue = QuarnNew<SendMessageQueue>(kMemNewDelete);
    return *queue;
}

extern "C" void QuarnSendMessage(const char* objectName, const char* methodName, const char* text)
{
    QueuedSendMessage message;
    message.objectName = OrEmpty(objectName);
    message.methodName = OrEmpty(methodName);
    message.argument.kind = SendMessageValue::kText;
    // Placeholders: for the text kind, ConvertValue reads nothing but the text.
    message.argument.integer = -1;
    message.argument.floatValue = -1.0f;
    message.argument.text = OrEmpty(text);

    SendMessageQueue& queue = GetSendMessageQueue();
    // Taken after the message is built, so the lock covers just the append.
    Mutex::AutoLock lock(queue.mutex);
    queue.messages.push_back(std::move(message));
}

void DeliverQueuedSendMessages(SendMessageQueue& queue)
{
    // Take the pending messages out first: scripts then run without the queue
    // locked, so a thread that posts meanwhile never waits on script code, and
    // a handler that posts on every delivery cannot keep the pass running.
    std::vector<QueuedSendMessage, LabelledAllocator<QueuedSendMessage>> pending{
        LabelledAllocator<QueuedSendMessage>(kMemNewDelete)};
    {
        Mutex::AutoLock lock(queue.mutex);
        // Both vectors use the same memory label, which lets the swap exchange their buffers.
        // Messages posted from now on wait for the next call.
        pending.swap(queue.messages);
    }

    for (const QueuedSendMessage& message : pending)
    {
        const char* objectName = message.objectName.c_str();
        // Looked up at delivery, one message at a time, so an object that an earlier message
        // created or renamed is seen as it is now.
        Transform* transform = FindGameObjectByPath(objectName);
        Quarn::GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", objectName);
            // A missing object costs only its own message; the rest of the batch is still
            // delivered.
            continue;
        }
        ScriptingObjectPtr argument = SendMessageValueToScripting(message.argument);
        if (!SendMessageToBehaviours(*gameObject, message.methodName.c_str(), argument))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName,
                         message.methodName.c_str());
    }
    while (!pending.empty())
        pending.pop_back();
}

ScriptingObjectPtr SendMessageValueToScripting(const SendMessageValue& value)
{
    // The count goes up before the limit is tested and down on the single way out, so it is back
    // at 0 once the outermost value is done.
    ++g_ConversionDepth;
    ScriptingObjectPtr result = g_ConversionDepth > kMaxConversionDepth ? nullptr : ConvertValue(value);
    --g_ConversionDepth;
    return result;
}
