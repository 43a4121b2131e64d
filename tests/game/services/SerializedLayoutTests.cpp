// The stored form of the services' components and assets: their settings in
// field order after the object's own fields; run-time state is not stored.
#include "AudioTestSupport.h"
#include "game/services/AssetPack.h"
#include "game/services/HazardBox.h"
#include "game/services/ServiceRoot.h"
#include "game/services/SocialService.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include "tests/game/GameTestSupport.h"
#include <string>
#include <utility>

namespace servicetest
{
namespace
{
using gametest::Fields;

// (name, type) of the fields after m_Name.
Fields ScriptFields(QE::Object* instance)
{
    return gametest::ScriptFields(*static_cast<MonoBehaviour*>(static_cast<Object*>(instance->m_CachedPtr)));
}

using SerializedLayoutTest = GameAudioTest;

TEST_F(SerializedLayoutTest, AudioSettingsInOrder)
{
    EXPECT_EQ(ScriptFields(NewManager()),
              (Fields{{"MusicVolume", "float"},
                      {"JingleVolume", "float"},
                      {"MusicFadeInTime", "float"},
                      {"MusicFadeOutTime", "float"},
                      {"CrossFadeTime", "float"},
                      {"JingleFadeOutTime", "float"},
                      {"MusicPlayerPrefab", "PPtr<$MusicPlayer>"},
                      {"SyncWindowSamples", "int"},
                      {"SyncOffsetSamples", "int"}}));
    EXPECT_EQ(ScriptFields(NewSound(nullptr)), (Fields{{"Clip", "PPtr<$AudioClip>"}}));
    EXPECT_EQ(ScriptFields(QE::ScriptableObject::CreateInstance<AudioSourceSettings>()),
              (Fields{{"RolloffMode", "int"}, {"MinDistance", "float"}, {"MaxDistance", "float"}}));

    QE::GameObject* object = NewObject("Sounds", false);
    EXPECT_EQ(ScriptFields(object->AddComponent<SoundEmitter>()),
              (Fields{{"Settings", "PPtr<$AudioSourceSettings>"},
                      {"AmbientSounds", "vector"},
                      {"AmbientMinDelay", "float"},
                      {"AmbientMaxDelay", "float"}}));
    EXPECT_EQ(ScriptFields(object->AddComponent<SoundPlayer>()),
              (Fields{{"Settings", "PPtr<$AudioSourceSettings>"},
                      {"Sound", "PPtr<$SoundAsset>"},
                      {"PlayOnEnable", "UInt8"},
                      {"Loop", "UInt8"},
                      {"Volume", "float"}}));
    const Fields slide = ScriptFields(object->AddComponent<SlideSound>());
    ASSERT_EQ(slide.size(), 15u);
    EXPECT_EQ(slide[3], (std::pair<std::string, std::string>{"Body", "PPtr<$MotionBody>"}));
    EXPECT_EQ(slide[14], (std::pair<std::string, std::string>{"PitchFollow", "float"}));
}

// Records of the game's own classes (achievement definitions, the platform
// prefab set, texture entries, pack bindings and sources) are stored where
// the game's image is a script assembly, as in the player; the harness's
// assembly list does not name it, so only the plain fields show here.
TEST_F(SerializedLayoutTest, ServiceSettingsInOrder)
{
    QE::GameObject* object = NewObject("Services", false);
    EXPECT_EQ(ScriptFields(object->AddComponent<SimulatedSocialService>()),
              (Fields{{"IgnoreUnforced", "UInt8"}, {"AuthenticationDelay", "float"}, {"ScoreLoadDelay", "float"}}));
    EXPECT_EQ(ScriptFields(object->AddComponent<ServiceRoot>()), (Fields{{"CommonPrefabs", "vector"}}));
    EXPECT_EQ(ScriptFields(object->AddComponent<TextureBinder>()),
              (Fields{{"LoadOnStart", "UInt8"}, {"Loaded", "UInt8"}}));
    EXPECT_EQ(ScriptFields(object->AddComponent<MaterialTextureLoader>()),
              (Fields{{"Material", "PPtr<$Material>"}, {"TextureName", "string"}}));
    EXPECT_EQ(ScriptFields(object->AddComponent<HazardBox>()), (Fields{{"Size", "Vector2f"}}));
    EXPECT_EQ(ScriptFields(QE::ScriptableObject::CreateInstance<AssetPackDefinition>()),
              (Fields{{"RegisterAsSource", "UInt8"}}));
}
} // namespace
} // namespace servicetest
