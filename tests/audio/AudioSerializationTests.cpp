/*
 * Checks how the audio classes are stored and read back: the names, types and order of their
 * fields, round trips through serialized files, upgrades of older source versions, and the repair
 * of values out of range. A test builds an object, turns it into bytes with a type tree, a memory
 * image or a serialized file, reads those into a second object and compares the two. StoredSource
 * stands in for source data of versions 1 to 4, and ReadStored feeds it to a live AudioSource. The
 * data file tests at the end plant a bad value in an image and read it as file data. They share a
 * global fault record, which has to be reset before a read for the count to mean anything.
 */
#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "audio/mixer/AudioMixer.h"
#include "scene/ClassRegistry.h"
#include "serialize/DataFaults.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FileDataRead.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace
{
using rendertest::Field;
using rendertest::TopFields;

// An audio source as older versions stored it (the Behaviour part left out:
// the type-tree read keeps absent fields).
struct StoredSource
{
    // Chooses the layout that Transfer writes and is itself written as the version of the data. It
    // is a run-time member, so one struct can stand for version 1, 2, 3 or 4 and a test can change
    // it between reads.
    int version = 1;
    PPtr<Object> m_audioClip;
    bool m_PlayOnAwake = false;
    // The volume and pitch are written in both layouts; the minimum and maximum volume and the
    // rolloff factor only in version 1, the maximum distance and the curves only in the later
    // ones. Setting a field that the chosen version leaves out has no effect on the source that is
    // read.
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    float m_MinVolume = 0.0f;
    float m_MaxVolume = 1.0f;
    float m_RolloffFactor = 0.1f;
    bool m_Loop = false;
    float m_MaxDistance = 500.0f;
    // These start without keys, so a test that adds none stores empty curves.
    AnimationCurve rolloff, panLevel, spread, reverb;

    // The root of the generated tree carries the live class's type name, not the name of this
    // struct.
    static const char* GetTypeString() { return "AudioSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version has to be set from the member: the reader decides by it whether to build a
        // rolloff curve, rescale the curves or only mark the source for upgrade.
        transfer.SetVersion(version);
        // The member is a PPtr<Object>, so the type name is given by hand to match the
        // PPtr<AudioClip> that AudioSource stores for this field.
        transfer.TransferWithTypeName(m_audioClip, "m_audioClip", "PPtr<AudioClip>");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        // A bool takes one byte; the padding puts the float after it on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        // Version 1 ends after Loop. It has neither a maximum distance nor curves, so the source
        // that reads it keeps its own maximum distance, and its rolloff curve has to be worked out
        // from the three values written here.
        if (version == 1)
        {
            transfer.Transfer(m_MinVolume, "m_MinVolume");
            transfer.Transfer(m_MaxVolume, "m_MaxVolume");
            transfer.Transfer(m_RolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            transfer.Align();
            return;
        }
        transfer.Transfer(m_Loop, "Loop");
        transfer.Align();
        transfer.Transfer(m_MaxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(spread, "spreadCustomCurve");
        transfer.Transfer(reverb, "reverbZoneMixCustomCurve");
    }
};

// Reduces a curve to its (time, value) pairs so that a whole curve can be compared in one
// expectation, including the number and order of its keys. Slopes are left out and have to be
// checked on the keys themselves.
std::vector<std::pair<float, float>> Keys(AnimationCurve& curve)
{
    std::vector<std::pair<float, float>> keys;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        keys.emplace_back(curve.GetKey(i).time, curve.GetKey(i).value);
    return keys;
}

class AudioSerializationTest : public rendertest::RenderTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the converters exist only while
        // it does.
        RenderTest::SetUp();
        RegisterBuiltinTypeConverters();
    }
    void TearDown() override
    {
        ClearTypeConverters();
        RenderTest::TearDown();
    }
    // Makes the tree and the bytes from the same stored object, so both follow the version it has
    // at the time of the call. The source is not reset first: values a test set on it before the
    // read survive where the stored data has no such field.
    void ReadStored(AudioSource& source, StoredSource& stored)
    {
        serializetest::SafeReadValue(source, serializetest::GenerateTree(stored), serializetest::WriteValue(stored));
    }
};

// Pins the stored layout of the source, the clip and the manager. The field lists are compared as
// whole vectors, so a field that is renamed, retyped, moved, added or dropped fails the test, as
// does a change of its third value.
TEST_F(AudioSerializationTest, StoredLayoutsOfTheAudioClasses)
{
    AudioSource* source = Make<AudioSource>();
    const uint32_t kPPtr = 0;
    const std::vector<Field> sourceFields = {
        {"m_GameObject", "PPtr<GameObject>", 65601},
        {"m_Enabled", "UInt8", 0x101},
        {"OutputAudioMixerGroup", "PPtr<AudioMixerGroup>", kPPtr},
        {"m_audioClip", "PPtr<AudioClip>", kPPtr},
        {"m_PlayOnAwake", "bool", 0x800},
        {"m_Volume", "float", 0},
        {"m_Pitch", "float", 0},
        {"Loop", "bool", 0},
        {"Mute", "bool", 0},
        {"Priority", "int", 0},
        {"DopplerLevel", "float", 0},
        {"MinDistance", "float", 0},
        {"MaxDistance", "float", 0},
        {"Pan2D", "float", 0},
        {"rolloffMode", "int", 0},
        {"BypassEffects", "bool", 0},
        {"BypassListenerEffects", "bool", 0},
        {"BypassReverbZones", "bool", 0},
        {"rolloffCustomCurve", "AnimationCurve", 0},
        {"panLevelCustomCurve", "AnimationCurve", 0},
        {"spreadCustomCurve", "AnimationCurve", 0},
        {"reverbZoneMixCustomCurve", "AnimationCurve", 0},
    };
    EXPECT_EQ(TopFields(*source), sourceFields);
    TypeTree tree;
    GenerateTypeTreeForObject(*source, tree, 0);
    EXPECT_STREQ(TypeTreeCursor(tree).Type(), "AudioSource");
    // Version 4 is the current one: the upgrade test below finds sources of versions 1 to 3 marked
    // for upgrade and one of version 4 not.
    EXPECT_EQ(TypeTreeCursor(tree).GetNode().m_Version, 4);
    // The path ID is 64 bits wide, which together with the 32-bit ID before it makes a stored
    // reference 12 bytes long. The byte offsets used further down rest on that.
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_audioClip.m_PathID").Type(), "SInt64");

    AudioClip* clip = Make<AudioClip>();
    const std::vector<Field> clipFields = {
        {"m_Name", "string", 1},           {"m_LoadType", "int", 0},         {"m_Channels", "int", 0},
        {"m_Frequency", "int", 0},         {"m_BitsPerSample", "int", 0},    {"m_Length", "float", 0},
        {"m_IsTrackerFormat", "bool", 0},  {"m_SubsoundIndex", "int", 0},    {"m_PreloadAudioData", "bool", 0},
        {"m_LoadInBackground", "bool", 0}, {"m_Legacy3D", "bool", 0},        {"m_Resource", "StreamedResource", 0},
        {"m_CompressionFormat", "int", 0},
    };
    EXPECT_EQ(TopFields(*clip), clipFields);

    AudioManager* manager = Make<AudioManager>();
    const std::vector<Field> managerFields = {
        {"m_Volume", "float", 0x800},       {"Rolloff Scale", "float", 0},     {"Doppler Factor", "float", 0},
        {"Default Speaker Mode", "int", 0}, {"m_SampleRate", "int", 0},        {"m_DSPBufferSize", "int", 0},
        {"m_VirtualVoiceCount", "int", 0},  {"m_RealVoiceCount", "int", 0},    {"m_DisableAudio", "bool", 0},
    };
    EXPECT_EQ(TopFields(*manager), managerFields);

    // Outside a serialized file a reference travels as the instance ID with
    // path ID 0.
    source->SetClip(PPtr<AudioClip>(-1234));
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*source, image, 0);
    // The expected start of the image: the empty game object reference (12 bytes), the enabled
    // byte padded to 4, the empty output group (12) and the clip reference (12), 40 bytes in all.
    rendertest::ExpectedBytes head;
    head.Ref(0).Put<uint8_t>(1).Align().Ref(0).Ref(-1234);
    // Must hold before the next line, which copies that many bytes from the start of the image.
    ASSERT_GE(image.size(), head.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + head.bytes.size()), head.bytes);
    AudioSource* copy = Make<AudioSource>();
    ReadObjectFromMemory(*copy, image, 0);
    // Compares the ID in the reference and does not ask for the clip, so no object with the ID
    // -1234 has to exist.
    EXPECT_EQ(copy->GetClipReference().GetInstanceID(), -1234);
}

