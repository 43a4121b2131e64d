/*
 * Two tests take scene bytes built by AudioTextWriteScene through the scene loader and check the
 * objects that come out. Both work from the instance ids that SceneFuzzLoadAndAwake returns: they
 * look each object up by id, tell its kind by class id, and hand the same ids to
 * SceneFuzzMessageAndDestroy. The first then feeds whole, damaged and garbage inputs to
 * AudioTextFuzzRun and writes them out as seeds. The second puts an audio manager in the manager
 * table before loading, so it also has to take it out again at the end.
 */
#include "AudioTextFuzzEntry.h"
#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "platform/fmod/Fmod.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/serialize/SceneFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include "text/TextMesh.h"
#include <string>

namespace
{
class AudioTextFuzzRegression : public rendertest::RenderComponentTest
{
};

// The audio and label scene in both byte orders, with and without type trees,
// damaged copies of it and garbage: each loads or is refused, plays and is
// destroyed without fault. The undamaged scene's source holds its clip.
TEST_F(AudioTextFuzzRegression, WrittenAndDamagedAudioScenesRunClean)
{
    // Little-endian, with type trees.
    const std::vector<uint8_t> scene = AudioTextWriteScene(false, true);
    const std::vector<int> ids = SceneFuzzLoadAndAwake(scene.data(), scene.size());
    int sources = 0, labels = 0;
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
        {
            if (object->GetClassID() == ClassID::AudioSource)
            {
                ++sources;
                AudioSource* source = static_cast<AudioSource*>(object);
                // Fatal, because the next check reads through the clip.
                ASSERT_NE(source->GetClip(), nullptr);
                // 1.5 has an exact binary form, so the stored length can be compared without a
                // tolerance.
                EXPECT_EQ(source->GetClip()->m_Length, 1.5f);
                EXPECT_TRUE(source->GetLoop());
            }
            if (object->GetClassID() == ClassID::TextMesh)
            {
                ++labels;
                EXPECT_EQ(static_cast<TextMesh*>(object)->GetText(), "1:02.50");
            }
        }
    // The checks in the loop run only for objects that were found; without these counts, a load
    // that yields nothing would pass.
    EXPECT_EQ(sources, 1);
    EXPECT_EQ(labels, 1);
    SceneFuzzMessageAndDestroy(ids);

    // Zero bytes are given by count, since a "\0" literal would end at its first zero and become
    // an empty string.
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(64, '\0')};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = AudioTextWriteScene(big, trees);
            AppendWithDamagedCopies(inputs, std::string(file.begin(), file.end()), 0, 11, 64, char(0xA5));
        }
    for (const std::string& input : inputs)
        AudioTextFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Reached only after every input has run, so a crash in the loop leaves the seeds unwritten.
    WriteFuzzSeeds("audio-text-seed", inputs);
}

// A stored mixer and its group read back whole, and the source's stored
// output group resolves on load: the loaded mixer joins the manager, and
// the source plays into the kit group of its mixer group.
TEST_F(AudioTextFuzzRegression, StoredMixerGroupsResolveOnLoad)
{
    const std::vector<uint8_t> scene = AudioTextWriteScene(false, true);
    AudioManager* manager =
        static_cast<AudioManager*>(ProduceObject(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    // The manager takes its slot before the scene loads, so that it is there for the mixer to
    // join.
    SetManagerInTable(kAudioManagerSlot, manager);
    manager->AfterLoad(0);
    const std::vector<int> ids = SceneFuzzLoadAndAwake(scene.data(), scene.size());
    AudioSource* source = nullptr;
    AudioMixer* mixer = nullptr;
    AudioMixerGroup* group = nullptr;
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
        {
            if (object->GetClassID() == ClassID::AudioSource)
                source = static_cast<AudioSource*>(object);
            else if (object->GetClassID() == ClassID::AudioMixer)
                mixer = static_cast<AudioMixer*>(object);
            else if (object->GetClassID() == ClassID::AudioMixerGroup)
                group = static_cast<AudioMixerGroup*>(object);
        }
    ASSERT_NE(source, nullptr);
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(mixer->GetName(), "Slope");
    EXPECT_EQ(mixer->m_SuspendThreshold, -60.0f);
    EXPECT_TRUE(mixer->m_EnableSuspend);
    const AudioMixerConstant& constant = mixer->m_StoredConstant;
    // The size checks before indexing are fatal, as an element past the end must not be read.
    ASSERT_EQ(constant.groups.size(), 2u);
    EXPECT_EQ(constant.groups[1].parentIndex, 0);
    EXPECT_STREQ(constant.GetGroupName(1), "Skis");
    ASSERT_EQ(constant.effects.size(), 1u);
    EXPECT_EQ(constant.effects[0].kind, kMixerEffectReceive);
    EXPECT_EQ(constant.effects[0].wetLevelIndex, 2);
    ASSERT_EQ(constant.snapshots.size(), 2u);
    EXPECT_EQ(constant.snapshots[1].values, (std::vector<float>{0.0f, -6.0f, 0.0f}));
    // The pair ties value 1 to smooth step; the transition below checks that same value.
    EXPECT_EQ(constant.snapshots[1].overrides, (std::vector<std::pair<int, int32_t>>{{1, kMixerTransitionSmoothStep}}));
    EXPECT_EQ(constant.exposedParameters, std::vector<int>{1});
    EXPECT_STREQ(group->GetName(), "Skis");
    // Pointers are compared, so the references must lead to the very objects that were loaded, not
    // to equal copies.
    EXPECT_EQ(group->GetAudioMixer(), mixer);
    EXPECT_EQ(source->GetOutputMixerGroup(), group);
    EXPECT_TRUE(mixer->m_MixerNode.IsInList()) << "a loaded mixer joins the manager's mixers";

    mixer->UpdateRouting();
    source->Play(0.0);
    ASSERT_NE(mixer->GetRuntime(), nullptr);
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_NE(source->GetWetGroup(), nullptr);
    source->GetWetGroup()->getParentGroup(&parent);
    // Index 1 is "Skis" in the stored constant, and the runtime's kit groups follow the same
    // index.
    EXPECT_EQ(parent, mixer->GetRuntime()->groups[1]);
    mixer->TransitionToSnapshot(1, 1.0f);
    mixer->Update(0.5f);
    // Half of the one-second transition has passed, and smooth step gives 3 * 0.25 - 2 * 0.125 =
    // 0.5 there; from 0 towards the snapshot's -6 that makes -3.
    EXPECT_NEAR(mixer->GetRuntime()->currentValues[1], -3.0f, 1e-4f) << "smooth step at half way";
    source->Stop(true);
    SceneFuzzMessageAndDestroy(ids);
    // The slot is emptied after the scene's objects are gone but before the manager is destroyed,
    // so the table never holds a dead pointer.
    SetManagerInTable(kAudioManagerSlot, nullptr);
    DestroySingleObject(manager);
}
} // namespace
