#pragma once
#include <cstdint>

// Per-frame draw statistics of a device, its screen memory figures and the
// frame timing.
class GfxDeviceStats
{
public:
    // Reset by ResetDrawStats, copied by the device's save and restore.
    struct DrawStats
    {
        int32_t renderTargetChanges;
        int32_t bufferUploads[4];       // kept by the back ends
        int32_t calls;                  // DrawBuffers calls
        // ranges drawn, primitives (twice), vertices
        int32_t ranges;
        int32_t rangePrimitives;
        int32_t rangePrimitivesAlt;
        int32_t rangeVertices;
        // static and dynamic batches
        int32_t batches;
        int32_t batchedDraws;
        int32_t batchedPrimitives;
        int32_t batchedVertices;
        // draws added by AddBatchStats
        int32_t draws;
        int32_t subMeshes;
        int32_t primitives;
        int32_t vertices;
        int32_t setPassCalls;
        int64_t timeAccumulator;
        int64_t dynamicBatchingTime;    // host clock ticks
        int32_t clientValue;            // the threaded client's own figures
        int64_t clientValues[2];
        int32_t backEndCounters[16];
        // meshes and vertices skinned on the GPU
        int32_t skinnedMeshes;
        int32_t skinnedVertices;
        // shadow-caster parts drawn into shadow maps
        int32_t shadowCasters;
    };

    // Screen memory figures; not reset with the draw counters.
    struct ScreenStats
    {
        int32_t width = 64;
        int32_t height = 64;
        int32_t frontBytesPerPixel = 4;
        int32_t backBytesPerPixel = 4;
        int32_t depthBytesPerPixel = 4;
        int32_t samples = 0;
        int32_t totalBytes = 49152;
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    // Stores the size; each of the other figures only when it is not negative.
    // total = width * height * (front + max(samples, 1) * (back + depth)).
    virtual void SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                 int depthBytesPerPixel, int samples);

    void ResetDrawStats();
    void BeginFrameStats(double now);
    void EndFrameStats(double now);
    // Takes time that did not go into the frame's work (seconds spent blocked
    // on a command stream) off the accumulated frame time.
    void SubtractFrameTime(double seconds) { m_AccumulatedFrameTime -= static_cast<float>(seconds); }
    // Copies the draw counters, the accumulated frame time and the copied
    // value from another record.
    void CopyDrawStatsFrom(const GfxDeviceStats& other);

    // (1, n, p, v) to the draw group and to the batch group.
    void AddBatchStats(int primitives, int vertices, int subMeshes);
    void AddStaticBatchStats(int primitives, int vertices, int subMeshes);
    void IncrementSetPassCount() { ++m_Draw.setPassCalls; }
    // One mesh of that many vertices skinned on the GPU.
    void AddSkinningStats(int vertices)
    {
        m_Draw.skinnedMeshes += 1;
        m_Draw.skinnedVertices += vertices;
    }

    // Shadow-caster parts sorted for drawing into one shadow map view.
    void AddShadowCasterStats(int count) { m_Draw.shadowCasters += count; }

    DrawStats& GetDrawStats() { return m_Draw; }
    const DrawStats& GetDrawStats() const { return m_Draw; }
    const ScreenStats& GetScreenStats() const { return m_Screen; }
    double GetFrameStartTime() const { return m_FrameStartTime; }
    float GetAccumulatedFrameTime() const { return m_AccumulatedFrameTime; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    int32_t GetCopiedValue() const { return m_CopiedValue; }
    void SetCopiedValue(int32_t value) { m_CopiedValue = value; }

private:
    DrawStats m_Draw;
    ScreenStats m_Screen;
    double m_FrameStartTime;
    float m_AccumulatedFrameTime;
    int32_t m_CopiedValue;
    bool m_InsideFrame;
};

// The clock of the frame statistics: seconds since start-up. Tests install
// their own; null restores the monotonic clock.
typedef double (*GfxStatsClock)();
void SetGfxStatsClock(GfxStatsClock clock);
double GetGfxStatsTime();