// Mixers and their groups, once their classes are registered: the stored
// fields after the name, the description's records by type.
TEST_F(AudioSerializationTest, StoredLayoutsOfTheMixerClasses)
{
    // Has to come before the lookups and before the first Make of a mixer or a group, since both
    // need the classes to be known.
    RegisterAudioMixerClasses();
    EXPECT_STREQ(ClassNameOfID(ClassID::AudioMixer), "AudioMixer");
    EXPECT_TRUE(IsDerivedFromClassID(ClassID::AudioMixerGroup, ClassID::NamedObject));
    AudioMixer* mixer = Make<AudioMixer>();
    const std::vector<Field> mixerFields = {
        {"m_Name", "string", 1},
        {"m_OutputGroup", "PPtr<AudioMixerGroup>", 0},
        {"m_SuspendThreshold", "float", 0},
        {"m_EnableSuspend", "bool", 0},
        {"m_StartSnapshotIndex", "int", 0},
        {"m_MixerConstant", "AudioMixerConstant", 0},
    };
    EXPECT_EQ(TopFields(*mixer), mixerFields);
    TypeTree tree;
    GenerateTypeTreeForObject(*mixer, tree, 0);
    TypeTreeCursor root(tree);
    // The dotted path goes down through the array node to its element, so the type checked is that
    // of one record and not that of the array.
    EXPECT_STREQ(root.FindChild("m_MixerConstant.groups.Array.data").Type(), "GroupConstant");
    EXPECT_STREQ(root.FindChild("m_MixerConstant.groupGUIDs.Array.data").Type(), "GUID");
    EXPECT_STREQ(root.FindChild("m_MixerConstant.effects.Array.data").Type(), "EffectConstant");
    EXPECT_STREQ(root.FindChild("m_MixerConstant.snapshots.Array.data").Type(), "SnapshotConstant");
    EXPECT_STREQ(root.FindChild("m_MixerConstant.pluginEffectNames.Array.data").Type(), "string");

    AudioMixerGroup* group = Make<AudioMixerGroup>();
    const std::vector<Field> groupFields = {
        {"m_Name", "string", 1},
        {"m_AudioMixer", "PPtr<AudioMixer>", 0},
        {"m_GroupID", "GUID", 0},
    };
    EXPECT_EQ(TopFields(*group), groupFields);
}

