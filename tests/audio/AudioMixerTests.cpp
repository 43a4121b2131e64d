// Mixers built in code from descriptions made here: their kit groups and
// units, mute, solo and bypass, snapshot transitions, their own units
// (ducker, send, receive, faders and meters), suspend and wake.
#include "AudioTestSupport.h"
#include "audio/AudioEffectWrapper.h"
#include "gfx/device/RenderPlugins.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "platform/fmod/FmodTesting.h"
#include "tests/support/SoundFile.h"
#include "tests/support/TempFolder.h"
#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace audiotest;

namespace
{
// Builds constant descriptions: groups with a volume parameter each, effects
// with their parameters, snapshots of every parameter.
struct MixerDescription
{
    AudioMixerConstant constant;

    int Parameter(float value)
    {
        for (AudioMixerConstant::Snapshot& snapshot : constant.snapshots)
            snapshot.values.push_back(value);
        return constant.parameterCount++;
    }
    int Group(const char* name, int parent)
    {
        AudioMixerConstant::Group group;
        group.parentIndex = parent;
        group.volumeIndex = Parameter(0.0f);
        constant.groups.push_back(group);
        AudioMixerGUID guid;
        guid.words[0] = 0xA0000000u + uint32_t(constant.groups.size());
        guid.words[3] = 7;
        constant.groupGUIDs.push_back(guid);
        constant.groupNames.append(name);
        constant.groupNames.push_back('\0');
        return int(constant.groups.size()) - 1;
    }
    int Effect(int32_t kind, int group, float wetDecibels = std::numeric_limits<float>::quiet_NaN())
    {
        AudioMixerConstant::Effect effect;
        effect.kind = kind;
        effect.groupIndex = group;
        if (!std::isnan(wetDecibels))
            effect.wetLevelIndex = Parameter(wetDecibels);
        if (kind == kMixerEffectDuckVolume || kind == kMixerEffectReceive)
            ++constant.sideChainBufferCount;
        constant.effects.push_back(effect);
        return int(constant.effects.size()) - 1;
    }
    int Expose(int parameter)
    {
        constant.exposedParameters.push_back(parameter);
        return int(constant.exposedParameters.size()) - 1;
    }
    explicit MixerDescription(int snapshots = 1) { constant.snapshots.resize(size_t(snapshots)); }
};

class TestMixer : public AudioMixer
{
public:
    explicit TestMixer(const MixerDescription& description, const char* name = "mixer")
        : m_Description(description.constant)
    {
        SetName(name);
    }
    AudioMixerGroup& Group(int index)
    {
        while (m_Groups.size() <= size_t(index))
            m_Groups.emplace_back();
        m_Groups[size_t(index)].m_Mixer = this;
        m_Groups[size_t(index)].m_GUID = m_Description.groupGUIDs[size_t(index)];
        return m_Groups[size_t(index)];
    }
    AudioMixerConstant m_Description;
    int m_Created = 0;

protected:
    const AudioMixerConstant* CreateConstant() override { return &m_Description; }
    void OnRuntimeCreated() override { ++m_Created; }

private:
    std::deque<AudioMixerGroup> m_Groups = std::deque<AudioMixerGroup>(16);
};

class AudioMixerTest : public AudioTest
{
protected:
    void TearDown() override
    {
        FMOD::Testing::ClearFailures();
        FMOD::Testing::RecordCalls(false);
        AudioTest::TearDown();
    }
    FMOD::ChannelGroup* ParentOf(FMOD::ChannelGroup* group)
    {
        FMOD::ChannelGroup* parent = nullptr;
        group->getParentGroup(&parent);
        return parent;
    }
    static bool Bypassed(FMOD::DSP* dsp)
    {
        bool bypass = false;
        dsp->getBypass(&bypass);
        return bypass;
    }
    double Energy(unsigned frames)
    {
        std::vector<float> mixed;
        EXPECT_EQ(FMOD::Testing::Pump(m_Audio->GetFMODSystem(), frames, &mixed), FMOD::OK);
        double energy = 0.0;
        for (float sample : mixed)
            energy += double(sample) * double(sample);
        return energy;
    }
};

// A native plug-in offering "Gate", an effect that reads a side chain.
int GatePass(AudioEffectState*, float* in, float* out, unsigned length, int, int outChannels)
{
    std::copy(in, in + size_t(length) * size_t(outChannels), out);
    return 0;
}
AudioEffectDefinition MakeGate()
{
    AudioEffectDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.flags = kAudioEffectDefinitionFlagSidechain;
    std::strcpy(definition.name, "Gate");
    definition.process = &GatePass;
    return definition;
}
AudioEffectDefinition g_Gate = MakeGate();
// "Stuck": an effect whose instance cannot be made (its create fails).
int StuckCreate(AudioEffectState*) { return 1; }
AudioEffectDefinition MakeStuck()
{
    AudioEffectDefinition definition = MakeGate();
    definition.flags = 0;
    std::strcpy(definition.name, "Stuck");
    definition.create = &StuckCreate;
    return definition;
}
AudioEffectDefinition g_Stuck = MakeStuck();
int GatePlugin(void** out)
{
    static AudioEffectDefinition* list[2] = {&g_Gate, &g_Stuck};
    *out = list;
    return 2;
}

TEST(AudioMixerArithmetic, LevelsThresholdsAndCurves)
{
    EXPECT_EQ(AudioMixerLevelToGain(-80.0f), 0.0f);
    EXPECT_EQ(AudioMixerLevelToGain(-120.0f), 0.0f);
    EXPECT_EQ(AudioMixerLevelToGain(0.0f), 1.0f);
    EXPECT_NEAR(AudioMixerLevelToGain(-6.0206f), 0.5f, 0.005f);
    EXPECT_NEAR(AudioMixerLevelToGain(20.0f), 10.0f, 0.05f);
    // A damaged level far beyond any float exponent, or not a number, gives
    // infinity or silence rather than an exponent no integer holds.
    EXPECT_TRUE(std::isinf(AudioMixerLevelToGain(2e31f)));
    EXPECT_EQ(AudioMixerLevelToGain(std::nanf("")), AudioMixerFastExp2(-127.0f));
    // The suspend threshold is a power: -20 dB is a hundredth.
    EXPECT_NEAR(AudioMixerThresholdToPower(-20.0f), 0.01f, 0.0002f);
    EXPECT_NEAR(AudioMixerThresholdToPower(-60.0f), 1e-6f, 2e-8f);

    // From 0 to 1 at progress 0, 0.25, 0.5 and 1.
    struct Row
    {
        int32_t curve;
        float values[4];
    };
    const Row rows[] = {
        {kMixerTransitionLinear, {0.0f, 0.25f, 0.5f, 1.0f}},
        {kMixerTransitionSmoothStep, {0.0f, 0.15625f, 0.5f, 1.0f}},
        {kMixerTransitionSquared, {0.0f, 0.0625f, 0.25f, 1.0f}},
        {kMixerTransitionSquareRoot, {0.0f, 0.5f, 0.70710678f, 1.0f}},
        {kMixerTransitionBrickwallStart, {0.0f, 1.0f, 1.0f, 1.0f}},
        {kMixerTransitionBrickwallEnd, {0.0f, 0.0f, 0.0f, 1.0f}},
        {6, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    const float progress[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (const Row& row : rows)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(AudioMixerTransitionValue(row.curve, 0.0f, 1.0f, progress[i]), row.values[i], 1e-6f)
                << "curve " << row.curve << " at " << progress[i];
    EXPECT_EQ(AudioMixerTransitionValue(kMixerTransitionLinear, 4.0f, 2.0f, 0.5f), 3.0f);
}

// The fader ramps linearly over a block to its target, then holds it; the
// meter follows the block's RMS and peak and holds its maximum.
TEST(AudioMixerUnits, FaderRampsAndMeters)
{
    AudioMixerFader fader;
    InitAudioMixerFader(fader, 48000);
    fader.flags = kMixerFaderBitFader | kMixerFaderBitMeter;
    fader.targetGain = 0.5f;
    const std::vector<float> ones(8, 1.0f);
    std::vector<float> out(8, 0.0f);
    ProcessAudioMixerFader(fader, ones.data(), out.data(), 4, 2);
    EXPECT_EQ(out, (std::vector<float>{1.0f, 1.0f, 0.875f, 0.875f, 0.75f, 0.75f, 0.625f, 0.625f}));
    ProcessAudioMixerFader(fader, ones.data(), out.data(), 4, 2);
    EXPECT_EQ(out, std::vector<float>(8, 0.5f));
    // A gain of one passes the block untouched.
    fader.targetGain = 1.0f;
    ProcessAudioMixerFader(fader, ones.data(), out.data(), 4, 2);
    EXPECT_EQ(out, ones);

    // A steady full-scale block: RMS and peak reach 1; after silence the
    // peak falls and the held values stay for their hold time.
    AudioMixerFader meter;
    InitAudioMixerFader(meter, 1000);
    meter.flags = kMixerFaderBitMeter;
    std::vector<float> loud(2 * 4000, 1.0f), quiet(2 * 500, 0.0f), sink(loud.size());
    ProcessAudioMixerFader(meter, loud.data(), sink.data(), 4000, 2);
    EXPECT_NEAR(meter.rms.load(), 1.0f, 1e-3f);
    EXPECT_NEAR(meter.peak.load(), 1.0f, 1e-6f);
    ProcessAudioMixerFader(meter, quiet.data(), sink.data(), 500, 2);
    EXPECT_LT(meter.rms.load(), 0.5f);
    EXPECT_LT(meter.peak.load(), 1.0f);
    EXPECT_NEAR(meter.heldPeakLevel.load(), 1.0f, 1e-6f) << "within the 2 s hold";
    EXPECT_NEAR(meter.heldRMSLevel.load(), 1.0f, 1e-3f);
    // Past the hold the held values decay.
    std::vector<float> longQuiet(2 * 3000, 0.0f), longSink(longQuiet.size());
    ProcessAudioMixerFader(meter, longQuiet.data(), longSink.data(), 3000, 2);
    EXPECT_LT(meter.heldPeakLevel.load(), 0.99f);
}

// The ducker against its formula: below the knee it applies the make-up
// gain, inside the knee the soft curve, above it the ratio; attack and
// release follow their coefficients; the mix picks input or side chain.
TEST(AudioMixerUnits, DuckVolumeFollowsItsCurve)
{
    auto run = [](AudioMixerDuckState& state, float input, float side, int frames) {
        std::vector<float> in(size_t(frames) * 2, input), sc(size_t(frames) * 2, side), out(in.size());
        ProcessAudioMixerDuck(state, in.data(), sc.data(), out.data(), unsigned(frames), 2, 48000);
        return out.back();
    };
    struct Case
    {
        const char* what;
        float side;
        float makeUp;
        float expected;
    };
    // Threshold -10 dB, ratio 2, knee 10 dB: t = 10, k = 0.1, slope -0.25.
    const Case cases[] = {
        {"quiet side chain: make-up only", 0.01f, 0.0f, 1.0f},
        {"quiet, 6 dB make-up", 0.01f, 6.0f, std::pow(10.0f, 0.3f)},
        {"in the knee (level 1)", std::sqrt(0.1f), 0.0f, std::pow(10.0f, 100.0f * 0.025f * -0.25f / 10.0f)},
        {"above the knee (level 10)", 1.0f, 0.0f, std::pow(10.0f, -0.25f)},
    };
    for (const Case& c : cases)
    {
        AudioMixerDuckState state;
        state.values[2] = 0.0f;  // instant attack
        state.values[4] = c.makeUp;
        EXPECT_NEAR(run(state, 0.5f, c.side, 64), 0.5f * c.expected, 1e-4f) << c.what;
    }
    // Metering in decibels.
    AudioMixerDuckState state;
    state.values[2] = 0.0f;
    run(state, 0.5f, 1.0f, 64);
    float envelope = 0.0f, gain = 0.0f;
    GetAudioMixerDuckMetering(state, &envelope, &gain);
    EXPECT_NEAR(envelope, 0.0f, 1e-3f);
    EXPECT_NEAR(gain, -5.0f, 1e-3f);
    // Release: the side chain goes silent and the envelope falls by the
    // release coefficient per sample (0.3 s at 48 kHz, two channels).
    const float before = state.envelope.load();
    run(state, 0.5f, 0.0f, 1);
    const float coefficient = 1.0f - std::pow(0.00999999f, 1.0f / (0.3f * 48000.0f * 2.0f));
    // One frame of two channels: two release steps.
    float expected = before;
    for (int step = 0; step < 2; ++step)
        expected += (1e-11f - expected) * coefficient + 1e-16f;
    EXPECT_NEAR(state.envelope.load(), expected, 1e-6f);
    EXPECT_LT(state.envelope.load(), before);
    // A slow attack rises gradually; mix 0 detects from the input itself.
    AudioMixerDuckState slow;
    run(slow, 0.5f, 1.0f, 16);
    EXPECT_GT(slow.gain.load(), 0.9f);
    AudioMixerDuckState own;
    own.values[2] = 0.0f;
    own.values[6] = 0.0f;
    EXPECT_NEAR(run(own, 1.0f, 0.0f, 8), std::pow(10.0f, -0.25f), 1e-4f);
}

// The start snapshot is clamped; the description's groups become kit groups
// under "MuteGroup" and under their parents; the first update applies every
// parameter and later updates only the changed ones.
TEST_F(AudioMixerTest, RuntimeBuildsGroupsAndClampsTheStartSnapshot)
{
    for (const auto& [start, expected] : std::vector<std::pair<int, int>>{{7, 2}, {-1, 0}, {1, 1}})
    {
        MixerDescription description(3);
        description.Group("Master", -1);
        TestMixer mixer(description);
        mixer.m_StartSnapshot = start;
        ASSERT_TRUE(mixer.EnsureRuntime());
        EXPECT_EQ(mixer.GetRuntime()->currentSnapshot, expected) << start;
        EXPECT_EQ(mixer.m_Created, 1);
        EXPECT_TRUE(mixer.EnsureRuntime());
        EXPECT_EQ(mixer.m_Created, 1);
    }

    MixerDescription description(2);
    const int master = description.Group("Master", -1);
    const int music = description.Group("Music", master);
    const int exposed = description.Expose(description.constant.groups[size_t(music)].volumeIndex);
    description.constant.snapshots[1].values = {0.0f, -6.0206f};
    TestMixer mixer(description);
    ASSERT_TRUE(mixer.EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer.GetRuntime();
    char name[64] = {};
    runtime.groups[music]->getName(name, sizeof(name));
    EXPECT_STREQ(name, "Music");
    EXPECT_EQ(ParentOf(runtime.groups[music]), runtime.groups[master]);
    // A mixer with kit objects is one of the manager's, routed with them:
    // its master hangs under "FX_UseVol" (it was made under "MuteGroup").
    EXPECT_TRUE(mixer.m_MixerNode.IsInList());
    EXPECT_EQ(ParentOf(runtime.groups[master]), m_Audio->GetChannelGroup_FX_UseVolume());
    bool muted = false;
    runtime.muteGroup->getMute(&muted);
    EXPECT_TRUE(muted);
    EXPECT_EQ(mixer.GetGroupChannelGroup(mixer.Group(music).m_GUID), runtime.groups[music]);
    EXPECT_EQ(mixer.GetGroupChannelGroup(AudioMixerGUID()), nullptr);

    // To snapshot 1 over a second, squared, with the music volume linear.
    description.constant.snapshots[1].transition = kMixerTransitionSquared;
    mixer.m_Description.snapshots[1].transition = kMixerTransitionSquared;
    mixer.m_Description.snapshots[1].overrides = {{1, kMixerTransitionLinear}};
    const AudioMixerConstant& live = *runtime.constant;
    EXPECT_EQ(&live, &mixer.m_Description);
    runtime.currentSnapshot = 1;
    runtime.transitionLength = 1.0f;
    runtime.progress = 0.0f;
    mixer.Update(0.5f);
    EXPECT_NEAR(runtime.currentValues[1], -3.0103f, 1e-4f);
    EXPECT_NEAR(runtime.meters[music].targetGain.load(), AudioMixerLevelToGain(-3.0103f), 1e-6f);
    mixer.m_Description.snapshots[1].overrides.clear();
    runtime.progress = 0.0f;
    mixer.Update(0.5f);
    EXPECT_NEAR(runtime.currentValues[1], -6.0206f * 0.25f, 1e-4f);
    // An exposed value wins over the snapshot.
    runtime.exposedOverrides[exposed] = -12.0f;
    mixer.Update(0.0f);
    EXPECT_EQ(runtime.currentValues[1], -12.0f);
    // Nothing changed: nothing is handed to the kit.
    FMOD::Testing::RecordCalls(true);
    mixer.Update(0.0f);
    const std::vector<std::string> calls = FMOD::Testing::TakeCallLog();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ChannelGroup::setMixerGain"), 0);
    runtime.exposedOverrides[exposed] = -6.0f;
    mixer.Update(0.0f);
    const std::vector<std::string> again = FMOD::Testing::TakeCallLog();
    EXPECT_EQ(std::count(again.begin(), again.end(), "ChannelGroup::setMixerGain"), 1);
}

// A transition to a snapshot starts from the present values and follows the
// snapshot's curve; a blend of snapshots moves linearly to the weighted mix
// of their values, and a blend without any weight changes nothing.
TEST_F(AudioMixerTest, TransitionsToSnapshotsAndBlends)
{
    MixerDescription description(3);
    const int master = description.Group("Master", -1);
    const int volume = description.constant.groups[size_t(master)].volumeIndex;
    description.constant.snapshots[1].values = {-20.0f};
    description.constant.snapshots[2].values = {-40.0f};
    TestMixer mixer(description);
    ASSERT_TRUE(mixer.EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer.GetRuntime();
    EXPECT_EQ(runtime.currentValues[volume], 0.0f);

    mixer.TransitionToSnapshot(1, 1.0f);
    mixer.Update(0.5f);
    EXPECT_NEAR(runtime.currentValues[volume], -10.0f, 1e-5f);
    mixer.Update(0.5f);
    EXPECT_NEAR(runtime.currentValues[volume], -20.0f, 1e-5f);
    EXPECT_FALSE(runtime.blend);

    const int snapshots[3] = {1, 2, 9};
    const float weights[3] = {1.0f, 3.0f, 5.0f};  // snapshot 9 does not exist
    mixer.TransitionToSnapshots(snapshots, weights, 3, 2.0f);
    EXPECT_TRUE(runtime.blend);
    mixer.Update(1.0f);
    EXPECT_NEAR(runtime.currentValues[volume], -27.5f, 1e-4f);
    EXPECT_NEAR(runtime.meters[master].targetGain.load(), AudioMixerLevelToGain(-27.5f), 1e-6f);
    mixer.Update(1.0f);
    EXPECT_NEAR(runtime.currentValues[volume], -35.0f, 1e-4f);
    mixer.Update(1.0f);
    EXPECT_NEAR(runtime.currentValues[volume], -35.0f, 1e-4f) << "the blend holds its mix";

    const float none[2] = {-1.0f, 0.0f};
    mixer.TransitionToSnapshots(snapshots, none, 2, 1.0f);
    mixer.Update(0.5f);
    EXPECT_NEAR(runtime.currentValues[volume], -35.0f, 1e-4f);

    // Back to one snapshot at once: the blend is off and the curve rules.
    mixer.TransitionToSnapshot(0, 0.0f);
    EXPECT_FALSE(runtime.blend);
    mixer.Update(0.0f);
    EXPECT_EQ(runtime.currentValues[volume], 0.0f);
}

// Solo on a child mutes every group that is neither it nor below it, and the
// mute flags are not read while a solo is set; a muted group's sources play
// into "MuteGroup".
TEST_F(AudioMixerTest, MuteAndSolo)
{
    MixerDescription description;
    const int master = description.Group("Master", -1);
    const int a = description.Group("A", master);
    const int b = description.Group("B", master);
    const int c = description.Group("C", a);
    struct Case
    {
        const char* what;
        std::vector<int> solo, mute;
        std::vector<int> muted;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"mute A mutes its child", {}, {a}, {a, c}},
        {"solo A", {a}, {}, {master, b}},
        {"solo A ignores mutes", {a}, {c, a}, {master, b}},
        {"solo C", {c}, {}, {master, a, b}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        TestMixer mixer(description);
        for (int g : test.solo)
            mixer.m_Description.groups[size_t(g)].solo = true;
        for (int g : test.mute)
            mixer.m_Description.groups[size_t(g)].mute = true;
        ASSERT_TRUE(mixer.EnsureRuntime());
        std::vector<int> muted;
        for (int g = 0; g < 4; ++g)
        {
            if (mixer.GetRuntime()->muted[g] != 0)
                muted.push_back(g);
            EXPECT_EQ(mixer.GetGroupChannelGroup(mixer.Group(g).m_GUID) == mixer.GetRuntime()->muteGroup,
                      mixer.GetRuntime()->muted[g] != 0);
        }
        EXPECT_EQ(muted, test.muted);
    }

    // A source of a muted group plays into "MuteGroup".
    TestMixer mixer(description);
    mixer.m_Description.groups[size_t(b)].mute = true;
    ASSERT_TRUE(mixer.EnsureRuntime());
    AudioSource* source = MakeSource(MakeClip(1.0f));
    source->Play(0.0);
    source->SetOutputMixerGroup(&mixer.Group(b));
    EXPECT_EQ(ParentOf(source->GetWetGroup()), mixer.GetRuntime()->muteGroup);
    source->SetOutputMixerGroup(&mixer.Group(a));
    EXPECT_EQ(ParentOf(source->GetWetGroup()), mixer.GetRuntime()->groups[a]);
    source->SetOutputMixerGroup(nullptr);
    EXPECT_EQ(ParentOf(source->GetWetGroup()), m_Audio->GetChannelGroup_FX_UseVolume());
}

// Bypass: an effect of kind 0 or above, or a send at wet 0, is bypassed
// while its wet level is 0, its group bypasses effects or its own flag is
// set; other engine units never are. The flag is written only on a change.
TEST_F(AudioMixerTest, EffectBypassFollowsTheRule)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        float wet;
        bool groupBypass, ownBypass, expected;
    };
    const Case cases[] = {
        {"kit unit, wet", 1, 0.0f, false, false, false},
        {"kit unit, wet -80", 1, -80.0f, false, false, true},
        {"kit unit, group bypasses", 1, 0.0f, true, false, true},
        {"kit unit, own flag", 1, 0.0f, false, true, true},
        {"send at wet 0", kMixerEffectSend, -80.0f, false, false, true},
        {"send, wet, own flag", kMixerEffectSend, 0.0f, false, true, false},
        {"receive, group bypasses", kMixerEffectReceive, -80.0f, true, true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        MixerDescription description;
        const int master = description.Group("Master", -1);
        const int receive = description.Effect(kMixerEffectReceive, master);
        const int effect = description.Effect(test.kind, master, test.wet);
        description.constant.effects[size_t(effect)].sendTargetEffectIndex = receive;
        description.constant.effects[size_t(effect)].bypass = test.ownBypass;
        description.constant.groups[0].bypassEffects = test.groupBypass;
        TestMixer mixer(description);
        ASSERT_TRUE(mixer.EnsureRuntime());
        FMOD::DSP* dsp = mixer.GetRuntime()->effects[effect].dsp;
        ASSERT_NE(dsp, nullptr);
        EXPECT_EQ(Bypassed(dsp), test.expected);
        FMOD::Testing::RecordCalls(true);
        mixer.ApplyEffectBypass();
        const std::vector<std::string> calls = FMOD::Testing::TakeCallLog();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "DSP::setBypass"), 0);
        FMOD::Testing::RecordCalls(false);
    }
}

// An effect with a wet level gets a dry path around it: wet on its own
// connection, (1 - wet) on the dry one; an effect that names another for its
// dry level scales that by the named effect's wet gain.
TEST_F(AudioMixerTest, WetAndDryPathsOfAnEffect)
{
    MixerDescription description;
    const int master = description.Group("Master", -1);
    const int first = description.Effect(kMixerEffectKitType1, master, -6.0206f);
    const int second = description.Effect(kMixerEffectKitType1, master, -12.0412f);
    description.constant.effects[size_t(second)].dryLevelEffectIndex = first;
    TestMixer mixer(description);
    ASSERT_TRUE(mixer.EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer.GetRuntime();
    const float wetFirst = AudioMixerLevelToGain(-6.0206f), wetSecond = AudioMixerLevelToGain(-12.0412f);
    float mix = 0.0f;
    ASSERT_NE(runtime.effects[first].wet, nullptr);
    ASSERT_NE(runtime.effects[first].dry, nullptr);
    runtime.effects[first].wet->getMix(&mix);
    EXPECT_FLOAT_EQ(mix, wetFirst);
    runtime.effects[first].dry->getMix(&mix);
    EXPECT_FLOAT_EQ(mix, 1.0f - wetFirst);
    runtime.effects[second].dry->getMix(&mix);
    EXPECT_FLOAT_EQ(mix, (1.0f - wetSecond) * wetFirst);
    EXPECT_EQ(AudioMixerDryFactor(0.25f), 0.25f);
    EXPECT_EQ(AudioMixerDryFactor(2.0f), 1.0f);

    // In the mix: a pass-through unit at any wet level hands on the whole
    // signal (wet + dry = 1) when it names nothing.
    MixerDescription plain;
    plain.Group("Master", -1);
    plain.Effect(kMixerEffectKitType1, 0, -6.0206f);
    TestMixer passing(plain);
    m_Audio->AddMixer(passing);
    passing.UpdateRouting();
    AudioSource* source = MakeSource(MakeClip(2.0f));
    source->SetSpatialBlend(0.0f);
    source->Play(0.0);
    Frame(0.02);
    Energy(4096);
    const double direct = Energy(4096);
    source->SetOutputMixerGroup(&passing.Group(0));
    Energy(4096);
    EXPECT_NEAR(Energy(4096) / direct, 1.0, 0.02);
    source->Stop(true);
    m_Audio->RemoveMixer(passing);
}

// What cannot be made: a send without a target (quietly), a missing
// plug-in, a kit type the kit lacks, kind 0; kit failures go to the console.
TEST_F(AudioMixerTest, EffectsThatCannotBeMade)
{
    MixerDescription description;
    const int master = description.Group("Master", -1);
    const int send = description.Effect(kMixerEffectSend, master);
    const int plugin = description.Effect(kMixerEffectFirstPlugin, master);
    description.constant.pluginNames = {"Shimmer"};
    const int unknown = description.Effect(57, master);
    const int none = description.Effect(0, master);
    const int kitMixer = description.Effect(kMixerEffectKitType1, master);
    TestMixer mixer(description);
    scenetest::ClearLog();
    TakeConsole();
    ASSERT_TRUE(mixer.EnsureRuntime());
    std::vector<std::string> messages;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        messages.push_back(entry.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "Audio effect Shimmer could not be found. Check that the project contains the correct native audio "
                  "plugin libraries and that the importer settings are set up correctly.",
                  "Could not initialise internal audio effect",
                  "AudioMixer: Instantiation of DSP effect of type 57 failed. The target platform does not seem to "
                  "support it.\n",
                  "AudioMixer: Instantiation of DSP effect of type 0 failed. The target platform does not seem to "
                  "support it.\n"}));
    AudioMixerRuntime& runtime = *mixer.GetRuntime();
    for (int e : {send, plugin, unknown, none})
        EXPECT_EQ(runtime.effects[e].dsp, nullptr) << e;
    EXPECT_NE(runtime.effects[kitMixer].dsp, nullptr);
    auto kitLines = [] {
        std::vector<std::string> lines;
        for (const std::string& line : TakeConsole())
            if (line.rfind("FMOD error in ", 0) == 0)
                lines.push_back(line);
        return lines;
    };
    EXPECT_TRUE(kitLines().empty());

    // A failing kit call is printed to the console, the step goes on.
    mixer.ReleaseRuntime();
    FMOD::Testing::FailCall("ChannelGroup::setMute", FMOD::ERR_INVALID_HANDLE);
    ASSERT_TRUE(mixer.EnsureRuntime());
    FMOD::Testing::ClearFailures();
    const std::vector<std::string> console = kitLines();
    ASSERT_EQ(console.size(), 1u);
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        EXPECT_EQ(entry.message.find("FMOD error"), std::string::npos) << "not a log entry";
    EXPECT_EQ(console[0].rfind("FMOD error in Runtime/Audio/mixer/audiomixerruntime line ", 0), 0u) << console[0];
    EXPECT_NE(console[0].find(": code=An invalid object handle was used. (36)\n"), std::string::npos)
        << console[0];
}

// A plug-in effect is made from the registered plug-in of its name, takes a
// side-chain buffer when its definition reads one, and its instance record
// carries the group's mute in bit 2 of its flags.
TEST_F(AudioMixerTest, PluginEffectsTakeSideChainsAndTheMute)
{
    RenderPluginEntry entry;
    entry.effectDefinitionsCallback = &GatePlugin;
    RenderPlugins::Register(entry);
    MixerDescription description;
    const int master = description.Group("Master", -1);
    const int group = description.Group("Gated", master);
    description.constant.pluginNames = {"Gate"};
    const int gate = description.Effect(kMixerEffectFirstPlugin, group);
    ++description.constant.sideChainBufferCount;
    for (bool mute : {false, true})
    {
        SCOPED_TRACE(mute);
        TestMixer mixer(description);
        mixer.m_Description.groups[size_t(group)].mute = mute;
        scenetest::ClearLog();
        ASSERT_TRUE(mixer.EnsureRuntime());
        EXPECT_TRUE(scenetest::TakeLog().empty());
        FMOD::DSP* dsp = mixer.GetRuntime()->effects[gate].dsp;
        ASSERT_NE(dsp, nullptr);
        void* userData = nullptr;
        ASSERT_EQ(dsp->getUserData(&userData), FMOD::OK);
        const AudioEffectInstance* instance = static_cast<AudioEffectInstance*>(userData);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->state.sidechainBuffer, mixer.GetRuntime()->sideChainPool);
        EXPECT_EQ((instance->state.flags & 4u) != 0, mute);
    }

    // A plug-in that is found but whose instance cannot be made names the
    // plug-in and reports the instantiation of a plug-in type (0).
    MixerDescription stuckDescription;
    const int stuckMaster = stuckDescription.Group("Master", -1);
    stuckDescription.constant.pluginNames = {"Gate", "Stuck"};
    const int stuck = stuckDescription.Effect(kMixerEffectFirstPlugin + 1, stuckMaster);
    TestMixer stuckMixer(stuckDescription);
    scenetest::ClearLog();
    ASSERT_TRUE(stuckMixer.EnsureRuntime());
    std::vector<std::string> messages;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        messages.push_back(entry.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "Audio effect Stuck could not be found. Check that the project contains the correct native audio "
                  "plugin libraries and that the importer settings are set up correctly.",
                  "AudioMixer: Instantiation of DSP effect of type 0 failed. The target platform does not seem to "
                  "support it.\n"}));
    EXPECT_EQ(stuckMixer.GetRuntime()->effects[stuck].dsp, nullptr);
    stuckMixer.Update(0.0f);  // left out of every later step
    ClearAudioEffectWrappers();
    RenderPlugins::Clear();
}

