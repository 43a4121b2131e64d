#pragma once
#include "platform/enlighten/GeoCore.h"
#include <cstdint>

// The interfaces the kit asks its host to implement: the thread group that
// runs the parallel phases of an update, and GPU textures for its outputs.
namespace Enlighten
{
// Answers whether a phase should stop early (between two tasks).
class ILimiter
{
public:
    virtual ~ILimiter() {}
    virtual bool ShouldStop() = 0;
};

// The kit's side of a phase: runs the next pending task of the current phase
// for one thread. Answers 1 when it ran a task, 0 when the phase has none left.
class ITaskWorker
{
public:
    virtual ~ITaskWorker() {}
    virtual int32_t RunNextTask(int32_t threadIndex) = 0;
};

// A thread group: a fixed number of host threads that run the kit's phases.
class IThreadGroup : public Geo::IGeoReleasable
{
public:
    // One per thread of the group, indexed by thread: what that thread does in
    // the current phase. Tasks come from one list shared by all threads.
    struct WorkItem
    {
        ITaskWorker* m_Worker;
        ILimiter* m_Limiter; // may be null
        int32_t m_ThreadIndex;
    };

    // Called once by the kit's update thread when it starts; the context is
    // the kit's own.
    virtual void StartThreads(void* context) = 0;
    // Called by the kit's update thread when it ends.
    virtual void StopThreads() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // Runs one phase: items[i] goes to thread i; returns when every thread is
    // done. The phase name is for the host's profilers.
    virtual void ProcessTasks(WorkItem* items, const wchar_t* phaseName) = 0;
};

// Runs the phase of one work item on the calling thread: tasks until none is
// left or the limiter asks to stop.
inline void RunWorkItem(IThreadGroup::WorkItem& item)
{
    while (item.m_Worker->RunNextTask(item.m_ThreadIndex) == 1)
    {
        if (item.m_Limiter != nullptr && item.m_Limiter->ShouldStop())
            break;
    }
}

// Direct access to the memory of a host texture the kit writes.
class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    // Start of one face (0-5) of a cube map: its mip levels follow each other,
    // rows of mip m are (row pitch >> m) bytes apart.
    virtual void* GetFaceData(int32_t face) = 0;
    virtual int32_t GetRowPitch() = 0;
    // Bytes between slices of a volume texture; -1 when there are none.
    virtual int32_t GetSlicePitch() = 0;
    virtual int32_t GetMipCount() = 0;
    // The kit has written new contents: upload them.
    virtual void Commit() = 0;
    // Notifications: an update of the contents begins, the contents were
    // marked changed, an update ended.
    virtual void OnUpdateBegin() = 0;
    virtual void OnMarkedChanged() = 0;
    virtual void OnUpdateEnd() = 0;
    // Whether the texture is of the kit's texture format code.
    virtual bool IsFormat(int32_t formatCode) = 0;
};

class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetTextureUpdater() = 0;
};

// Texture format codes of the kit.
enum TextureFormat
{
    kTextureFormatRgba8 = 4,
    kTextureFormatRgbm8 = 6, // 8-bit RGBM, bytes R, G, B, M; range 5
};

// The host's factory of GPU textures. Any creation may answer null.
class IGpuTextureAllocator : public Geo::NonCopyable
{
public:
    virtual ~IGpuTextureAllocator() {}
    virtual IGpuTexture* CreateTexture2D(int32_t width, int32_t height, int32_t formatCode) = 0;
    virtual IGpuTexture* CreateTexture3D(int32_t width, int32_t height, int32_t depth, int32_t formatCode) = 0;
    virtual IGpuTexture* CreateCubeMapTexture(int32_t resolution, int32_t formatCode) = 0;
    virtual IGpuTexture* CreateTextureArray(int32_t width, int32_t height, int32_t layers, int32_t formatCode) = 0;
};
} // namespace Enlighten