// Written into a serialized file (native, without type trees, other byte
// order) and loaded, every stored field comes back; the clip reference
// resolves to the file's clip.
TEST_F(AudioSerializationTest, AudioObjectsRoundTripThroughSerializedFiles)
{
    // Runs the whole round trip once per way of writing a file. The variant's name goes into the
    // trace and into the file name, so a failure shows its variant and the variants do not share a
    // file.
    for (const auto& [name, options] : rendertest::SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        AudioClip* clip = Make<AudioClip>();
        clip->SetName("jump");
        // The values are picked to differ from what a new object holds where that is known: a
        // source starts with volume 1, priority 128 and play on awake set, so a field that was not
        // stored would show up as its default.
        clip->m_LoadType = 2;
        clip->m_Channels = 2;
        clip->m_Frequency = 22050;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 1.5f;
        clip->m_IsTrackerFormat = true;
        clip->m_SubsoundIndex = 3;
        clip->m_PreloadAudioData = false;
        clip->m_LoadInBackground = true;
        clip->m_Legacy3D = true;
        clip->m_Resource.m_Source = "sharedassets0.resource";
        // This is 2 to the power of 32, the first offset that does not fit in 32 bits. Cut to 32
        // bits it would come back as 0.
        clip->m_Resource.m_Offset = 0x100000000ull;
        clip->m_Resource.m_Size = 4096;
        clip->m_CompressionFormat = 7;
        AudioSource* source = Make<AudioSource>();
        source->SetClip(PPtr<AudioClip>(clip));
        source->SetPlayOnAwake(false);
        source->SetVolume(0.25f);
        source->SetPitch(2.5f);
        source->SetLoop(true);
        source->SetMute(true);
        source->SetPriority(7);
        source->SetDopplerLevel(3.0f);
        source->SetMinDistance(2.0f);
        source->SetMaxDistance(40.0f);
        source->SetPan(0.5f);
        source->SetRolloffMode(1);
        source->SetBypassReverbZones(true);
        // The spatial blend has no field of its own. It is kept as a single key at 0 in the pan
        // level curve, which is where the check after loading looks for 0.75.
        source->SetSpatialBlend(0.75f);
        // The curve of a new source has no keys, so exactly one key is expected after loading; the
        // default keys are filled in only for a curve that is empty.
        source->GetCustomRolloffCurve().AddKey(Keyframe(0.5f, 0.25f));
        AudioManager* manager = Make<AudioManager>();
        manager->m_Volume = 0.5f;
        manager->m_RolloffScale = 2.0f;
        manager->m_DopplerFactor = 3.0f;
        manager->m_DefaultSpeakerMode = 5;
        manager->m_SampleRate = 48000;
        manager->m_DSPBufferSize = 1024;
        manager->m_VirtualVoiceCount = 100;
        manager->m_RealVoiceCount = 16;
        manager->m_DisableAudio = true;

        SerializedFileWriter writer(options);
        // The second argument is the ID under which the object is loaded again below. The source
        // refers to the clip, so the clip has to be in the same file for the reference to resolve.
        writer.AddObject(*clip, 1);
        writer.AddObject(*source, 2);
        writer.AddObject(*manager, 3);
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));

        AudioClip* c = Load<AudioClip>(path, 1);
        AudioSource* s = Load<AudioSource>(path, 2);
        AudioManager* m = Load<AudioManager>(path, 3);
        // These stop the test when an object did not load, because the lines that follow use all
        // three pointers.
        ASSERT_NE(c, nullptr);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(c->GetName(), "jump");
        EXPECT_EQ(std::make_tuple(c->m_LoadType, c->m_Channels, c->m_Frequency, c->m_BitsPerSample, c->m_Length),
                  std::make_tuple(2, 2, 22050, 16, 1.5f));
        EXPECT_TRUE(c->m_IsTrackerFormat && !c->m_PreloadAudioData && c->m_LoadInBackground && c->m_Legacy3D);
        EXPECT_EQ(c->m_SubsoundIndex, 3);
        EXPECT_EQ(c->m_Resource.m_Source, "sharedassets0.resource");
        EXPECT_EQ(c->m_Resource.m_Offset, 0x100000000ull);
        EXPECT_EQ(c->m_Resource.m_Size, 4096u);
        EXPECT_EQ(c->m_CompressionFormat, 7);
        // The sample count is not stored but worked out from the length and the frequency: 1.5 s *
        // 22050 = 33075.
        EXPECT_EQ(c->GetSampleCount(), 33075u);

        EXPECT_EQ(s->GetClip(), c);
        EXPECT_FALSE(s->GetPlayOnAwake());
        EXPECT_EQ(s->GetVolume(), 0.25f);
        EXPECT_EQ(s->GetPitch(), 2.5f);
        EXPECT_TRUE(s->GetLoop());
        EXPECT_TRUE(s->GetMute());
        EXPECT_EQ(s->GetPriority(), 7);
        EXPECT_EQ(s->GetDopplerLevel(), 3.0f);
        EXPECT_EQ(s->GetMinDistance(), 2.0f);
        EXPECT_EQ(s->GetMaxDistance(), 40.0f);
        EXPECT_EQ(s->GetPan(), 0.5f);
        EXPECT_EQ(s->GetRolloffMode(), 1);
        EXPECT_EQ(Keys(s->GetPanLevelCurve()), (std::vector<std::pair<float, float>>{{0.0f, 0.75f}}));
        EXPECT_EQ(Keys(s->GetCustomRolloffCurve()).size(), 1u);
        EXPECT_FALSE(s->NeedsUpgrade());

        EXPECT_EQ(std::make_tuple(m->m_Volume, m->m_RolloffScale, m->m_DopplerFactor),
                  std::make_tuple(0.5f, 2.0f, 3.0f));
        EXPECT_EQ(std::make_tuple(m->m_DefaultSpeakerMode, m->m_SampleRate, m->m_DSPBufferSize, m->m_VirtualVoiceCount,
                                  m->m_RealVoiceCount),
                  std::make_tuple(5, 48000, 1024, 100, 16));
        EXPECT_TRUE(m->m_DisableAudio);
        EXPECT_EQ(m->GetFMODSystem(), nullptr);
    }
}

