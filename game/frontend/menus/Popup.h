#pragma once
// The base of the scripted popups that the popup controller instantiates
// when they are due: the id that orders the news popups and the wait before
// a popup appears. The presentations themselves come with the popups.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct Popup : QuarnEngine::MonoBehaviour
{
    mrt::String* Id;
    float Delay;

    void Constructor() { Delay = 3.0f; }
};
} // namespace Game
