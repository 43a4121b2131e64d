#include "scriptapi/json/SimpleJson.h"
#include "core/memory/LabelledAllocator.h"
#include "core/utility/JsonReader.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/analytics/AnalyticsClient.h"
#include "scriptapi/app/Debug.h"
#include <string>
#include <vector>

namespace QuarnEngine
{
namespace
{
constexpr const char* kRefusedPrefix = "JSON text refused: ";
constexpr const char* kNotAnObject = "the text is not a JSON object";

mrt::String* NewString(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

// Builds the managed values as the reader reports them: the open objects and
// lists on a stack, with the member name waiting for its value.
class ManagedBuilder final : public JsonVisitor
{
public:
    bool Null() override { return Put(nullptr); }
    bool Boolean(bool value) override { return Put(mrt::Box(mrt::GetClass<bool>(), &value)); }
    bool Integer(int64_t value) override { return Put(mrt::Box(mrt::GetClass<int64_t>(), &value)); }
    bool Number(double value) override { return Put(mrt::Box(mrt::GetClass<double>(), &value)); }
    bool String(const std::string& value) override { return Put(NewString(value)); }
    bool BeginObject() override
    {
        auto* object = static_cast<JsonObject*>(mrt::ObjectNew(mrt::GetClass<JsonObject>()));
        object->Constructor();
        return Open(object, true);
    }
    bool Key(const std::string& name) override
    {
        m_Key = NewString(name);
        return true;
    }
    bool EndObject() override { return Close(); }
    bool BeginArray() override
    {
        auto* array = static_cast<JsonArray*>(mrt::ObjectNew(mrt::GetClass<JsonArray>()));
        array->Constructor();
        return Open(array, false);
    }
    bool EndArray() override { return Close(); }

    mrt::Object* Root() const { return m_Root; }
    bool RootIsObject() const { return m_RootIsObject; }

private:
    struct Level
    {
        mrt::Object* container;
        bool isObject;
        mrt::String* key;
    };

    bool Put(mrt::Object* value)
    {
        if (m_Stack.empty())
        {
            m_Root = value;
            return true;
        }
        Level& top = m_Stack.back();
        if (top.isObject)
            static_cast<JsonObject*>(top.container)->set_Item(m_Key, value);
        else
            Append(static_cast<JsonArray*>(top.container), value);
        return true;
    }
    bool Open(mrt::Object* container, bool isObject)
    {
        if (m_Stack.empty())
            m_RootIsObject = isObject;
        if (!Put(container))
            return false;
        m_Stack.push_back({container, isObject, m_Key});
        return true;
    }
    bool Close()
    {
        m_Key = m_Stack.back().key;
        m_Stack.pop_back();
        return true;
    }
    static void Append(JsonArray* list, mrt::Object* item)
    {
        if (list->size == int32_t(list->items->Length()))
        {
            const int64_t capacity = list->size == 0 ? 4 : 2 * int64_t(list->size);
            auto* grown = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), capacity);
            for (int32_t i = 0; i < list->size; ++i)
                grown->Items()[i] = list->items->Items()[i];
            list->items = grown;
        }
        list->items->Items()[list->size++] = item;
        ++list->version;
    }

    mrt::Object* m_Root = nullptr;
    bool m_RootIsObject = false;
    mrt::String* m_Key = nullptr;
    // The containers live in the collected heap; the root keeps them all
    // reachable while they are on this stack.
    std::vector<Level, LabelledAllocator<Level>> m_Stack{LabelledAllocator<Level>(kMemScriptingNativeRuntime)};
};

void LogRefused(const std::string& reason) { Debug::LogWarning(NewString(kRefusedPrefix + reason)); }
} // namespace

bool SimpleJson::TryDeserializeObjectUtf8(const char* text, size_t length, mrt::Object** result)
{
    *result = nullptr;
    ManagedBuilder builder;
    std::string error;
    if (!ReadJson(text, length, builder, &error))
    {
        LogRefused(error);
        return false;
    }
    if (!builder.RootIsObject() || builder.Root() == nullptr)
    {
        LogRefused(kNotAnObject);
        return false;
    }
    *result = builder.Root();
    return true;
}

bool SimpleJson::TryDeserializeObject(mrt::String* json, mrt::Object** result)
{
    if (json == nullptr)
    {
        *result = nullptr;
        LogRefused(kNotAnObject);
        return false;
    }
    std::string text(size_t(json->length) * 3, '\0');
    text.resize(mrt::Utf16ToUtf8(json->chars, size_t(json->length), text.data()));
    return TryDeserializeObjectUtf8(text.data(), text.size(), result);
}

// The dictionary class of JSON objects is registered beside the analytics
// event data: this reference keeps that file in every program with the API.
void LinkSimpleJsonClasses()
{
    static const char* (*volatile s_Keep)(Analytics::AnalyticsResult) = &Analytics::AnalyticsResultName;
    (void)s_Keep;
}

MRT_CLASS(SimpleJson, mrt::Object, kQuarnEngineImage, "QuarnEngine", "SimpleJson")
{
    c.Method<&SimpleJson::TryDeserializeObject>("TryDeserializeObject");
}
} // namespace QuarnEngine