// Version 1 builds a custom rolloff curve from its old volumes and keeps the
// current values of the fields it lacks; version 2 brings its curves onto
// normalised distance (not the reverb-zone mix), unless the stored maximum
// distance is 0 or not finite; versions 1 to 3 mark the source for upgrade.
TEST_F(AudioSerializationTest, OlderVersionsAreUpgradedByTheTypeTreeRead)
{
    AudioSource* v1 = Make<AudioSource>();
    v1->SetPriority(77);
    // Has to be set before the read. Version 1 stores no maximum distance, so the 10 set here is
    // what the upgrade divides the key distances by.
    v1->SetMaxDistance(10.0f);
    StoredSource stored;
    stored.m_Volume = 0.5f;
    stored.m_MinVolume = 0.1f;
    stored.m_MaxVolume = 0.4f;
    stored.m_RolloffFactor = 1.0f;
    stored.m_Loop = true;
    ReadStored(*v1, stored);
    EXPECT_TRUE(v1->NeedsUpgrade());
    EXPECT_EQ(v1->GetRolloffMode(), 2);
    EXPECT_EQ(v1->GetPriority(), 77);
    EXPECT_EQ(v1->GetMaxDistance(), 10.0f);
    EXPECT_TRUE(v1->GetLoop());
    EXPECT_EQ(v1->GetVolume(), 0.5f);
    // Keys at 0, 0.1, 0.2, ... 6.4 and 10 world units, over distance / 10:
    // gain 0.5 / ((d - 1) + 1) kept in 0.1..0.4.
    AnimationCurve& rolloff = v1->GetCustomRolloffCurve();
    // Nine keys: 0, then 0.1 doubled up to 6.4 (seven keys), then the maximum distance 10. The
    // count stops the test on a mismatch, since keys up to index 8 are read next.
    ASSERT_EQ(rolloff.GetKeyCount(), 9);
    // At distance 0 the gain is held at the maximum volume 0.4.
    EXPECT_FLOAT_EQ(rolloff.GetKey(0).value, 0.4f);
    EXPECT_FLOAT_EQ(rolloff.GetKey(1).time, 0.01f);
    EXPECT_FLOAT_EQ(rolloff.GetKey(5).time, 0.16f);
    // Key 5 lies at 1.6 units: time 1.6 / 10 = 0.16 and gain 0.5 / 1.6 = 0.3125, which is inside
    // 0.1 to 0.4 and so stays as it is.
    EXPECT_NEAR(rolloff.GetKey(5).value, 0.5f / 1.6f, 1e-6f);
    EXPECT_FLOAT_EQ(rolloff.GetKey(7).time, 0.64f);
    // Key 7 lies at 6.4 units, where 0.5 / 6.4 is about 0.078. That is below the minimum volume,
    // so it is raised to 0.1. At 10 units the gain of 0.05 is raised in the same way.
    EXPECT_FLOAT_EQ(rolloff.GetKey(7).value, 0.1f);
    EXPECT_FLOAT_EQ(rolloff.GetKey(8).time, 1.0f);
    EXPECT_FLOAT_EQ(rolloff.GetKey(8).value, 0.1f);

    StoredSource v2;
    v2.version = 2;
    v2.m_MaxDistance = 100.0f;
    // Dividing the times by the maximum distance 100 turns 250 into 2.5; a time past 1 is not cut
    // off. A slope is value per unit of time, so it has to be multiplied by 100 to keep the
    // curve's shape: 0.002 becomes 0.2 and -0.004 becomes -0.4.
    Keyframe slope(250.0f, 0.5f);
    slope.inSlope = 0.002f;
    slope.outSlope = -0.004f;
    v2.rolloff.AddKey(slope);
    v2.spread.AddKey(Keyframe(50.0f, 0.3f));
    v2.reverb.AddKey(Keyframe(50.0f, 1.0f));
    v2.panLevel.AddKey(Keyframe(20.0f, 1.0f));
    AudioSource* two = Make<AudioSource>();
    ReadStored(*two, v2);
    EXPECT_TRUE(two->NeedsUpgrade());
    EXPECT_FLOAT_EQ(two->GetSpreadCurve().GetKey(0).time, 0.5f);
    EXPECT_FLOAT_EQ(two->GetPanLevelCurve().GetKey(0).time, 0.2f);
    EXPECT_FLOAT_EQ(two->GetCustomRolloffCurve().GetKey(0).time, 2.5f);
    EXPECT_FLOAT_EQ(two->GetCustomRolloffCurve().GetKey(0).inSlope, 0.2f);
    EXPECT_FLOAT_EQ(two->GetCustomRolloffCurve().GetKey(0).outSlope, -0.4f);
    // The reverb zone mix keeps its stored time of 50, while the spread key, also stored at 50,
    // moves to 0.5.
    EXPECT_FLOAT_EQ(two->GetReverbZoneMixCurve().GetKey(0).time, 50.0f);

    // None of these can scale a curve: dividing by 0 or by NaN gives no usable time, and dividing
    // by infinity would put all keys at 0. The times have to stay as stored.
    for (float maximum : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    {
        v2.m_MaxDistance = maximum;
        AudioSource* kept = Make<AudioSource>();
        ReadStored(*kept, v2);
        EXPECT_FLOAT_EQ(kept->GetSpreadCurve().GetKey(0).time, 50.0f) << maximum;
        // The slope would be multiplied by the maximum, so scaling by infinity or NaN would show
        // here as a slope that is not finite.
        EXPECT_TRUE(std::isfinite(kept->GetCustomRolloffCurve().GetKey(0).inSlope)) << maximum;
    }

    v2.version = 3;
    // The loop above left NaN in this field. Without a usable maximum the curves would stay
    // unscaled for that reason, and the check would not show that version 3 leaves them alone.
    v2.m_MaxDistance = 100.0f;
    AudioSource* three = Make<AudioSource>();
    ReadStored(*three, v2);
    EXPECT_TRUE(three->NeedsUpgrade());
    EXPECT_FLOAT_EQ(three->GetSpreadCurve().GetKey(0).time, 50.0f);
    v2.version = 4;
    AudioSource* four = Make<AudioSource>();
    ReadStored(*four, v2);
    EXPECT_FALSE(four->NeedsUpgrade());
}

// Runs CheckConsistency on settings out of range, then covers a priority read from patched bytes,
// the upgrade by the clip's 3-D flag, and the reset. The parts run in order: the source that is
// reset at the end is the one clamped here.
TEST_F(AudioSerializationTest, LoadChecksClampAndFillTheSettings)
{
    // The manager's settings: the edges of their ranges.
    AudioManager* manager = Make<AudioManager>();
    // Each row holds four inputs followed by the four expected results. The first two rows lie
    // past the edges, one on each side for the volume and the rate; the last has both voice counts
    // exactly at their upper limits and must come back unchanged.
    const std::vector<std::tuple<float, int, int, int, float, int, int, int>> managerCases = {
        // volume, real voices, virtual voices, sample rate -> clamped
        {1.5f, 0, 0, 200000, 1.0f, 1, 1, 96000},
        {-1.0f, 300, 5000, -5, 0.0f, 255, 4095, 0},
        {0.5f, 255, 4095, 44100, 0.5f, 255, 4095, 44100},
    };
    for (const auto& [volume, real, virtualVoices, rate, volumeOut, realOut, virtualOut, rateOut] : managerCases)
    {
        manager->m_Volume = volume;
        manager->m_RealVoiceCount = real;
        manager->m_VirtualVoiceCount = virtualVoices;
        manager->m_SampleRate = rate;
        // The same four values go in on every pass and end at the nearest edge: 11 becomes 10, -1
        // becomes 0, 9 becomes 7 and 10000 becomes 8192.
        manager->m_RolloffScale = 11.0f;
        manager->m_DopplerFactor = -1.0f;
        manager->m_DefaultSpeakerMode = 9;
        manager->m_DSPBufferSize = 10000;
        manager->CheckConsistency();
        EXPECT_EQ(std::make_tuple(manager->m_Volume, manager->m_RealVoiceCount, manager->m_VirtualVoiceCount,
                                  manager->m_SampleRate),
                  std::make_tuple(volumeOut, realOut, virtualOut, rateOut));
        EXPECT_EQ(std::make_tuple(manager->m_RolloffScale, manager->m_DopplerFactor, manager->m_DefaultSpeakerMode,
                                  manager->m_DSPBufferSize),
                  std::make_tuple(10.0f, 0.0f, 7, 8192));
    }

    // The source: priority 300, pitch -5, a maximum below the minimum, empty
    // curves and one-key curves out of range.
    AudioSource* source = Make<AudioSource>();
    StoredSource stored;
    // The current version keeps the upgrade out of this part, so what changes the curves is the
    // clamping and filling alone.
    stored.version = 4;
    stored.m_Pitch = -5.0f;
    stored.m_MaxDistance = 0.5f;
    stored.reverb.AddKey(Keyframe(0.0f, 2.0f));
    stored.panLevel.AddKey(Keyframe(0.0f, 1.5f));
    ReadStored(*source, stored);
    // SetMinDistance does not move the maximum, so the source now holds a minimum of 3 and a
    // maximum of 0.5. CheckConsistency resolves this by raising the maximum to just above the
    // minimum.
    source->SetMinDistance(3.0f);
    source->SetPriority(256);
    source->CheckConsistency();
    EXPECT_EQ(source->GetPitch(), -3.0f);
    EXPECT_FLOAT_EQ(source->GetMaxDistance(), 3.0f + 1e-6f);
    // The two curves have different upper limits: the reverb zone mix goes up to 1.1, the pan
    // level only to 1. Both keys were stored above their limit.
    EXPECT_EQ(Keys(source->GetReverbZoneMixCurve()), (std::vector<std::pair<float, float>>{{0.0f, 1.1f}}));
    EXPECT_EQ(Keys(source->GetPanLevelCurve()), (std::vector<std::pair<float, float>>{{0.0f, 1.0f}}));
    // The rolloff and spread curves were stored without keys and get their defaults: rolloff falls
    // from 1 to 0 over the normalised distance, spread is a single 0.
    EXPECT_EQ(Keys(source->GetCustomRolloffCurve()), (std::vector<std::pair<float, float>>{{0.0f, 1.0f}, {1.0f, 0.0f}}));
    EXPECT_EQ(Keys(source->GetSpreadCurve()), (std::vector<std::pair<float, float>>{{0.0f, 0.0f}}));

    // Stored priority 300 is past the priorities: it reads as the default.
    AudioSource* loud = Make<AudioSource>();
    AudioSource* writer = Make<AudioSource>();
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*writer, image, 0);
    // The bytes before the priority: game object and padded enabled flag (16), output group (12),
    // clip (12), padded play on awake (4), volume (4), pitch (4), then loop and mute padded
    // together (4), 56 in all. A field added or moved ahead of the priority changes this sum.
    const size_t priorityOffset = 16 + 12 + 12 + 4 + 4 + 4 + 4;
    const int32_t priority = 300;
    // The image is patched because the setter cannot produce this value: SetPriority(300) stores
    // 256.
    std::memcpy(image.data() + priorityOffset, &priority, 4);
    ReadObjectFromMemory(*loud, image, 0);
    // A stored value out of range reads as the default 128 and is not clamped to the nearest limit
    // of 256.
    EXPECT_EQ(loud->GetPriority(), 128);

    // Upgraded data of a clip that is not marked 3-D plays 2-D; a 3-D clip
    // keeps its curves.
    for (bool legacy3D : {false, true})
    {
        // The source itself is stored the same way in both passes; only the flag on its clip
        // differs. The clip has to exist and carry the flag before CheckConsistency, which finds
        // it through the stored reference.
        AudioClip* clip = Make<AudioClip>();
        clip->m_Legacy3D = legacy3D;
        StoredSource old;
        old.version = 3;
        old.m_audioClip = PPtr<Object>(clip->GetInstanceID());
        old.panLevel.AddKey(Keyframe(0.0f, 1.0f));
        old.reverb.AddKey(Keyframe(0.0f, 1.0f));
        AudioSource* upgraded = Make<AudioSource>();
        ReadStored(*upgraded, old);
        upgraded->CheckConsistency();
        // Both keys are stored as 1. For a clip without the flag the pan level and the reverb zone
        // mix both drop to 0.
        const float expected = legacy3D ? 1.0f : 0.0f;
        EXPECT_EQ(upgraded->GetPanLevelCurve().GetKey(0).value, expected) << legacy3D;
        EXPECT_EQ(upgraded->GetReverbZoneMixCurve().GetKey(0).value, expected) << legacy3D;
    }

    // Reset: scalar defaults and the default keys; clip, output group and
    // the ignore-listener-volume flag stay; spatial blend becomes 0.
    AudioClip* clip = Make<AudioClip>();
    source->SetClip(PPtr<AudioClip>(clip));
    source->SetIgnoreListenerVolume(true);
    source->SetVolume(0.1f);
    // Besides the volume set just above, the source still holds the clamped pitch of -3 and the
    // maximum distance of about 3, so the reset has real values to replace.
    source->ResetToDefaults();
    EXPECT_EQ(source->GetVolume(), 1.0f);
    EXPECT_EQ(source->GetPitch(), 1.0f);
    EXPECT_EQ(source->GetPriority(), 128);
    EXPECT_EQ(source->GetMaxDistance(), 500.0f);
    EXPECT_TRUE(source->GetPlayOnAwake());
    EXPECT_EQ(source->GetClip(), clip);
    EXPECT_TRUE(source->GetIgnoreListenerVolume());
    EXPECT_EQ(Keys(source->GetPanLevelCurve()), (std::vector<std::pair<float, float>>{{0.0f, 0.0f}}));
    EXPECT_EQ(Keys(source->GetReverbZoneMixCurve()), (std::vector<std::pair<float, float>>{{0.0f, 1.0f}}));
}