// A mixer's master goes under its output group in another mixer, or, when
// that mixer has no such group, under "FX_UseVol" with a message.
TEST_F(AudioMixerTest, RoutingIntoAnotherMixer)
{
    MixerDescription description;
    const int master = description.Group("Master", -1);
    const int child = description.Group("Child", master);
    TestMixer outer(description, "outer"), inner(description, "inner");
    inner.m_OutputGroup = &outer.Group(child);
    inner.UpdateRouting();
    EXPECT_EQ(ParentOf(inner.GetRuntime()->groups[0]), outer.GetRuntime()->groups[child]);

    AudioMixerGroup stranger;
    stranger.m_Mixer = &outer;
    stranger.m_GUID.words[1] = 99;
    inner.m_OutputGroup = &stranger;
    scenetest::ClearLog();
    inner.UpdateRouting();
    EXPECT_EQ(scenetest::CountLog("Invalid AudioMixerGroup output for mixer: inner, routing directly to device output."),
              1);
    EXPECT_EQ(ParentOf(inner.GetRuntime()->groups[0]), m_Audio->GetChannelGroup_FX_UseVolume());
}

// With the suspend switch, a silent mixer switches off once its countdown has
// run out; a source starting in one of its groups wakes it and the mixer it
// outputs into.
TEST_F(AudioMixerTest, SuspendAndWake)
{
    MixerDescription description;
    const int master = description.Group("Master", -1);
    const int child = description.Group("Child", master);
    TestMixer outer(description, "outer"), inner(description, "inner");
    for (TestMixer* mixer : {&outer, &inner})
    {
        mixer->m_EnableSuspend = true;
        mixer->m_SuspendThreshold = -60.0f;
        m_Audio->AddMixer(*mixer);
    }
    inner.m_OutputGroup = &outer.Group(child);
    inner.UpdateRouting();
    outer.UpdateRouting();
    // Built silent: off at once.
    EXPECT_TRUE(IsAudioMixerSuspended(*outer.GetRuntime()));
    EXPECT_TRUE(IsAudioMixerSuspended(*inner.GetRuntime()));

    AudioSource* source = MakeSource(MakeClip(0.5f));
    source->SetSpatialBlend(0.0f);
    source->SetOutputMixerGroup(&inner.Group(child));
    source->Play(0.0);
    EXPECT_FALSE(IsAudioMixerSuspended(*inner.GetRuntime()));
    EXPECT_FALSE(IsAudioMixerSuspended(*outer.GetRuntime()));
    const int rate = m_Audio->GetSampleRate();
    Frame(0.1);  // playing: the countdown is one second again
    EXPECT_EQ(inner.GetRuntime()->meters[0].countdown.load(), rate);
    EXPECT_GT(Energy(unsigned(rate / 10)), 0.0);
    source->Stop(true);
    Frame(0.1);
    EXPECT_GT(inner.GetRuntime()->meters[0].countdown.load(), 0);
    Energy(unsigned(rate / 2));
    Frame(0.1);
    EXPECT_FALSE(IsAudioMixerSuspended(*inner.GetRuntime())) << "the countdown runs";
    Energy(unsigned(rate / 2) + 1024);
    Frame(0.1);
    EXPECT_TRUE(IsAudioMixerSuspended(*inner.GetRuntime()));
    for (TestMixer* mixer : {&outer, &inner})
        m_Audio->RemoveMixer(*mixer);
}

