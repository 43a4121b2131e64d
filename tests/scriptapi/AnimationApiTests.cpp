// The legacy animation through the scripting API: states by name, index and
// enumeration, their time and length, play by name, the default clip,
// Animator.StringToHash and the key order of AnimationCurve.
#include "CoreApiTestSupport.h"
#include "animation/Animation.h"
#include "core/math/AnimationCurve.h"
#include "core/utility/Hashing.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/animation/AnimationBindings.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/math/AnimationCurve.h"
#include <cstring>
#include <string>
#include <vector>

namespace QE = QuarnEngine;
using sat::Raised;
using sat::Str;

namespace
{
// Fixture whose engine component holds three looping clips. The tests drive it through the managed
// wrapper and compare the answers with the engine's own states, so both sides must refer to the
// same component.
class AnimationApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        sat::CoreApiTest::SetUp();
        ::Animation::InitializeClass();
        m_Owner = &CreateGameObjectWithComponents("Skier", "Transform", "Animation", nullptr);
        m_Animation = m_Owner->QueryComponent<::Animation>();
        // The order of the names is the state order the tests rely on: Wave is 0, Tuck is 1 and
        // Jump is 2.
        for (const char* name : {"Wave", "Tuck", "Jump"})
            m_Animation->m_Animations.push_back(PPtr<AnimationClip>(MakeClip(name, 0.5f, 2.0f)));
    }

    // A loaded legacy clip covering (start, stop), looping.
    AnimationClip* MakeClip(const char* name, float start, float stop)
    {
        AnimationClip* clip = Produce<AnimationClip>();
        clip->SetName(name);
        clip->m_Legacy = true;
        clip->m_WrapMode = kWrapModeLoop;
        FloatCurve curve;
        curve.curve.AddKey(Keyframe(start, 0.0f));
        curve.curve.AddKey(Keyframe(stop, 1.0f));
        clip->m_FloatCurves.push_back(curve);
        // Comes last, once the curve and the wrap mode are in place, so that the load step works
        // on the finished clip.
        clip->AfterLoad(0);
        return clip;
    }

    QE::Animation* Wrapper() { return WrapperOf<QE::Animation>(m_Animation); }

    Quarn::GameObject* m_Owner = nullptr;
    ::Animation* m_Animation = nullptr;
};

TEST_F(AnimationApiTest, StatesByIndexAreBoundedAndEachStateHasOneManagedObject)
{
    QE::Animation* animation = Wrapper();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetStateCount(), 3);
    const std::pair<std::string, std::string> outOfBounds{"QuarnException", "Animation State out of bounds!"};
    // With three states the valid indices are 0 to 2, so -1 and 3 are the nearest misses on either
    // side.
    EXPECT_EQ(Raised([&] { animation->GetStateAtIndex(-1); }), outOfBounds);
    EXPECT_EQ(Raised([&] { animation->GetStateAtIndex(3); }), outOfBounds);

    QE::AnimationState* tuck = animation->get_Item(Str("Tuck"));
    ASSERT_NE(tuck, nullptr);
    // These compare pointers: a second lookup by name and one by index must return the same
    // managed object, not an equal copy.
    EXPECT_EQ(animation->get_Item(Str("Tuck")), tuck);
    EXPECT_EQ(animation->GetStateAtIndex(1), tuck);
    EXPECT_EQ(tuck->m_Ptr, m_Animation->GetState("Tuck"));
    // An unknown name answers null, whereas a bad index raises.
    EXPECT_EQ(animation->get_Item(Str("Missing")), nullptr);
}

