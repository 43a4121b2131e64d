#pragma once
// The scripts' JSON reader: QuarnEngine.SimpleJson over the engine's JSON
// reader. An object reads as a dictionary from member names to values: a
// string, a number (Int64 for whole numbers that fit, else Double), a
// Boolean, null, a list of values, or a nested dictionary.
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtDictionary.h"

namespace QuarnEngine
{
// The same dictionary class as the analytics event data (registered there).
using JsonObject = mrt::corlib::Dictionary<mrt::String*, mrt::Object*>;
using JsonArray = mrt::corlib::List<mrt::Object*>;

struct SimpleJson : mrt::Object
{
    // The parsed object into *result; false (result null, the reason logged
    // as a warning) for malformed text, text nested too deeply, or a value
    // other than an object.
    static bool TryDeserializeObject(mrt::String* json, mrt::Object** result);
    // The same for text that is not a managed string yet.
    static bool TryDeserializeObjectUtf8(const char* text, size_t length, mrt::Object** result);
};

// Keeps the reader's classes in the link wherever the API's natives are.
void LinkSimpleJsonClasses();
} // namespace QuarnEngine