// The sample count is length times frequency, 1.5 * 44100 = 66150 in the first case. It is 0 when
// the frequency is 0, when the length is 0, negative or NaN, and when the product does not fit in
// 32 bits, as with 1e30. Converting such a float to an unsigned integer is undefined in C++, so
// the range has to be checked before the conversion.
TEST_F(AudioSerializationTest, ClipLengthQueries)
{
    AudioClip* clip = Make<AudioClip>();
    const std::vector<std::tuple<float, int, uint32_t>> cases = {
        {1.5f, 44100, 66150u}, {2.0f, 0, 0u}, {0.0f, 44100, 0u}, {-1.0f, 44100, 0u},
        {std::numeric_limits<float>::quiet_NaN(), 44100, 0u}, {1e30f, 44100, 0u}};
    for (const auto& [length, frequency, samples] : cases)
    {
        clip->m_Length = length;
        clip->m_Frequency = frequency;
        EXPECT_EQ(clip->GetSampleCount(), samples) << length << " " << frequency;
        EXPECT_EQ(clip->GetFrequency(), uint32_t(frequency));
    }
}
} // namespace

// A data file's source whose priority, Doppler level, pan or distances lie
// past the ranges a source plays within is damage: each is named with the
// file and the field, and reads as the default; values at the bounds are
// kept.
TEST_F(AudioSerializationTest, ASourceOfADataFileWithSettingsPastTheirRangesIsNamed)
{
    // The offsets of the fields in the stored source: after the component,
    // the output group, the clip, the flags, volume and pitch, loop and mute.
    const size_t kPriority = 16 + 12 + 12 + 4 + 4 + 4 + 4;
    // One patched field and what the read should make of it. Only one of the two values is used:
    // the integer when the offset is that of the priority, the float otherwise.
    struct Case
    {
        // The five fields follow one another at four bytes each from the priority on: Doppler
        // level at +4, minimum distance at +8, maximum distance at +12 and pan at +16.
        size_t offset;
        int32_t intValue;  // for the priority
        float floatValue;
        const char* named;  // null: kept
    };
    const Case cases[] = {
        {kPriority, 300, 0.0f, "field Priority, the value 300, which is none of its values 0 to 256: it reads as 128"},
        {kPriority, -1, 0.0f, "field Priority, the value -1, which is none of its values 0 to 256: it reads as 128"},
        {kPriority, kMaxAudioPriority, 0.0f, nullptr},
        {kPriority + 4, 0, -1e8f, "field DopplerLevel, the value -1e+08, which is none of its values 0 to 5: it reads as 1"},
        {kPriority + 4, 0, 5.5f, "field DopplerLevel, the value 5.5, which is none of its values 0 to 5: it reads as 1"},
        {kPriority + 4, 0, kMaxAudioDopplerLevel, nullptr},
        {kPriority + 8, 0, -1.0f, "field MinDistance, the value -1, which is none of its values 0 to 1e+06: it reads as 1"},
        {kPriority + 12, 0, 1e8f,
         "field MaxDistance, the value 1e+08, which is none of its values 0 to 1e+06: it reads as 500"},
        {kPriority + 12, 0, kMaxAudioDistance, nullptr},
        {kPriority + 16, 0, 1e8f, "field Pan2D, the value 1e+08, which is none of its values -1 to 1: it reads as 0"},
        {kPriority + 16, 0, std::numeric_limits<float>::quiet_NaN(),
         "field Pan2D, the value nan, which is none of its values -1 to 1: it reads as 0"},
        {kPriority + 16, 0, -1.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named != nullptr ? c.named : "kept");
        // A new source holds values within their ranges, so the patched field is the only one that
        // can be reported and the count has to be exactly 1.
        AudioSource* writer = Make<AudioSource>();
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*writer, image, 0);
        // The priority is stored as an integer and the other fields as floats. Four bytes of the
        // wrong type would plant a different value from the one the message names.
        if (c.offset == kPriority)
            std::memcpy(image.data() + c.offset, &c.intValue, 4);
        else
            std::memcpy(image.data() + c.offset, &c.floatValue, 4);
        // The record outlives a single read, and only the first fault's text can be checked. A
        // fault left from an earlier case would hide this one.
        ResetDataFaults();
        scenetest::ClearLog();
        AudioSource* read = Make<AudioSource>();
        testsupport::ReadObjectAsFileData(*read, image, 0x20, "level0");
        // Listed in the order in which the fields are stored, so that the offset also gives the
        // index: +12 / 4 = 3 is the maximum distance. The priority becomes a float to fit in the
        // list, which is exact for such small numbers.
        const std::vector<float> values = {float(read->GetPriority()), read->GetDopplerLevel(), read->GetMinDistance(),
                                           read->GetMaxDistance(), read->GetPan()};
        const size_t index = (c.offset - kPriority) / 4;
        if (c.named == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u);
            EXPECT_EQ(values[index], c.offset == kPriority ? float(c.intValue) : c.floatValue);
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault(), "the file 'level0' has in object 0, " + std::string(c.named));
        // In the same order as the values above. A field out of range gets its default, not the
        // nearest limit: a maximum distance of 1e8 reads as 500 and not as 1e6.
        const std::vector<float> defaults = {128.0f, 1.0f, 1.0f, 500.0f, 0.0f};
        EXPECT_EQ(values[index], defaults[index]);
        ResetDataFaults();
    }
}