// The kit writes what it mixes into a WAV file: the levels of a mix are read
// back from that file, by the spans of frames that each block filled.
class AudioMixerWavTest : public AudioMixerTest
{
protected:
    struct Span
    {
        uint64_t first = 0, end = 0;
    };
    void SetUp() override
    {
        m_Path = m_Folder / "mixer-levels.wav";
        ASSERT_EQ(FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, m_Path.c_str()), FMOD::OK);
        AudioMixerTest::SetUp();
        FMOD::OUTPUTTYPE output = FMOD::OUTPUTTYPE_NOSOUND;
        ASSERT_NE(m_Audio->GetFMODSystem(), nullptr);
        m_Audio->GetFMODSystem()->getOutput(&output);
        ASSERT_EQ(output, FMOD::OUTPUTTYPE_WAVWRITER);
    }
    void TearDown() override
    {
        AudioMixerTest::TearDown();
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
        std::remove(m_Path.c_str());
    }
    // Mixes a block; the frames of the file it filled.
    Span Block(unsigned frames)
    {
        FMOD::System* system = m_Audio->GetFMODSystem();
        Span span;
        span.first = FMOD::Testing::GetDSPClock(system);
        EXPECT_EQ(FMOD::Testing::Pump(system, frames, nullptr), FMOD::OK);
        span.end = FMOD::Testing::GetDSPClock(system);
        return span;
    }
    // Closes the kit (which finishes the file) and reads its samples.
    std::vector<float> ReadFile(int* channels)
    {
        m_Audio->CloseFMOD();
        SoundFile file = ReadSoundFile(m_Path);
        EXPECT_TRUE(file.opened) << file.error;
        *channels = file.channels;
        return std::move(file.samples);
    }
    static double Energy(const std::vector<float>& samples, int channels, Span span)
    {
        double energy = 0.0;
        for (uint64_t i = span.first * uint64_t(channels); i < span.end * uint64_t(channels) && i < samples.size(); ++i)
            energy += double(samples[i]) * double(samples[i]);
        return energy;
    }
    TempFolder m_Folder;
    std::string m_Path;
};

