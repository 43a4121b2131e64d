// Effects of native plugins as kit units: the registry over the plugins, the
// state every callback receives, the side-chain buffer and the results.
#include "AudioTestSupport.h"
#include "audio/AudioEffectWrapper.h"
#include "gfx/device/RenderPlugins.h"
#include "platform/fmod/FmodTesting.h"
#include <cstring>
#include <string>
#include <vector>

using namespace audiotest;

namespace
{
// What the test effects saw.
struct EffectLog
{
    // Holds copies of the state records, one per create call, in creation order, so a test can
    // still read them once the units are gone.
    std::vector<AudioEffectState> created;
    int released = 0;
    std::vector<float> sidechainSeen;
    std::vector<std::pair<int, float>> parameters;
    // What EffectProcess and EffectReset return: 0 means success, and a test sets another value to
    // make the unit's callbacks fail.
    int processResult = 0;
    int resetResult = 0;
};
// Global because the definitions hold plain function pointers, which cannot carry a fixture. SetUp
// replaces it, so counts start at zero in each test.
EffectLog g_Effects;

int EffectCreate(AudioEffectState* state)
{
    g_Effects.created.push_back(*state);
    return 0;
}
int EffectRelease(AudioEffectState*)
{
    ++g_Effects.released;
    return 0;
}
int EffectReset(AudioEffectState*) { return g_Effects.resetResult; }
int EffectProcess(AudioEffectState* state, float*, float*, unsigned, int, int)
{
    // Logs one entry per processed block, taken from the first sample only. The -1 marks a missing
    // buffer, which keeps it apart from a cleared one that reads 0.
    g_Effects.sidechainSeen.push_back(state->sidechainBuffer != nullptr ? state->sidechainBuffer[0] : -1.0f);
    return g_Effects.processResult;
}
int EffectSetFloat(AudioEffectState*, int index, float value)
{
    g_Effects.parameters.emplace_back(index, value);
    return 0;
}

AudioEffectParameterDefinition g_Parameters[2] = {
    {"Wet", "%", "How much of the echo", 0.0f, 100.0f, 50.0f, {}},
    {"Delay", "ms", "Echo delay", 10.0f, 1000.0f, 200.0f, {}},
};

AudioEffectDefinition MakeDefinition(const char* name, uint32_t flags, uint32_t parameterCount)
{
    AudioEffectDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.parameterCount = parameterCount;
    definition.flags = flags;
    // Copies at most one byte less than the array holds, so the last zero from the memset ends
    // even a name that is too long.
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.create = &EffectCreate;
    definition.release = &EffectRelease;
    definition.reset = &EffectReset;
    definition.process = &EffectProcess;
    definition.parameterDefinitions = g_Parameters;
    definition.setFloatParameter = &EffectSetFloat;
    return definition;
}

// Two plugins: the first offers "Echo" (two parameters) and, while asked
// to, "Chorus"; the second offers its own "Echo" (no parameters).
AudioEffectDefinition g_FirstEcho = MakeDefinition("Echo", 0, 2);
AudioEffectDefinition g_Chorus = MakeDefinition("Chorus", 0, 0);
AudioEffectDefinition g_SecondEcho = MakeDefinition("Echo", 0, 0);
bool g_OfferChorus = true;

int FirstPlugin(void** out)
{
    // Static because the caller gets a pointer to this array through out and reads it after the
    // function has returned.
    static AudioEffectDefinition* list[2];
    list[0] = &g_FirstEcho;
    list[1] = &g_Chorus;
    *out = list;
    // The returned count decides what is on offer: list[1] is filled either way, but with a count
    // of 1 it lies past the end and Chorus is withdrawn.
    return g_OfferChorus ? 2 : 1;
}
int SecondPlugin(void** out)
{
    static AudioEffectDefinition* list[1] = {&g_SecondEcho};
    *out = list;
    return 1;
}

class AudioEffectWrapperTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        g_Effects = EffectLog();
        g_OfferChorus = true;
    }
    void TearDown() override
    {
        // Wrappers go first, while the plugins and m_Audio are still in place. Nothing may stay
        // registered, since the registry test expects to start with no wrappers at all.
        ClearAudioEffectWrappers();
        RenderPlugins::Clear();
        AudioTest::TearDown();
    }
    std::vector<std::string> Names()
    {
        int count = 0;
        // Asking for the wrappers also rescans the plugins, so calling Names() is what applies a
        // change of g_OfferChorus. A wrapper pointer kept from before may be dead afterwards.
        AudioEffectWrapper** wrappers = GetAudioEffectWrappers(&count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(wrappers[i]->GetDefinition().name);
        return names;
    }
    unsigned Block()
    {
        unsigned block = 0;
        m_Audio->GetFMODSystem()->getDSPBufferSize(&block, nullptr);
        return block;
    }
};