// A data file's sound settings whose rolloff scale or Doppler factor lies
// past what the sound system plays with are damage: each is named with the
// file and the field and reads clamped into its range (as the settings'
// other values do), not a number as 1; values at the bounds are kept.
TEST_F(AudioSerializationTest, SoundSettingsOfADataFileWithAFactorPastItsRangeAreNamed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the rows with a fault one factor is out of range and the other is 1, so a single fault is
    // expected. The last row has both factors at their upper limits.
    struct Case
    {
        float rolloff, doppler;
        const char* named;  // null: kept
        // Both results are checked, so the factor that was in range must come through unchanged.
        // NaN has no nearest limit to be clamped to, which is why it gets 1 where 1e8 gets 10.
        float rolloffOut, dopplerOut;
    };
    const Case cases[] = {
        {1e8f, 1.0f, "field Rolloff Scale, the value 1e+08, which is none of its values 0 to 10: it reads as 10", 10.0f, 1.0f},
        {nan, 1.0f, "field Rolloff Scale, the value nan, which is none of its values 0 to 10: it reads as 1", 1.0f, 1.0f},
        {1.0f, -1e8f, "field Doppler Factor, the value -1e+08, which is none of its values 0 to 10: it reads as 0", 1.0f, 0.0f},
        {kMaxAudioRolloffScale, kMaxAudioDopplerFactor, nullptr, kMaxAudioRolloffScale, kMaxAudioDopplerFactor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named != nullptr ? c.named : "kept");
        AudioManager* stored = Make<AudioManager>();
        // The factors are plain fields and can be written out of range directly, so the image
        // needs no patching here.
        stored->m_RolloffScale = c.rolloff;
        stored->m_DopplerFactor = c.doppler;
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*stored, image, 0);
        ResetDataFaults();
        AudioManager* read = Make<AudioManager>();
        testsupport::ReadObjectAsFileData(*read, image, 0, "mainData");
        EXPECT_EQ(std::make_tuple(read->m_RolloffScale, read->m_DopplerFactor), std::make_tuple(c.rolloffOut, c.dopplerOut));
        if (c.named == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u);
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault(), "the file 'mainData' has in object 0, " + std::string(c.named));
    }
    // Clears the last case's faults so that none are left for the tests that run after this one.
    ResetDataFaults();
}

