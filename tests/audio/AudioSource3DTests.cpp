#include "AudioTestSupport.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/IPhysics.h"
#include "physics/Rigidbody.h"
#include "platform/fmod/FmodTesting.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace audiotest;

namespace
{
// A physics module whose every body moves at one given velocity.
class FixedVelocityPhysics : public IPhysics
{
public:
    Vector3f velocity = Vector3f(0, 0, 0);
    Vector3f GetVelocity(Rigidbody&) override { return velocity; }
    Vector3f GetGravity() override { return Vector3f(0, -9.81f, 0); }
    void* CreateCollisionMesh(Mesh&, bool, const Matrix4x4f&, int) override { return nullptr; }
    void UpdateCloth(Cloth&, void*, void*, size_t, bool) override {}
    void ReleaseKitObject(void*) override {}
    void* CreateMeshFromMemory(bool, const void*, uint32_t) override { return nullptr; }
};

class AudioSource3DTest : public AudioTest
{
protected:
    void TearDown() override
    {
        SetIPhysics(nullptr);
        FMOD::Testing::RecordCalls(false);
        AudioTest::TearDown();
    }
    template<class T>
    static Transform& TransformOf(T* component)
    {
        return *component->GetGameObject().GetTransformPtr();
    }
    // The energy of what the kit mixes next (the frames' own clock stands).
    double MixedEnergy(unsigned frames)
    {
        std::vector<float> mixed;
        EXPECT_EQ(FMOD::Testing::Pump(m_Audio->GetFMODSystem(), frames, &mixed), FMOD::OK);
        double energy = 0.0;
        for (float sample : mixed)
            energy += double(sample) * double(sample);
        return energy;
    }
};

TEST_F(AudioSource3DTest, RolloffAttenuationByMode)
{
    AudioSource* source = Make<AudioSource>("AudioSource");
    struct Case
    {
        int mode;
        float minimum, maximum, scale, distance, expected;
    };
    const std::vector<Case> cases = {
        // Logarithmic: 1 inside the minimum, then min / d; the scale stretches
        // only the distance beyond the minimum.
        {0, 1, 500, 1, 0.0f, 1.0f},
        {0, 1, 500, 1, 1.0f, 1.0f},
        {0, 1, 500, 1, 2.0f, 0.5f},
        {0, 1, 500, 1, 10.0f, 0.1f},
        {0, 1, 500, 2, 2.0f, 1.0f / 3.0f},
        {0, 2, 500, 3, 1.0f, 1.0f},
        // Linear, and linear without a range.
        {1, 0, 10, 1, 5.0f, 0.5f},
        {1, 0, 10, 1, 20.0f, 0.0f},
        {1, 5, 5, 1, 7.0f, 1.0f},
        // Custom: the default curve (0, 1) - (1, 0) over d / max; no maximum
        // gives 1.
        {2, 0, 10, 1, 5.0f, 0.5f},
        {2, 0, 0, 1, 3.0f, 1.0f},
        // Unknown modes do not attenuate.
        {7, 1, 10, 1, 5.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " at " + std::to_string(c.distance));
        source->SetMinDistance(0.0f);
        source->SetMaxDistance(c.maximum);
        source->SetMinDistance(c.minimum);
        source->SetRolloffMode(c.mode);
        m_Audio->m_RolloffScale = c.scale;
        EXPECT_NEAR(source->GetRolloffAttenuation(c.distance), c.expected, 1e-6f);
    }
}

// The kit asks the owner of a channel; a channel of no source is not attenuated.
TEST_F(AudioSource3DTest, RolloffCallbackAsksTheOwningSource)
{
    EXPECT_EQ(AudioSourceRolloffCallback(nullptr, 10.0f), 1.0f);
    AudioSource* source = MakeSource(MakeClip(2.0f));
    source->Play(0.0);
    FMOD::Channel* channel = source->GetMainChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_FLOAT_EQ(AudioSourceRolloffCallback(channel, 4.0f), 0.25f);
    source->SetRolloffMode(1);
    EXPECT_FLOAT_EQ(AudioSourceRolloffCallback(channel, 250.5f), source->GetRolloffAttenuation(250.5f));
    void* userData = nullptr;
    channel->getUserData(&userData);
    channel->setUserData(nullptr);
    EXPECT_EQ(AudioSourceRolloffCallback(channel, 250.5f), 1.0f);
    channel->setUserData(userData);
}

// The level in the mix follows the source's rolloff: a logarithmic source at
// distance 2 has half the amplitude, a quarter of the energy, of one at 1.
TEST_F(AudioSource3DTest, MixedLevelFollowsTheRolloff)
{
    Make<AudioListener>("AudioListener", "ears");
    AudioSource* source = MakeSource(MakeClip(4.0f));
    source->SetLoop(true);
    source->SetSpatialBlend(1.0f);
    TransformOf(source).SetPosition(Vector3f(0, 0, 1));
    source->Play(0.0);
    Frame(0.1);
    const double near = MixedEnergy(4410);
    TransformOf(source).SetPosition(Vector3f(0, 0, 2));
    Frame(0.1);
    const double far = MixedEnergy(4410);
    ASSERT_GT(near, 0.0);
    EXPECT_NEAR(far / near, 0.25, 0.02);
    source->SetRolloffMode(1);
    source->SetMaxDistance(4.0f);
    Frame(0.1);
    const double linear = MixedEnergy(4410);
    EXPECT_NEAR(linear / near, std::pow(source->GetRolloffAttenuation(2.0f), 2.0), 0.02);
}

TEST_F(AudioSource3DTest, DistanceCurvesWithAListener)
{
    AudioSource* source = MakeSource(MakeClip(4.0f));
    source->SetMaxDistance(10.0f);
    AnimationCurve& blend = source->GetPanLevelCurve();
    blend.RemoveKeys(0, blend.GetKeyCount());
    Keyframe first(0.0f, 0.0f), last(1.0f, 1.0f);
    first.outSlope = last.inSlope = 1.0f;
    blend.AddKey(first);
    blend.AddKey(last);
    blend.InvalidateCache();
    source->Play(0.0);
    FMOD::Channel* channel = source->GetMainChannel();
    ASSERT_NE(channel, nullptr);

    // No listener: position and velocity only.
    FMOD::Testing::RecordCalls(true);
    TransformOf(source).SetPosition(Vector3f(5, 0, 0));
    Frame(0.25);
    std::vector<std::string> calls = FMOD::Testing::TakeCallLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Channel::set3DAttributes"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "Channel::set3DPanLevel"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "Channel::setReverbProperties"), calls.end());
    FMOD::VECTOR position, velocity;
    channel->get3DAttributes(&position, &velocity);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    EXPECT_FLOAT_EQ(velocity.x, 20.0f);
    FMOD::Testing::RecordCalls(false);

    // Half the maximum distance reads the curve at 0.5; beyond it the last key.
    Make<AudioListener>("AudioListener", "ears");
    Frame(0.5);
    float level = -1.0f;
    channel->get3DPanLevel(&level);
    EXPECT_NEAR(level, 0.5f, 1e-5f);
    TransformOf(source).SetPosition(Vector3f(25, 0, 0));
    Frame(0.5);
    channel->get3DPanLevel(&level);
    EXPECT_FLOAT_EQ(level, 1.0f);

    // The reverb-zone send sets the room level; bypassing the zones silences it.
    struct Send
    {
        float send;
        int room;
    };
    for (const Send& s : {Send{1.1f, 1000}, Send{0.5f, -602}, Send{0.0f, -10000}})
    {
        source->GetReverbZoneMixCurve().GetKey(0).value = s.send;
        source->GetReverbZoneMixCurve().InvalidateCache();
        Frame(0.1);
        FMOD::REVERB_CHANNELPROPERTIES reverb;
        channel->getReverbProperties(&reverb);
        EXPECT_EQ(reverb.Room, s.room) << s.send;
    }
    source->GetReverbZoneMixCurve().GetKey(0).value = 1.0f;
    source->SetBypassReverbZones(true);
    Frame(0.1);
    FMOD::REVERB_CHANNELPROPERTIES reverb;
    channel->getReverbProperties(&reverb);
    EXPECT_EQ(reverb.Room, -10000);
}

// A rigid body on the parent only moves the update into the fixed step; the
// velocity still comes from the position change. One on the source itself
// gives the physics module's velocity for that body.
TEST_F(AudioSource3DTest, RigidBodiesGiveTheUpdateStepAndTheVelocity)
{
    FixedVelocityPhysics physics;
    physics.velocity = Vector3f(0, 7, 0);
    SetIPhysics(&physics);

    Quarn::GameObject& parent = CreateGameObjectWithComponents("body", "Transform", "Rigidbody", nullptr);
    AudioSource* riding = MakeSource(MakeClip(4.0f));
    TransformOf(riding).SetParent(parent.GetTransformPtr());
    riding->Play(0.0);
    Frame(0.5);
    riding->Update();
    TransformOf(riding).SetPosition(Vector3f(1, 0, 0));
    FMOD::Testing::RecordCalls(true);
    riding->Update();
    EXPECT_TRUE(FMOD::Testing::TakeCallLog().empty());
    riding->FixedUpdate();
    FMOD::VECTOR position, velocity;
    riding->GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_EQ(velocity.y, 0.0f);
    EXPECT_GT(velocity.x, 0.0f);

    Quarn::GameObject& own = CreateGameObjectWithComponents("carried", "Transform", "Rigidbody", "AudioSource", nullptr);
    AudioSource* carried = static_cast<AudioSource*>(own.QueryComponentByClass(ClassID::AudioSource));
    carried->SetClip(PPtr<AudioClip>(MakeClip(4.0f)));
    carried->Play(0.0);
    own.GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
    carried->FixedUpdate();
    carried->GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_FLOAT_EQ(velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(velocity.y, 7.0f);
    // Without a physics module the position change gives it.
    SetIPhysics(nullptr);
    own.GetTransformPtr()->SetPosition(Vector3f(4, 0, 0));
    carried->FixedUpdate();
    carried->GetMainChannel()->get3DAttributes(&position, &velocity);
    EXPECT_GT(velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(velocity.y, 0.0f);
}

// The cone of every channel points along the object's forward axis.
TEST_F(AudioSource3DTest, TheConeFollowsTheForwardAxis)
{
    AudioSource* source = MakeSource(MakeClip(4.0f));
    source->Play(0.0);
    Frame(0.1);
    FMOD::VECTOR cone;
    ASSERT_EQ(source->GetMainChannel()->get3DConeOrientation(&cone), FMOD::OK);
    EXPECT_NEAR(cone.z, 1.0f, 1e-6f);
    TransformOf(source).SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f)); // 90 degrees about y
    source->Update();
    ASSERT_EQ(source->GetMainChannel()->get3DConeOrientation(&cone), FMOD::OK);
    EXPECT_NEAR(cone.x, 1.0f, 1e-5f);
    EXPECT_NEAR(cone.y, 0.0f, 1e-5f);
    EXPECT_NEAR(cone.z, 0.0f, 1e-5f);
}

// A first-version source's curve gives the old volume rolloff, with its
// volume and bounds, at the distances it was built on and between them.
TEST_F(AudioSource3DTest, LegacyRolloffCurveReproducesTheOldRolloff)
{
    AudioSource* source = Make<AudioSource>("AudioSource");
    source->SetMaxDistance(20.0f);
    source->SetVolume(0.8f);
    const float factor = 0.5f, low = 0.05f, high = 0.7f;
    source->BuildLegacyRolloffCurve(factor, low, high);
    source->SetRolloffMode(2);
    auto old = [&](float d) {
        const float denominator = (d - 1.0f) * factor + 1.0f;
        return std::clamp(0.8f * (denominator > 0.0f ? 1.0f / denominator : 1.0f), low, high);
    };
    for (float d : {0.0f, 0.1f, 0.8f, 1.6f, 3.2f, 6.4f, 12.8f, 20.0f})
        EXPECT_NEAR(source->GetRolloffAttenuation(d), old(d), 1e-4f) << d;
    for (float d : {1.2f, 5.0f, 9.0f, 16.0f})
        EXPECT_NEAR(source->GetRolloffAttenuation(d), old(d), 0.03f) << d;
}
} // namespace
