/*
 * Simulates a camera pipeline: sessions tie inputs to outputs, and injected frames travel through
 * them to the outputs' delegates. Authorization statuses, supported presets and the list of live
 * sessions are process-wide state shared by all devices and sessions. A session enters the live
 * list when constructed and leaves it when destroyed, and injection walks that list. Frames carry
 * reference-counted pixels, so copies of a frame share one pixel buffer, which goes with its last
 * holder.
 */
#include "platform/ios/CaptureDevice.h"
#include "platform/ios/Device.h"
#include "platform/ios/Host.h"
#include <algorithm>
#include <cmath>
#include <map>

namespace ios
{
const char* const kMediaTypeVideo = "vide";
const char* const kMediaTypeAudio = "soun";
const char* const kCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
const char* const kCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const kCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const char* const kCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
const char* const kCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

namespace
{
std::map<std::string, CaptureAuthorizationStatus>& Statuses()
{
    static std::map<std::string, CaptureAuthorizationStatus> statuses;
    return statuses;
}

std::vector<std::string> AllPresets()
{
    return {kCaptureSessionPreset352x288, kCaptureSessionPreset640x480, kCaptureSessionPreset1280x720,
            kCaptureSessionPreset1920x1080, kCaptureSessionPresetHigh};
}

std::vector<std::string>& SupportedPresets()
{
    static std::vector<std::string> presets = AllPresets();
    return presets;
}

// The pointers are not owned. The session constructor makes the first call, so the vector is
// complete before any session is and outlives even sessions with static storage.
std::vector<CaptureSession*>& LiveSessions()
{
    static std::vector<CaptureSession*> sessions;
    return sessions;
}
}

// Rates 15 to 30 give durations from 1/30 to 1/15 second. A rate of 0 gives a duration with
// timescale 0, which IsValid rejects and Seconds reads as 0.
FrameRateRange MakeFrameRateRange(int minRate, int maxRate)
{
    FrameRateRange range;
    range.minFrameRate = minRate;
    range.maxFrameRate = maxRate;
    // The shortest frame duration belongs to the highest rate.
    range.minFrameDuration = MediaTime::Make(1, maxRate);
    range.maxFrameDuration = MediaTime::Make(1, minRate);
    return range;
}

CaptureAuthorizationStatus CaptureDevice::AuthorizationStatusForMediaType(const std::string& mediaType)
{
    // Looks up with find, not the index operator, so that asking about an unset type adds no
    // entry.
    auto found = Statuses().find(mediaType);
    return found != Statuses().end() ? found->second : kCaptureNotDetermined;
}

bool CaptureDevice::CanQueryAuthorizationStatus()
{
    Device* device = Device::Current();
    return device != nullptr && device->SystemVersionAtLeast("7.0");
}

void CaptureDevice::SetAuthorizationStatus(const std::string& mediaType, CaptureAuthorizationStatus status)
{
    Statuses()[mediaType] = status;
}

void CaptureDevice::ResetAuthorizationStatuses()
{
    Statuses().clear();
}

bool CaptureDevice::LockForConfiguration()
{
    if (!canLockForConfiguration)
        return false;
    // Locks do not nest: after two locks one unlock clears the flag, while the count stays at 2
    // because it records successful locks only.
    m_Locked = true;
    ++m_LockCount;
    return true;
}

// The input keeps a reference to the device, so the device must outlive it. canMakeInput is read
// only here; changing it later leaves existing inputs alone.
std::unique_ptr<CaptureDeviceInput> CaptureDeviceInput::Make(CaptureDevice& device)
{
    if (!device.canMakeInput)
        return nullptr;
    return std::unique_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device));
}

CaptureSession::CaptureSession()
{
    LiveSessions().push_back(this);
}