// A data file's clip whose load type is none of the three (decode on load,
// compressed in memory, streamed) would have no sound: it is named, noted as
// damaged data and reads as decode on load.
TEST_F(AudioSerializationTest, AClipOfADataFileWithALoadTypePastItsValuesIsNamedAndDecodesOnLoad)
{
    // The first value past the range, one far past it, a negative one and the largest integer.
    for (const int stored : {3, 99, -1, INT32_MAX})
    {
        SCOPED_TRACE(stored);
        AudioClip* clip = Make<AudioClip>();
        clip->SetName("coin");
        clip->m_LoadType = stored;
        // A valid rate is needed here: a rate of 0 would be reported as a fault of its own, and
        // the count below has to be 1.
        clip->m_Frequency = 44100;
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*clip, image, 0);
        ResetDataFaults();
        scenetest::ClearLog();
        AudioClip* read = Make<AudioClip>();
        testsupport::ReadObjectAsFileData(*read, image, 0x20, "sharedassets1.assets");
        EXPECT_EQ(read->m_LoadType, 0);
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault(), "the file 'sharedassets1.assets' has in object 0, field m_LoadType, the value " +
                                           std::to_string(stored) + ", which is none of its values 0 to 2: it reads as 0");
        ResetDataFaults();
    }
}

