/*
 * Registers a JSON-reading base class and calls its ReadJson through virtual dispatch, so an
 * override in the object's own class runs.
 */
#include "game/services/JsonReadable.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
void JsonReadable::CallReadJson(JsonReadable* readable, QuarnEngine::JsonObject* json)
{
    // Looked up once, on the first call, and reused afterwards.
    static const mrt::MethodInfo* s_Method = mrt::ClassFindMethod(mrt::GetClass<JsonReadable>(), "ReadJson", 1, 1 | 8);
    mrt::CallVirtual<void>(s_Method, readable, json);
}

MRT_CLASS(JsonReadable, mrt::Object, GameLiterals::kImage, "", "JsonReadable")
{
    c.Method<&JsonReadable::ReadJson>("ReadJson", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                                      mrt::kMethodHideBySig);
}
} // namespace Game
