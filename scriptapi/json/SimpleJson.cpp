#include "scriptapi/json/SimpleJson.h"
#include "core/memory/LabelledAllocator.h"
#include "core/utility/JsonReader.h"
#include "core/utility/JsonWriter.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/analytics/AnalyticsClient.h"
#include "scriptapi/app/Debug.h"
#include <cstdint>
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
        return Open(JsonArray::New(), false);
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

std::string Utf8(mrt::String* text)
{
    std::string bytes(size_t(text->length) * 3, '\0');
    bytes.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), bytes.data()));
    return bytes;
}

// The deepest nesting written: the reader's own limit, so that what is
// written reads back, and a graph that refers to itself ends.
constexpr int kMaxDepth = 512;

bool IsList(mrt::Class* klass)
{
    static mrt::Class* const list = mrt::GetClass<mrt::corlib::List<mrt::Object*>>();
    return klass == list || mrt::ClassIsSubclassOf(klass, list, false);
}

bool WriteValue(JsonWriter& writer, mrt::Object* value, int depth)
{
    if (value == nullptr)
        return writer.Null();
    if (depth > kMaxDepth)
        return false;
    mrt::Class* klass = value->klass;
    if (klass == mrt::GetClass<mrt::String>())
        return writer.String(Utf8(static_cast<mrt::String*>(value)));
    void* raw = mrt::ClassIsValueType(klass) ? mrt::Unbox(value) : nullptr;
    if (klass == mrt::GetClass<bool>())
        return writer.Boolean(*static_cast<bool*>(raw));
    if (klass == mrt::GetClass<int64_t>())
        return writer.Integer(*static_cast<int64_t*>(raw));
    if (klass == mrt::GetClass<int32_t>())
        return writer.Integer(*static_cast<int32_t*>(raw));
    if (klass == mrt::GetClass<int16_t>())
        return writer.Integer(*static_cast<int16_t*>(raw));
    if (klass == mrt::GetClass<uint32_t>())
        return writer.Integer(*static_cast<uint32_t*>(raw));
    if (klass == mrt::GetClass<uint16_t>())
        return writer.Integer(*static_cast<uint16_t*>(raw));
    if (klass == mrt::GetClass<uint64_t>())
    {
        const uint64_t v = *static_cast<uint64_t*>(raw);
        return v <= uint64_t(INT64_MAX) ? writer.Integer(int64_t(v)) : writer.Number(double(v));
    }
    if (klass == mrt::GetClass<double>())
        return writer.Number(*static_cast<double*>(raw));
    if (klass == mrt::GetClass<float>())
        return writer.Number(*static_cast<float*>(raw));
    if (klass == mrt::GetClass<JsonObject>())
    {
        auto* object = static_cast<JsonObject*>(value);
        if (!writer.BeginObject())
            return false;
        for (int32_t i = 0; i < object->get_Count(); ++i)
            if (!writer.Key(Utf8(object->KeyAt(i))) || !WriteValue(writer, object->ValueAt(i), depth + 1))
                return false;
        return writer.EndObject();
    }
    if (IsList(klass))
    {
        auto* list = static_cast<mrt::corlib::List<mrt::Object*>*>(value);
        if (!writer.BeginArray())
            return false;
        for (int32_t i = 0; i < list->size; ++i)
            if (!WriteValue(writer, list->items->Items()[i], depth + 1))
                return false;
        return writer.EndArray();
    }
    if (klass->rank == 1 && klass->elementClass != nullptr && !mrt::ClassIsValueType(klass->elementClass))
    {
        auto* array = static_cast<mrt::ArrayOf<mrt::Object*>*>(value);
        if (!writer.BeginArray())
            return false;
        for (int64_t i = 0; i < array->Length(); ++i)
            if (!WriteValue(writer, array->Items()[i], depth + 1))
                return false;
        return writer.EndArray();
    }
    return false;
}
} // namespace

bool SimpleJson::TrySerializeObject(mrt::Object* value, std::string* text)
{
    JsonWriter writer;
    if (!WriteValue(writer, value, 0) || !writer.Complete())
        return false;
    *text = writer.Text();
    return true;
}

mrt::String* SimpleJson::SerializeObject(mrt::Object* value)
{
    std::string text;
    return TrySerializeObject(value, &text) ? NewString(text) : nullptr;
}

JsonArray* JsonArray::New()
{
    auto* array = static_cast<JsonArray*>(mrt::ObjectNew(mrt::GetClass<JsonArray>()));
    array->Constructor();
    return array;
}

mrt::String* JsonArray::ToString()
{
    mrt::String* text = SimpleJson::SerializeObject(this);
    return text != nullptr ? text : mrt::StringNew("");
}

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
    c.Method<&SimpleJson::SerializeObject>("SerializeObject");
}

MRT_CLASS(JsonArray, mrt::corlib::List<mrt::Object*>, kQuarnEngineImage, "QuarnEngine", "JsonArray")
{
    c.Method<&JsonArray::ToString>("ToString", kManagedOverride);
}
} // namespace QuarnEngine
