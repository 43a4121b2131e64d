#pragma once
// Small queries that menu and tool code ask, and a plain record.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct TitleQuery : mrt::Object
{
    // A game controller is at the title and no popup is showing (or there is
    // no popup manager).
    static bool IsTitleIdle();
};

// The component that answers whether its feature is available: it never is.
struct FeatureAvailability : QuarnEngine::MonoBehaviour
{
    static bool IsFeatureAvailable() { return false; }
};

// One integer value with two operations that do nothing.
struct ValueRecord : mrt::Object
{
    int32_t Value;

    int32_t get_Value() const { return Value; }
    void set_Value(int32_t value) { Value = value; }
    void Begin() {}
    void End() {}
};
} // namespace Game
