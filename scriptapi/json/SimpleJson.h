#pragma once
// The scripts' JSON reader and writer: QuarnEngine.SimpleJson over the
// engine's JSON reader and writer. An object reads as a dictionary from
// member names to values: a string, a number (Int64 for whole numbers that
// fit, else Double), a Boolean, null, a JSON array of values, or a nested
// dictionary. Writing takes the same kinds of values back to text.
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtDictionary.h"
#include <string>

namespace QuarnEngine
{
// The same dictionary class as the analytics event data (registered there).
using JsonObject = mrt::corlib::Dictionary<mrt::String*, mrt::Object*>;
// A list of JSON values; its text form is its JSON text (empty when the
// list holds a value that has no JSON form).
struct JsonArray : mrt::corlib::List<mrt::Object*>
{
    static JsonArray* New();
    mrt::String* ToString();
};

struct SimpleJson : mrt::Object
{
    // The parsed object into *result; false (result null, the reason logged
    // as a warning) for malformed text, text nested too deeply, or a value
    // other than an object.
    static bool TryDeserializeObject(mrt::String* json, mrt::Object** result);
    // The same for text that is not a managed string yet.
    static bool TryDeserializeObjectUtf8(const char* text, size_t length, mrt::Object** result);

    // The JSON text of an object graph under the writing strategy: a
    // dictionary with string keys is an object (members in its order), a
    // list or an array of references is an array, strings, Booleans, the
    // whole-number and floating-point primitives and null are themselves.
    // Null (nothing) when the graph holds any other value or nests deeper
    // than the reader reads (a cycle among them).
    static mrt::String* SerializeObject(mrt::Object* value);
    static bool TrySerializeObject(mrt::Object* value, std::string* text);
};

// Keeps the reader's classes in the link wherever the API's natives are.
void LinkSimpleJsonClasses();
} // namespace QuarnEngine