// Two groups, a send into a receive on the master, and a ducker on the music
// fed by a send of the voice: the receive adds the voice's send (in phase,
// 2.25 times the energy), and the voice ducks the music.
TEST_F(AudioMixerWavTest, SendsReceivesAndTheDuckerInTheMix)
{
    MixerDescription description;
    const int master = description.Group("Master", -1);
    const int music = description.Group("Music", master);
    const int voice = description.Group("Voice", master);
    const int duck = description.Effect(kMixerEffectDuckVolume, music);
    // The quiet test tones (-26 dB) against a threshold of -40 dB.
    description.constant.effects[size_t(duck)].parameterIndices = {description.Parameter(-40.0f)};
    const int receive = description.Effect(kMixerEffectReceive, master);
    const int toDuck = description.Effect(kMixerEffectSend, voice, 0.0f);
    const int toReceive = description.Effect(kMixerEffectSend, voice, -6.0206f);
    description.constant.effects[size_t(toDuck)].sendTargetEffectIndex = duck;
    description.constant.effects[size_t(toReceive)].sendTargetEffectIndex = receive;
    const int receiveLevel = description.Expose(description.constant.effects[size_t(toReceive)].wetLevelIndex);
    const int duckLevel = description.Expose(description.constant.effects[size_t(toDuck)].wetLevelIndex);
    const int voiceVolume = description.Expose(description.constant.groups[size_t(voice)].volumeIndex);
    TestMixer mixer(description);
    m_Audio->AddMixer(mixer);
    mixer.UpdateRouting();
    AudioMixerRuntime& runtime = *mixer.GetRuntime();
    for (int e : {duck, receive, toDuck, toReceive})
        ASSERT_NE(runtime.effects[e].dsp, nullptr) << e;
    const unsigned block = 4096;

    AudioSource* voiceSource = MakeSource(MakeClip(20.0f));
    voiceSource->SetSpatialBlend(0.0f);
    voiceSource->SetOutputMixerGroup(&mixer.Group(voice));
    voiceSource->SetLoop(true);
    voiceSource->Play(0.0);
    Frame(0.02);
    Block(block);
    const Span withReceive = Block(block);
    runtime.exposedOverrides[receiveLevel] = -80.0f;
    Frame(0.02);
    Block(block);
    const Span alone = Block(block);
    EXPECT_TRUE(Bypassed(runtime.effects[toReceive].dsp)) << "a send at wet 0";

    // The voice silent in the mix (its fader at -80) still ducks the music
    // through its send; without the send the music is untouched.
    runtime.exposedOverrides[voiceVolume] = -80.0f;
    AudioSource* musicSource = MakeSource(MakeClip(20.0f));
    musicSource->SetSpatialBlend(0.0f);
    musicSource->SetOutputMixerGroup(&mixer.Group(music));
    musicSource->SetLoop(true);
    musicSource->Play(0.0);
    Frame(0.02);
    for (int i = 0; i < 20; ++i)
        Block(block);
    const Span ducked = Block(block);
    runtime.exposedOverrides[duckLevel] = -80.0f;
    Frame(0.02);
    for (int i = 0; i < 40; ++i)
        Block(block);
    const Span undisturbed = Block(block);
    voiceSource->Stop(true);
    musicSource->Stop(true);
    m_Audio->RemoveMixer(mixer);
    mixer.ReleaseRuntime();

    int channels = 0;
    const std::vector<float> file = ReadFile(&channels);
    ASSERT_EQ(channels, 2);
    ASSERT_GE(file.size(), undisturbed.end * 2);
    // The receive adds the voice at half its amplitude: 1.5 squared.
    ASSERT_GT(Energy(file, channels, alone), 0.0);
    EXPECT_NEAR(Energy(file, channels, withReceive) / Energy(file, channels, alone), 2.25, 0.02);
    const double ratio = Energy(file, channels, ducked) / Energy(file, channels, undisturbed);
    ASSERT_GT(Energy(file, channels, undisturbed), 0.0);
    EXPECT_LT(ratio, 0.8);
    EXPECT_GT(ratio, 0.05);
}
} // namespace
