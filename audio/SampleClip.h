#pragma once
#include "files/StreamedResource.h"
#include "scene/NamedObject.h"
#include <atomic>
#include <cstdint>

// Base of the sound assets: the description of one piece of stored sound and
// where its data lies. The data itself is not opened here: the resource path
// is kept as read (it names a file of the data folder or of a loaded bundle;
// StreamedResource::ResolveSourcePath refuses anything else when a reader
// opens it). Its stored form is the NamedObject part only; AudioClip stores
// the fields.
class SampleClip : public NamedObject
{
    QUARN_DECLARE_OBJECT(SampleClip, NamedObject)
public:
    SampleClip(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void InitializeClass() {}
    static void CleanupClass() {}

    // 0 = decode into memory when loaded, 1 = keep compressed in memory,
    // 2 = stream from the file.
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int m_LoadType = 0;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int m_CompressionFormat = 0;
    // Sources add one each time they obtain a channel for the clip.
    std::atomic<int> m_PlayCount{0};
};
