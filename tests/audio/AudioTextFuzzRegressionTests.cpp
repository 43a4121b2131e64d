#include "AudioTextFuzzEntry.h"
#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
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
                ASSERT_NE(source->GetClip(), nullptr);
                EXPECT_EQ(source->GetClip()->m_Length, 1.5f);
                EXPECT_TRUE(source->GetLoop());
            }
            if (object->GetClassID() == ClassID::TextMesh)
            {
                ++labels;
                EXPECT_EQ(static_cast<TextMesh*>(object)->GetText(), "1:02.50");
            }
        }
    EXPECT_EQ(sources, 1);
    EXPECT_EQ(labels, 1);
    SceneFuzzMessageAndDestroy(ids);

    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string(64, '\0')};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = AudioTextWriteScene(big, trees);
            AppendWithDamagedCopies(inputs, std::string(file.begin(), file.end()), 0, 11, 64, char(0xA5));
        }
    for (const std::string& input : inputs)
        AudioTextFuzzRun(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    WriteFuzzSeeds("audio-text-seed", inputs);
}
} // namespace
