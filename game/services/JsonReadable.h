#pragma once
// The base of the game's results read from JSON documents: a new instance
// reads its fields from a parsed object through its overridable ReadJson.
#include "scriptapi/json/SimpleJson.h"

namespace Game
{
struct JsonReadable : mrt::Object
{
    // Base: reads nothing.
    void ReadJson(QuarnEngine::JsonObject*) {}
    // Through the class's virtual table.
    static void CallReadJson(JsonReadable* readable, QuarnEngine::JsonObject* json);
};
} // namespace Game
