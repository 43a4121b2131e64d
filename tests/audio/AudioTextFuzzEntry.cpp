#include "AudioTextFuzzEntry.h"
#include "platform/fmod/FmodTesting.h"
#include "tests/serialize/SceneFuzzEntry.cpp"
#include "audio/AudioClip.h"
#include "audio/AudioListener.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "platform/fmod/Fmod.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/ManagerContext.h"
#include "text/Font.h"
#include "text/TextMesh.h"

int AudioTextFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    AudioTextFuzzRun(data, size);
    return 0;
}

void AudioTextFuzzRun(const uint8_t* data, size_t size)
{
    AudioManager* manager = static_cast<AudioManager*>(Make(ClassID::AudioManager));
    SetManagerInTable(kAudioManagerSlot, manager);
    manager->AfterLoad(0);

    const std::vector<int> instanceIDs = SceneFuzzLoadAndAwake(data, size);
    volatile uint32_t sum = 0;
    for (int instanceID : instanceIDs)
    {
        Object* object = FindObjectInInstanceIDMap(instanceID);
        if (object == nullptr)
            continue;
        if (object->GetClassID() == ClassID::AudioClip)
            sum = sum + static_cast<AudioClip*>(object)->GetSampleCount();
        else if (object->GetClassID() == ClassID::AudioSource)
        {
            AudioSource* source = static_cast<AudioSource*>(object);
            source->CheckConsistency();
            source->Play(0.0);
            source->Play(-0.25);
            source->SetPitch(source->GetPitch());
            if (AudioClip* clip = source->GetClip())
                source->PlayOneShot(*clip, 0.5f);
            source->SetTimeSeconds(0.5f);
            sum = sum + source->GetTimeSamples() + (source->IsPlaying() ? 1u : 0u);
        }
        else if (object->GetClassID() == ClassID::TextMesh)
        {
            TextMesh* text = static_cast<TextMesh*>(object);
            text->SetUpRenderer();
            text->SetText(text->GetText() + "!");
            sum = sum + (text->GetFont() != nullptr ? 1u : 0u);
        }
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->ProcessScheduledSources();
        if (FMOD::System* system = manager->GetFMODSystem())
        {
            int rate = 0;
            system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
            FMOD::Testing::Pump(system, unsigned(rate / 2), nullptr);
            system->update();
        }
    }
    SceneFuzzMessageAndDestroy(instanceIDs);
    SetManagerInTable(kAudioManagerSlot, nullptr);
    DestroySingleObject(manager);
}

std::vector<uint8_t> AudioTextWriteScene(bool bigEndian, bool typeTrees)
{
    SceneFuzzObjects objects;
    auto make = [&](int classID) { return objects.Make(classID); };

    AudioClip* clip = static_cast<AudioClip*>(make(ClassID::AudioClip));
    clip->SetName("carve");
    clip->m_Length = 1.5f;
    clip->m_Frequency = 44100;
    clip->m_Channels = 2;
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Size = 1024;

    Quarn::GameObject* skier = objects.MakeGameObject("Skier");
    AudioSource* source = static_cast<AudioSource*>(make(ClassID::AudioSource));
    source->ResetToDefaults();
    source->SetClip(PPtr<AudioClip>(clip));
    source->SetLoop(true);
    source->GetCustomRolloffCurve().AddKey(Keyframe(0.5f, 0.5f));
    skier->AppendComponent(*source);
    AudioListener* listener = static_cast<AudioListener*>(make(ClassID::AudioListener));
    skier->AppendComponent(*listener);

    Font* font = static_cast<Font*>(make(ClassID::Font));
    Quarn::GameObject* label = objects.MakeGameObject("Label");
    MeshRenderer* renderer = static_cast<MeshRenderer*>(make(ClassID::MeshRenderer));
    renderer->SetMaterialCount(1);
    label->AppendComponent(*renderer);
    TextMesh* text = static_cast<TextMesh*>(make(ClassID::TextMesh));
    text->m_Text = "1:02.50";
    text->m_Font = PPtr<Font>(font);
    text->m_Anchor = 4;
    label->AppendComponent(*text);

    skier->SetActive(true);
    label->SetActive(true);
    return SceneFuzzWriteObjects(objects.made, bigEndian, typeTrees);
}
