#pragma once
// The content's report of the player's forms (see FormReport.cpp).
#include "scriptapi/engine/EngineClasses.h"

namespace Content
{
struct FormReport : QuarnEngine::MonoBehaviour
{
    // The form id last reported; null before the first player.
    mrt::String* lastForm;

    void Update();
};
} // namespace Content
