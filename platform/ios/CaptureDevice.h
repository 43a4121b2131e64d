#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ios
{
// A rational media time: value / timescale seconds.
struct MediaTime
{
    enum { kValid = 1 };
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    static MediaTime Make(int64_t value, int32_t timescale) { return MediaTime{value, timescale, kValid, 0}; }
    bool IsValid() const { return (flags & kValid) != 0 && timescale > 0; }
    double Seconds() const { return IsValid() ? static_cast<double>(value) / timescale : 0.0; }
    bool operator==(const MediaTime& o) const
    {
        return value == o.value && timescale == o.timescale && flags == o.flags && epoch == o.epoch;
    }
};

struct FrameRateRange
{
    double minFrameRate = 0.0, maxFrameRate = 0.0;
    MediaTime minFrameDuration, maxFrameDuration;
};

// Builds a range whose durations are the reciprocal rates.
FrameRateRange MakeFrameRateRange(int minRate, int maxRate);

struct CaptureFormat
{
    std::vector<FrameRateRange> videoSupportedFrameRateRanges;
};

// Media types and the capture authorization statuses.
extern const char* const kMediaTypeVideo;
extern const char* const kMediaTypeAudio;
enum CaptureAuthorizationStatus
{
    kCaptureNotDetermined = 0, kCaptureRestricted = 1, kCaptureDenied = 2, kCaptureAuthorized = 3,
};

// Session presets by size, and the high-quality preset.
extern const char* const kCaptureSessionPreset352x288;
extern const char* const kCaptureSessionPreset640x480;
extern const char* const kCaptureSessionPreset1280x720;
extern const char* const kCaptureSessionPreset1920x1080;
extern const char* const kCaptureSessionPresetHigh;

// A camera. What it can do is set by tests; what it is told is recorded.
class CaptureDevice
{
public:
    // Authorization for a media type (not determined until set). The query
    // exists from system version 7.0 on.
    static CaptureAuthorizationStatus AuthorizationStatusForMediaType(const std::string& mediaType);
    static bool CanQueryAuthorizationStatus();
    static void SetAuthorizationStatus(const std::string& mediaType, CaptureAuthorizationStatus status);
    static void ResetAuthorizationStatuses();

    std::string uniqueID = "camera";
    bool canMakeInput = true;
    bool canLockForConfiguration = true;
    bool respondsToActiveFormat = true;
    std::optional<CaptureFormat> activeFormat;
    bool respondsToActiveVideoMinFrameDuration = true;
    bool respondsToActiveVideoMaxFrameDuration = true;
    MediaTime activeVideoMinFrameDuration;
    MediaTime activeVideoMaxFrameDuration;

    bool LockForConfiguration();
    void UnlockForConfiguration() { m_Locked = false; }
    bool IsLocked() const { return m_Locked; }
    int LockCount() const { return m_LockCount; }

private:
    bool m_Locked = false;
    int m_LockCount = 0;
};

class CaptureDeviceInput
{
public:
    // None when the device gives no input.
    static std::unique_ptr<CaptureDeviceInput> Make(CaptureDevice& device);
    CaptureDevice& Device() const { return m_Device; }

private:
    explicit CaptureDeviceInput(CaptureDevice& device) : m_Device(device) {}
    CaptureDevice& m_Device;
};

// The pixels of a frame: reference counted, created with one reference.
class PixelBuffer
{
public:
    static PixelBuffer* Create(int width, int height);
    // Pixel buffers alive now.
    static int LiveCount();
    PixelBuffer* Retain();
    void Release();
    int RetainCount() const { return m_Refs.load(std::memory_order_relaxed); }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    PixelBuffer(int width, int height) : m_Width(width), m_Height(height) {}
    ~PixelBuffer();
    int m_Width, m_Height;
    std::atomic<int> m_Refs{1};
};

// One captured or decoded frame; holds a reference to its pixels.
struct SampleBuffer
{
    int width = 0, height = 0;
    double presentationTime = 0.0;
    MediaTime presentationTimeStamp;
    PixelBuffer* imageBuffer = nullptr;

    SampleBuffer() = default;
    SampleBuffer(int w, int h, double time);
    SampleBuffer(const SampleBuffer& o);
    SampleBuffer& operator=(const SampleBuffer& o);
    ~SampleBuffer();
};

// Four-character pixel format code 'BGRA'.
constexpr uint32_t kPixelFormatBGRA = ('B' << 24) | ('G' << 16) | ('R' << 8) | 'A';

class VideoDataOutput
{
public:
    bool alwaysDiscardsLateVideoFrames = false;
    MediaTime minFrameDuration;
    uint32_t pixelFormat = 0;
    // Frames go to the delegate on the main run loop.
    std::function<void(const SampleBuffer&)> sampleBufferDelegate;
};

class CaptureSession
{
public:
    CaptureSession();
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    static const std::vector<CaptureSession*>& Live();
    // Presets every session accepts (all five until set).
    static void SetSupportedPresets(std::vector<std::string> presets);
    static void ResetSupportedPresets();

    bool CanSetSessionPreset(const std::string& preset) const;
    void SetSessionPreset(const std::string& preset) { m_Preset = preset; }
    const std::string& SessionPreset() const { return m_Preset; }

    bool AddInput(CaptureDeviceInput* input);
    bool AddOutput(VideoDataOutput* output);
    void RemoveInput(CaptureDeviceInput* input);
    void RemoveOutput(VideoDataOutput* output);
    const std::vector<CaptureDeviceInput*>& Inputs() const { return m_Inputs; }
    const std::vector<VideoDataOutput*>& Outputs() const { return m_Outputs; }

    void StartRunning() { m_Running = true; }
    void StopRunning() { m_Running = false; }
    bool IsRunning() const { return m_Running; }

private:
    std::string m_Preset = kCaptureSessionPresetHigh;
    std::vector<CaptureDeviceInput*> m_Inputs;
    std::vector<VideoDataOutput*> m_Outputs;
    bool m_Running = false;
};

namespace Inject
{
// Every running session captures a frame of that size; it reaches the
// outputs' delegates on the next run-loop turn. Answers how many outputs
// will receive it.
int CaptureFrame(int width, int height);
}
}
