#pragma once
// A scene with a manager table, clips made in code and a recorder for the
// clip events that states fire.
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "animation/AnimationState.h"
#include "tests/scene/ManagerTestSupport.h"
#include <initializer_list>
#include <string>
#include <vector>

namespace animtest
{
class AnimationTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        scenetest::ManagerTest::SetUp();
        // The classes' hooks: the clip-changed hook, the animation manager
        // and the stored field renames.
        RunClassInitializers();
        s_Fired.clear();
        SetAnimationEventDispatch(&Record);
    }
    void TearDown() override
    {
        SetAnimationEventDispatch(nullptr);
        scenetest::ManagerTest::TearDown();
    }

    // A loaded clip whose float curve covers (start, stop), with events at
    // the given times (in ascending order).
    AnimationClip* MakeClip(const char* name, float start, float stop, std::initializer_list<float> events = {},
                            bool legacy = true)
    {
        AnimationClip* clip = Produce<AnimationClip>();
        clip->SetName(name);
        clip->m_Legacy = legacy;
        FloatCurve curve;
        curve.attribute = "m_Value";
        curve.curve.AddKey(Keyframe(start, 0.0f));
        if (stop != start)
            curve.curve.AddKey(Keyframe(stop, 1.0f));
        clip->m_FloatCurves.push_back(curve);
        for (float time : events)
        {
            AnimationEvent event;
            event.time = time;
            event.functionName = "OnStep";
            clip->m_Events.push_back(event);
        }
        clip->AfterLoad(0);
        return clip;
    }

    // The event times fired since the last call.
    static std::vector<float> TakeFired()
    {
        std::vector<float> fired;
        fired.swap(s_Fired);
        return fired;
    }

private:
    static bool Record(AnimationEvent& event, Animation&, AnimationState*)
    {
        s_Fired.push_back(event.time);
        return true;
    }
    static inline std::vector<float> s_Fired;
};
} // namespace animtest
