#pragma once
#include "audio/sound/SoundHandle.h"
#include "core/utility/LinkedList.h"
#include "files/StreamedResource.h"
#include "scene/NamedObject.h"
#include <atomic>
#include <cstdint>

// Base of the sound assets: the description of one piece of stored sound,
// where its data lies (the resource path names a file of the data folder or
// of a loaded bundle; StreamedResource::ResolveSourcePath refuses anything
// else when the kit opens it) and the kit sound opened from it through the
// sound manager. Its stored form is the NamedObject part only; AudioClip
// stores the fields.
class SampleClip : public NamedObject
{
    QUARN_DECLARE_OBJECT(SampleClip, NamedObject)
public:
    SampleClip(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_ModifiedClipNode(this) {}
    ~SampleClip() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    // Leaves the sound manager's list of clips loaded at run time.
    void ReleaseBeforeDelete() override;
    // 0 with audio disabled, else the load state of m_Sound.
    virtual int GetLoadState() const;

    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    // 0 = decode into memory when loaded, 1 = keep compressed in memory,
    // 2 = stream from the file.
    int m_LoadType = 0;
    SoundHandle m_Sound;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int m_CompressionFormat = 0;
    ListNode<SampleClip> m_ModifiedClipNode;
    // Sources add one each time they obtain a channel for the clip.
    std::atomic<int> m_PlayCount{0};
    // The data was loaded at run time by AudioClip::LoadAudioData.
    bool m_LoadedOnDemand = false;
};
