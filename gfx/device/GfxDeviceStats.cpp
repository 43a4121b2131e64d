/*
 * Collects a device's draw counters, screen memory figures and frame times, and supplies the clock
 * for them. The caller passes the time into the begin and end of a frame, so the record itself
 * does not read the clock.
 */
#include "gfx/device/GfxDeviceStats.h"
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace
{
double MonotonicSecondsSinceFirstCall()
{
    // Set during the first call, so the fallback clock starts near zero then.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

GfxStatsClock gStatsClock = nullptr;
}  // namespace

void SetGfxStatsClock(GfxStatsClock clock)
{
    gStatsClock = clock;
}

double GetGfxStatsTime()
{
    return gStatsClock != nullptr ? gStatsClock() : MonotonicSecondsSinceFirstCall();
}

GfxDeviceStats::GfxDeviceStats()
    : m_FrameStartTime(0.0), m_AccumulatedFrameTime(0.0f), m_CopiedValue(0), m_InsideFrame(false)
{
    ResetDrawStats();
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                     int depthBytesPerPixel, int samples)
{
    m_Screen.width = width;
    m_Screen.height = height;
    if (backBytesPerPixel >= 0)
        m_Screen.backBytesPerPixel = backBytesPerPixel;
    if (frontBytesPerPixel >= 0)
        m_Screen.frontBytesPerPixel = frontBytesPerPixel;
    if (depthBytesPerPixel >= 0)
        m_Screen.depthBytesPerPixel = depthBytesPerPixel;
    if (samples >= 0)
        m_Screen.samples = samples;
    // Computed wide and saturated so that a very large surface cannot wrap.
    const int64_t perPixel = int64_t(m_Screen.frontBytesPerPixel) +
                             int64_t(std::max(m_Screen.samples, 1)) * (int64_t(m_Screen.backBytesPerPixel) + m_Screen.depthBytesPerPixel);
    // With 1920 x 1080, 4 bytes each for front, back and depth and 4 samples, a pixel takes 4 + 4
    // * 8 = 36 bytes and the total is 74649600.
    const int64_t total = int64_t(width) * int64_t(height) * perPixel;
    m_Screen.totalBytes = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

void GfxDeviceStats::ResetDrawStats()
{
    // Works because DrawStats holds plain integers only; a member with a constructor would break
    // it.
    memset(&m_Draw, 0, sizeof(m_Draw));
}

void GfxDeviceStats::BeginFrameStats(double now)
{
    m_InsideFrame = true;
    m_FrameStartTime = now;
}

void GfxDeviceStats::EndFrameStats(double now)
{
    m_InsideFrame = false;
    // Adds to earlier frames; ResetDrawStats does not clear this sum.
    m_AccumulatedFrameTime += static_cast<float>(now - m_FrameStartTime);
}

void GfxDeviceStats::CopyDrawStatsFrom(const GfxDeviceStats& other)
{
    // Screen figures, frame start and the inside-frame flag keep their own values.
    m_Draw = other.m_Draw;
    m_AccumulatedFrameTime = other.m_AccumulatedFrameTime;
    m_CopiedValue = other.m_CopiedValue;
}

void GfxDeviceStats::AddBatchStats(int primitives, int vertices, int subMeshes)
{
    m_Draw.draws += 1;
    m_Draw.subMeshes += subMeshes;
    m_Draw.primitives += primitives;
    m_Draw.vertices += vertices;
}

void GfxDeviceStats::AddStaticBatchStats(int primitives, int vertices, int subMeshes)
{
    m_Draw.batches += 1;
    m_Draw.batchedDraws += subMeshes;
    m_Draw.batchedPrimitives += primitives;
    m_Draw.batchedVertices += vertices;
}