// A data file's clip with a sample rate of none (or past any device's) or a
// length that is no time (not a number, negative, past a day) sets how long
// its voices play: each is named, noted as damaged data and reads as a rate
// of 44100 or a length of 0.
TEST_F(AudioSerializationTest, AClipOfADataFileWithASampleRateOrLengthItCannotPlayIsNamed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // No row breaks both fields, so a row with a message yields exactly one fault and the other
    // field has to keep its stored value.
    struct Case
    {
        int frequency;
        float length;
        const char* named;
    };
    const Case cases[] = {
        {0, 0.5f, "field m_Frequency, the value 0, which is none of its values 1 to 768000: it reads as 44100"},
        {-1, 0.5f, "field m_Frequency, the value -1, which is none of its values 1 to 768000: it reads as 44100"},
        {INT32_MAX, 0.5f, "field m_Frequency, the value 2147483647, which is none of its values 1 to 768000: it reads as 44100"},
        {44100, nan, "field m_Length, the value nan, which the maths it feeds cannot use: it reads as 0"},
        {44100, -1e30f, "field m_Length, the value -1e+30, which the maths it feeds cannot use: it reads as 0"},
        {44100, -1.0f, "field m_Length, the value -1, which the maths it feeds cannot use: it reads as 0"},
        {44100, 1e30f, "field m_Length, the value 1e+30, which the maths it feeds cannot use: it reads as 0"},
        {44100, 0.5f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.frequency) + " " + std::to_string(c.length));
        AudioClip* clip = Make<AudioClip>();
        clip->m_Frequency = c.frequency;
        clip->m_Length = c.length;
        dynamic_array<uint8_t> image(kMemTempAlloc);
        WriteObjectToMemory(*clip, image, 0);
        ResetDataFaults();
        scenetest::ClearLog();
        AudioClip* read = Make<AudioClip>();
        testsupport::ReadObjectAsFileData(*read, image, 0x20, "sharedassets1.assets");
        // The valid row has to leave the loop here. The length expected further down is picked by
        // the rate alone and would be 0 for this row instead of 0.5.
        if (c.named == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u);
            EXPECT_EQ(std::make_tuple(read->m_Frequency, read->m_Length), std::make_tuple(44100, 0.5f));
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault(), "the file 'sharedassets1.assets' has in object 0, " + std::string(c.named));
        // A rate within 1 to 768000 is kept; 0, -1 and the largest integer become 44100.
        EXPECT_EQ(read->m_Frequency, c.frequency >= 1 && c.frequency <= 768000 ? c.frequency : 44100);
        // The rows that get this far with a rate of 44100 are those with a bad length, which reads
        // as 0. The rows with a bad rate have a length of 0.5, which must stay.
        EXPECT_EQ(read->m_Length, c.frequency == 44100 ? 0.0f : c.length);
        ResetDataFaults();
    }
}