CaptureSession::~CaptureSession()
{
    auto& live = LiveSessions();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

const std::vector<CaptureSession*>& CaptureSession::Live()
{
    return LiveSessions();
}

void CaptureSession::SetSupportedPresets(std::vector<std::string> presets)
{
    // Replaces the whole list for existing sessions too; an empty list makes every preset
    // unsupported.
    SupportedPresets() = std::move(presets);
}

void CaptureSession::ResetSupportedPresets()
{
    SupportedPresets() = AllPresets();
}

bool CaptureSession::CanSetSessionPreset(const std::string& preset) const
{
    const auto& presets = SupportedPresets();
    return std::find(presets.begin(), presets.end(), preset) != presets.end();
}

bool CaptureSession::AddInput(CaptureDeviceInput* input)
{
    // Null and an input already present are refused, so each pointer is held at most once. The
    // session does not own it: remove it before destroying the input.
    if (input == nullptr || std::find(m_Inputs.begin(), m_Inputs.end(), input) != m_Inputs.end())
        return false;
    m_Inputs.push_back(input);
    return true;
}

bool CaptureSession::AddOutput(VideoDataOutput* output)
{
    if (output == nullptr || std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
        return false;
    m_Outputs.push_back(output);
    return true;
}

void CaptureSession::RemoveInput(CaptureDeviceInput* input)
{
    m_Inputs.erase(std::remove(m_Inputs.begin(), m_Inputs.end(), input), m_Inputs.end());
}

void CaptureSession::RemoveOutput(VideoDataOutput* output)
{
    m_Outputs.erase(std::remove(m_Outputs.begin(), m_Outputs.end(), output), m_Outputs.end());
}

namespace Inject
{
// Runs in two steps: outputs are chosen and counted now, and delivery is posted to the main run
// loop. The count is a forecast, since a session stopped or an output removed before that turn
// gets no frame. Without a host nothing is posted.
int CaptureFrame(int width, int height)
{
    Host* host = Host::Current();
    if (host == nullptr)
        return 0;
    SampleBuffer buffer(width, height, host->GetClock().Now());
    int receivers = 0;
    for (CaptureSession* session : LiveSessions())
    {
        if (!session->IsRunning())
            continue;
        for (VideoDataOutput* output : session->Outputs())
        {
            if (!output->sampleBufferDelegate)
                continue;
            ++receivers;
            // The session may be gone by the time the frame arrives: look the
            // output up again then.
            host->MainRunLoop().Post([session, output, buffer]() {
                auto& live = LiveSessions();
                // The session pointer may dangle, so it is compared with the live list before it
                // is dereferenced; the order of the two tests matters.
                if (std::find(live.begin(), live.end(), session) == live.end() || !session->IsRunning())
                    return;
                const auto& outputs = session->Outputs();
                if (std::find(outputs.begin(), outputs.end(), output) == outputs.end())
                    return;
                // The delegate is tested again because it can be cleared between posting and
                // delivery.
                if (output->sampleBufferDelegate)
                    output->sampleBufferDelegate(buffer);
            });
        }
    }
    return receivers;
}
}
}

namespace ios
{
namespace
{
int g_LivePixelBuffers = 0;
}

PixelBuffer* PixelBuffer::Create(int width, int height)
{
    ++g_LivePixelBuffers;
    return new PixelBuffer(width, height);
}

PixelBuffer::~PixelBuffer()
{
    --g_LivePixelBuffers;
}

int PixelBuffer::LiveCount()
{
    return g_LivePixelBuffers;
}

PixelBuffer* PixelBuffer::Retain()
{
    // Relaxed order is enough because the caller already holds a reference, which keeps the buffer
    // alive meanwhile.
    m_Refs.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void PixelBuffer::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Acquire-release order makes other holders' earlier writes visible before the delete.
    if (m_Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// The time stamp is rounded to the nearest 1/600 second: 1.5 seconds becomes 900/600. The new
// pixel buffer's initial reference belongs to this frame, so it is not retained again.
SampleBuffer::SampleBuffer(int w, int h, double time)
    : width(w), height(h), presentationTime(time), presentationTimeStamp(MediaTime::Make(std::llround(time * 600.0), 600)),
      imageBuffer(PixelBuffer::Create(w, h))
{
}

SampleBuffer::SampleBuffer(const SampleBuffer& o)
    : width(o.width), height(o.height), presentationTime(o.presentationTime),
      presentationTimeStamp(o.presentationTimeStamp), imageBuffer(o.imageBuffer ? o.imageBuffer->Retain() : nullptr)
{
}

SampleBuffer& SampleBuffer::operator=(const SampleBuffer& o)
{
    if (this != &o)
    {
        PixelBuffer* old = imageBuffer;
        // Takes the new reference before dropping the old one. If both frames already share a
        // buffer with two references, its count goes 2, 3, 2.
        imageBuffer = o.imageBuffer ? o.imageBuffer->Retain() : nullptr;
        if (old)
            old->Release();
        width = o.width;
        height = o.height;
        presentationTime = o.presentationTime;
        presentationTimeStamp = o.presentationTimeStamp;
    }
    return *this;
}

SampleBuffer::~SampleBuffer()
{
    if (imageBuffer)
        imageBuffer->Release();
}
}
