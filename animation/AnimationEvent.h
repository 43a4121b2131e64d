#pragma once
#include "scene/PPtr.h"
#include <cstdint>
#include <string>

class AnimationState;
class Animation;
namespace Quarn
{
class Component;
}
namespace QuarnEngine
{
struct AnimationEvent;
}

// What an animator passes about the clip whose event fires: the clip's
// instance ID and its weight.
struct AnimatorClipInfo
{
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
};

// A call of a script method that a clip asks for when playback passes its
// time. The fields are also the stored record, in this order.
struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
    int messageOptions = 0;

    // Who fires the event while a call is in progress; not stored.
    AnimationState* stateSender = nullptr;
    const void* animatorStateInfo = nullptr;
    const void* animatorClipInfo = nullptr;

    // Fills the managed event's fields from the record and its dispatch
    // context.
    static void ToManaged(const AnimationEvent& event, QuarnEngine::AnimationEvent& managed);

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Align();
        transfer.Transfer(data, "data");
        transfer.Align();
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// Calls the event's method on every script behaviour of the receiver's game
// object whose class has one, in component order, with the argument its one
// parameter asks for (none for a method without parameters). A method with
// another signature is reported and not called. Objects cannot be destroyed
// immediately while a method runs. False when the game object is not active
// (nothing is called), true otherwise, found or not. Main thread only.
bool FireAnimationEvent(AnimationEvent& event, Quarn::Component& receiver, AnimationState* state,
                        const void* animatorStateInfo, const AnimatorClipInfo* animatorClipInfo);

// The legacy states' event dispatch: FireAnimationEvent on the component.
bool DispatchLegacyAnimationEvent(AnimationEvent& event, Animation& component, AnimationState* state);