// One registry entry per effect name, made from the first plugin that offers
// it; an effect no plugin offers any more loses its wrapper and its units.
TEST_F(AudioEffectWrapperTest, TheRegistryFollowsThePlugins)
{
    // Starts at -1 so that the check for 0 proves the call wrote the count even though it returned
    // null.
    int count = -1;
    EXPECT_EQ(GetAudioEffectWrappers(&count), nullptr);
    EXPECT_EQ(count, 0);

    RenderPluginEntry first, second, renderOnly;
    first.effectDefinitionsCallback = &FirstPlugin;
    second.effectDefinitionsCallback = &SecondPlugin;
    RenderPlugins::Register(first);
    // An entry without an effect callback stands between the two plugins, to show that the scan
    // passes over it and still reaches the next one.
    RenderPlugins::Register(renderOnly);
    RenderPlugins::Register(second);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Echo", "Chorus"}));
    AudioEffectWrapper* echo = GetAudioEffectWrappers(&count)[0];
    // The two Echo definitions differ in their parameter count, 2 against 0, so this number tells
    // which plugin the wrapper was made from.
    EXPECT_EQ(echo->GetDefinition().parameterCount, 2u) << "made from the first plugin";
    EXPECT_EQ(echo->GetDescription().numparameters, 2);
    EXPECT_STREQ(echo->GetDescription().paramdesc[1].name, "Delay");
    EXPECT_STREQ(echo->GetDescription().paramdesc[1].label, "ms");
    EXPECT_STREQ(echo->GetDescription().paramdesc[1].description, "Echo delay");
    EXPECT_EQ(echo->GetDescription().paramdesc[1].defaultval, 200.0f);
    EXPECT_NE(echo->GetDefinition().parameterDefinitions, g_Parameters) << "the adapter keeps its own copy";
    EXPECT_EQ(Names(), (std::vector<std::string>{"Echo", "Chorus"})) << "a rescan keeps them";
    EXPECT_EQ(GetAudioEffectWrappers(&count)[0], echo);

    AudioEffectWrapper* chorus = GetAudioEffectWrappers(&count)[1];
    FMOD::DSP* a = chorus->CreateInstance(m_Audio->GetFMODSystem(), nullptr, nullptr);
    FMOD::DSP* b = chorus->CreateInstance(m_Audio->GetFMODSystem(), nullptr, nullptr);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(chorus->GetInstanceCount(), 2);
    // Only the first unit joins the mix; the second stays unconnected. Both must be released when
    // the wrapper goes, which is why two are expected below.
    m_Audio->GetChannelGroup_FX_UseVolume()->addDSP(a, nullptr);
    g_OfferChorus = false;
    EXPECT_EQ(Names(), (std::vector<std::string>{"Echo"}));
    EXPECT_EQ(g_Effects.released, 2) << "the running units are released with the wrapper";
    FMOD::DSP* head = nullptr;
    m_Audio->GetChannelGroup_FX_UseVolume()->getDSPHead(&head);
    // The wrapper and its units are gone by now, so the old pointer is only compared as an address
    // and must not be used for a call.
    EXPECT_NE(head, a);

    // The units of a wrapper that stays keep running; releasing one by hand
    // takes it off the wrapper's list.
    FMOD::DSP* unit = echo->CreateInstance(m_Audio->GetFMODSystem(), nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->setParameter(1, 300.0f), FMOD::OK);
    // Comparing the whole list also shows that creating the unit sent no default values to the
    // effect: the 300 for parameter 1 is the sole entry.
    EXPECT_EQ(g_Effects.parameters, (std::vector<std::pair<int, float>>{{1, 300.0f}}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Echo"}));
    EXPECT_EQ(echo->GetInstanceCount(), 1);
    unit->release();
    EXPECT_EQ(echo->GetInstanceCount(), 0);
    // Two units of Chorus and this one of Echo make 3.
    EXPECT_EQ(g_Effects.released, 3);

    // With audio disabled there are none.
    AudioManager* off = Produce<AudioManager>();
    off->m_DisableAudio = true;
    SetManagerInTable(kAudioManagerSlot, off);
    EXPECT_EQ(GetAudioEffectWrappers(&count), nullptr);
    EXPECT_EQ(count, 0);
    // The fixture's manager must be back in the slot before teardown, because the disabled one
    // answers with no wrappers.
    SetManagerInTable(kAudioManagerSlot, m_Audio);
}

// The state of a unit: size 64, the creator's data and side-chain buffer,
// the host state, the host's bits 0-1 and bit 3 for a side-chain effect; the
// kit keeps the record as the unit's plugin data.
TEST_F(AudioEffectWrapperTest, TheStateRecordCarriesTheHostAndItsFlags)
{
    AudioEffectHostState& host = GetAudioEffectHostState();
    // Bit 6 is set to prove that the host's higher bits are masked out: 67 keeps 3 from its low
    // two bits, and the side-chain bit 8 makes it 11.
    host.flags = 3u | (1u << 6);
    float sidechain[4096] = {};
    int data = 7;
    AudioEffectWrapper wrapper(MakeDefinition("Duck", kAudioEffectDefinitionFlagSidechain, 0), true);
    FMOD::DSP* unit = wrapper.CreateInstance(m_Audio->GetFMODSystem(), &data, sidechain);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(g_Effects.created.size(), 1u);
    // A reference into the vector: the second CreateInstance below appends to it and may move the
    // records, so all reads through this name come before that.
    const AudioEffectState& state = g_Effects.created[0];
    EXPECT_EQ(state.structSize, 64u);
    EXPECT_EQ(state.effectData, &data);
    EXPECT_EQ(state.sidechainBuffer, sidechain);
    EXPECT_EQ(state.hostState, &host);
    EXPECT_EQ(state.flags, 3u | 8u);
    EXPECT_EQ(state.sampleRate, host.sampleRate.load());
    void* userData = nullptr;
    unit->getUserData(&userData);
    ASSERT_NE(userData, nullptr);
    // The record points back to its unit, so either one can be reached from the other.
    EXPECT_EQ(static_cast<AudioEffectInstance*>(userData)->dsp, unit);

    AudioEffectWrapper plain(MakeDefinition("Plain", 0, 0), false);
    host.flags = 1u;
    ASSERT_NE(plain.CreateInstance(m_Audio->GetFMODSystem(), nullptr, sidechain), nullptr);
    EXPECT_EQ(g_Effects.created[1].flags, 1u) << "no side-chain bit without the definition's flag";
    EXPECT_EQ(plain.GetInstanceCount(), 0) << "made without a list";
}

// The side-chain buffer holds the block before: it is cleared after the
// effect read it when the blocks follow on, and before it reads when a block
// was skipped. A definition function that fails makes the unit answer 80.
TEST_F(AudioEffectWrapperTest, SidechainBuffersAreClearedAroundSkippedBlocks)
{
    // Room for eight floats per frame of a block. Declared before the wrapper, so it is destroyed
    // after it and outlives the code that clears it.
    std::vector<float> sidechain(Block() * 8, 0.0f);
    AudioEffectWrapper wrapper(MakeDefinition("Duck", kAudioEffectDefinitionFlagSidechain, 0), true);
    FMOD::DSP* unit = wrapper.CreateInstance(m_Audio->GetFMODSystem(), nullptr, sidechain.data());
    ASSERT_NE(unit, nullptr);
    m_Audio->GetChannelGroup_FX_UseVolume()->addDSP(unit, nullptr);
    FMOD::System* system = m_Audio->GetFMODSystem();
    // This first block gives the unit a tick to compare the next one with. Its logged entry, index
    // 0, is counted below but its value is not checked.
    ASSERT_EQ(FMOD::Testing::Pump(system, Block(), nullptr), FMOD::OK);
    // Stands in for another effect sending to the side chain between two blocks.
    std::fill(sidechain.begin(), sidechain.end(), 1.0f);
    ASSERT_EQ(FMOD::Testing::Pump(system, Block(), nullptr), FMOD::OK);
    EXPECT_EQ(sidechain[0], 0.0f) << "cleared after the block";
    std::fill(sidechain.begin(), sidechain.end(), 1.0f);
    // Moves the clock on without mixing, which looks like skipped blocks. With the one block the
    // master unit counts itself, the unit finds the tick four blocks on instead of one.
    GetAudioEffectHostState().dspTick += 3 * Block();
    ASSERT_EQ(FMOD::Testing::Pump(system, Block(), nullptr), FMOD::OK);
    // One entry per pumped block. It must hold before the entries are indexed.
    ASSERT_EQ(g_Effects.sidechainSeen.size(), 3u);
    EXPECT_EQ(g_Effects.sidechainSeen[1], 1.0f) << "the block that follows on reads what was sent";
    EXPECT_EQ(g_Effects.sidechainSeen[2], 0.0f) << "after a skipped block it reads a cleared buffer";

    FMOD::DSP_STATE state;
    // The read callback is called by hand here, without the mixer, so the state has to name the
    // unit through which the callback finds its record.
    state.instance = unit;
    std::vector<float> in(Block() * 2, 0.25f), out(Block() * 2, 0.0f);
    const FMOD::DSP_DESCRIPTION& description = wrapper.GetDescription();
    EXPECT_EQ(description.read(&state, in.data(), out.data(), Block(), 2, 2), FMOD::OK);
    g_Effects.processResult = 1;
    EXPECT_EQ(description.read(&state, in.data(), out.data(), Block(), 2, 2), FMOD::ERR_UNSUPPORTED);
    g_Effects.resetResult = 1;
    EXPECT_EQ(unit->reset(), FMOD::ERR_UNSUPPORTED);
    g_Effects.resetResult = 0;
    EXPECT_EQ(unit->reset(), FMOD::OK);
    // A unit without its record answers invalid handle.
    void* record = nullptr;
    unit->getUserData(&record);
    unit->setUserData(nullptr);
    EXPECT_EQ(description.read(&state, in.data(), out.data(), Block(), 2, 2), FMOD::ERR_INVALID_HANDLE);
    // Put back before the wrapper leaves scope, so that teardown meets the unit with its record in
    // place.
    unit->setUserData(record);
}
} // namespace