TEST_F(AnimationApiTest, TheEnumeratorYieldsEveryStateOnceInListOrder)
{
    QE::Animation* animation = Wrapper();
    auto* enumerator = reinterpret_cast<QE::AnimationEnumerator*>(animation->GetEnumerator());
    std::vector<std::string> names;
    while (enumerator->MoveNext())
        names.push_back(static_cast<::AnimationState*>(
                            reinterpret_cast<QE::AnimationState*>(enumerator->get_Current())->m_Ptr)
                            ->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Wave", "Tuck", "Jump"}));
    // The loop has already ended on a false; asking again past the end must not restart the walk
    // or raise.
    EXPECT_FALSE(enumerator->MoveNext());
}

TEST_F(AnimationApiTest, StateTimeWrapsByTheModeAndTheLengthIsTheRangeStop)
{
    QE::AnimationState* wave = Wrapper()->get_Item(Str("Wave"));
    wave->set_time(5.0f);
    // The time reads back as set, unwrapped; only the engine's wrapped time folds it into the
    // clip's range.
    EXPECT_EQ(wave->get_time(), 5.0f);
    // Loop over (0.5, 2): 5 wraps to 0.5 + (4.5 - 1.5 * 3).
    EXPECT_FLOAT_EQ(m_Animation->GetState("Wave")->GetWrappedTime(), 0.5f);
    // The length is 2.0, where the range stops, and not the 1.5 between start and stop.
    EXPECT_EQ(wave->get_length(), 2.0f);
}

TEST_F(AnimationApiTest, AStateWhoseEngineStateIsGoneRaisesNullReference)
{
    QE::AnimationState* wave = Wrapper()->get_Item(Str("Wave"));
    // The managed state outlives the engine state it pointed to. The fixture's owner and component
    // pointers are stale from here on, so the rest of the test must not use them.
    DestroyObjectWithChecks(m_Owner, true);
    EXPECT_EQ(Raised([&] { wave->get_time(); }), std::make_pair(std::string("NullReferenceException"), std::string("GetRef")));
    EXPECT_EQ(Raised([&] { icall::AnimationState_get_length(nullptr); }).first, "NullReferenceException");
}

TEST_F(AnimationApiTest, PlayByNameAndTheDefaultClip)
{
    QE::Animation* animation = Wrapper();
    // The default clip is separate from the clip list: three clips are attached and it is still
    // null.
    EXPECT_EQ(animation->get_clip(), nullptr);
    AnimationClip* jump = static_cast<AnimationClip*>(m_Animation->m_Animations[2].Dereference());
    m_Animation->m_Animation = PPtr<AnimationClip>(jump);
    EXPECT_EQ(animation->get_clip(), WrapperOf<QE::AnimationClip>(jump));

    EXPECT_TRUE(animation->Play(Str("Tuck")));
    EXPECT_TRUE(m_Animation->GetState("Tuck")->IsEnabled());
    scenetest::ClearLog();
    // Play answers true even for an unknown name, so the log is the only sign of failure. Despite
    // the stop-all mode Tuck keeps playing, as the last check shows.
    EXPECT_TRUE(animation->Play(Str("Missing"), QE::kPlayModeStopAll));
    EXPECT_EQ(scenetest::CountLog("The animation state Missing could not be played because it couldn't be found!\n"
                                  "Please attach an animation clip with the name 'Missing' or call this function "
                                  "only for existing animations."),
              1);
    animation->Sample(); // nothing is bound: no change to the states
    EXPECT_TRUE(m_Animation->GetState("Tuck")->IsEnabled());
}

TEST_F(AnimationApiTest, StringToHashIsTheSignedCrc32OfTheUtf8Bytes)
{
    const struct
    {
        const char* text;
        // Zero has two meanings: for null and empty text it is the expected hash, for other text
        // it asks the loop to compute the value with the engine's CRC. The literal is the standard
        // CRC-32 check value for "123456789"; its top bit is set, so as a signed number it is
        // -873187034.
        int32_t expected;
    } cases[] = {{nullptr, 0}, {"", 0}, {"123456789", int32_t(0xCBF43926u)}, {"Base Layer.Run", 0}, {"Sch\xC3\xBCss", 0}};
    for (const auto& c : cases)
    {
        int32_t expected = c.expected;
        if (c.text != nullptr && c.text[0] != '\0' && expected == 0)
            expected = int32_t(CRCDone(CRCFeed(CRCBegin(), c.text, std::strlen(c.text))));
        // The last text has six characters but seven UTF-8 bytes, so hashing characters instead of
        // bytes would fail here.
        EXPECT_EQ(QE::Animator::StringToHash(Str(c.text)), expected) << (c.text != nullptr ? c.text : "null");
    }
}

TEST_F(AnimationApiTest, ACurveFromUnorderedKeysEvaluatesAsFromOrderedOnes)
{
    auto* keys = mrt::ArrayNewOf<QE::Keyframe>(mrt::GetClass<QE::Keyframe>(), 3);
    const float times[] = {1.0f, 0.0f, 2.0f};
    const float values[] = {5.0f, -1.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
        keys->Items()[i] = QE::Keyframe{times[i], values[i], 0.5f, -0.5f};
    QE::AnimationCurve* curve = NewOrRaise<QE::AnimationCurve>();
    icall::AnimationCurve_Init(curve, keys);
    ::AnimationCurve ordered;
    // Visits the same arrays by ascending time, 0, 1, 2, so the reference curve never receives a
    // key out of order.
    for (int i : {1, 0, 2})
    {
        ::Keyframe key(times[i], values[i]);
        // The slopes must match those given to the managed keys, or the curves would differ
        // between keys.
        key.inSlope = 0.5f;
        key.outSlope = -0.5f;
        ordered.AddKey(key);
    }
    ::AnimationCurve& made = *static_cast<::AnimationCurve*>(curve->m_Ptr);
    ASSERT_EQ(made.GetKeyCount(), 3);
    // The samples lie before the first key, on keys, between them and after the last. Equality is
    // exact because both curves should hold identical keys.
    for (float t : {-0.5f, 0.0f, 0.25f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f})
        EXPECT_EQ(made.Evaluate(t), ordered.Evaluate(t)) << t;
    // Must stay last, since the reference taken from the managed curve's pointer is used up to
    // here.
    icall::AnimationCurve_Cleanup(curve);
}
} // namespace
