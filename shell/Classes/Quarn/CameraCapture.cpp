#include "shell/Classes/Quarn/CameraCapture.h"
#include "core/log/LogOutput.h"
#include "render/textures/Texture2D.h"
#include "shell/player/CaptureAuthorization.h"
#include <cmath>
#include <limits>

namespace
{
struct CapturePreset
{
    int width;
    const char* preset;
};

const CapturePreset* Presets()
{
    static const CapturePreset presets[4] = {
        {352, ios::kCaptureSessionPreset352x288},
        {640, ios::kCaptureSessionPreset640x480},
        {1280, ios::kCaptureSessionPreset1280x720},
        {1920, ios::kCaptureSessionPreset1920x1080},
    };
    return presets;
}

// Each frame's texture goes to the engine's camera-texture record.
void UpdateCameraTexture(void* userData, intptr_t texture)
{
    WebCamUpdateNativeTexture(texture, static_cast<WebCamTextureRecord*>(userData));
}

CameraTextureUpdateFunction g_CameraTextureUpdate = &UpdateCameraTexture;
}

CameraTextureUpdateFunction SetCameraTextureUpdate(CameraTextureUpdateFunction update)
{
    const CameraTextureUpdateFunction previous = g_CameraTextureUpdate;
    g_CameraTextureUpdate = update;
    return previous;
}

CameraCaptureController::CameraCaptureController() = default;

CameraCaptureController::~CameraCaptureController()
{
    stop();
}

bool CameraCaptureController::initCapture(ios::CaptureDevice* device, int width, int height, float fps)
{
    if (GetCaptureAuthorizationStatus(kCaptureMediaVideo) == 2 || device == nullptr)
        return false;
    m_CaptureDevice = device;
    m_CaptureInput = ios::CaptureDeviceInput::Make(*device);
    m_CaptureOutput = std::make_unique<ios::VideoDataOutput>();
    if (!m_CaptureInput || !m_CaptureOutput)
    {
        m_CaptureDevice = nullptr;
        m_CaptureInput.reset();
        m_CaptureOutput.reset();
        return false;
    }
    m_CaptureOutput->alwaysDiscardsLateVideoFrames = true;

    if (device->LockForConfiguration())
    {
        if (std::optional<ios::FrameRateRange> range = pickFrameRateRange(fps))
        {
            if (device->respondsToActiveVideoMinFrameDuration)
                device->activeVideoMinFrameDuration = range->minFrameDuration;
            if (device->respondsToActiveVideoMaxFrameDuration)
                device->activeVideoMaxFrameDuration = range->maxFrameDuration;
        }
        else
        {
            ios::MediaTime duration = MinFrameDurationForRate(fps);
            if (duration.IsValid())
                m_CaptureOutput->minFrameDuration = duration;
        }
        device->UnlockForConfiguration();
    }

    m_CaptureOutput->sampleBufferDelegate = [this](const ios::SampleBuffer& buffer) { captureOutput(buffer); };
    m_CaptureOutput->pixelFormat = ios::kPixelFormatBGRA;

    m_CaptureSession = std::make_unique<ios::CaptureSession>();
    m_CaptureSession->AddInput(m_CaptureInput.get());
    m_CaptureSession->AddOutput(m_CaptureOutput.get());
    m_CaptureSession->SetSessionPreset(pickPresetFromWidth(width, height));

    // A controller configured again drops the sampling state it had.
    VideoSamplingRelease(&m_CMVideoSampling);
    VideoSamplingInit(&m_CMVideoSampling);
    m_Width = m_Height = 0;
    return true;
}

ios::MediaTime CameraCaptureController::MinFrameDurationForRate(float rate)
{
    if (!(rate > 0.0f))
        return ios::MediaTime{};
    // One frame per 1/rate seconds. Whole rates keep a timescale of the rate
    // itself; rates below one frame a second would truncate to a timescale
    // of zero, so their duration is given in milliseconds.
    if (rate >= 1.0f)
    {
        float clamped = std::min(rate, static_cast<float>(std::numeric_limits<int32_t>::max()));
        return ios::MediaTime::Make(1, static_cast<int32_t>(clamped));
    }
    return ios::MediaTime::Make(std::llround(1000.0 / rate), 1000);
}

void CameraCaptureController::start()
{
    if (m_CaptureSession)
        m_CaptureSession->StartRunning();
}

void CameraCaptureController::pause()
{
    if (m_CaptureSession)
        m_CaptureSession->StopRunning();
}

void CameraCaptureController::stop()
{
    if (m_CaptureSession)
    {
        m_CaptureSession->StopRunning();
        m_CaptureSession->RemoveInput(m_CaptureInput.get());
        m_CaptureSession->RemoveOutput(m_CaptureOutput.get());
    }
    m_CaptureDevice = nullptr;
    m_CaptureInput.reset();
    m_CaptureOutput.reset();
    m_CaptureSession.reset();
    VideoSamplingRelease(&m_CMVideoSampling);
}

std::string CameraCaptureController::pickPresetFromWidth(int width, int) const
{
    int bestWidth = -10000;
    const char* choice = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        const CapturePreset& preset = Presets()[i];
        if (std::abs(preset.width - width) >= std::abs(bestWidth - width))
            continue;
        if (m_CaptureSession && m_CaptureSession->CanSetSessionPreset(preset.preset))
        {
            bestWidth = preset.width;
            choice = preset.preset;
        }
    }
    if (choice == nullptr)
    {
        ReportError(LogModeAssert, 125, "Cannot pick capture preset");
        return ios::kCaptureSessionPresetHigh;
    }
    return choice;
}

std::optional<ios::FrameRateRange> CameraCaptureController::pickFrameRateRange(float rate) const
{
    if (m_CaptureDevice == nullptr || !m_CaptureDevice->respondsToActiveFormat || !m_CaptureDevice->activeFormat)
        return std::nullopt;
    const auto& ranges = m_CaptureDevice->activeFormat->videoSupportedFrameRateRanges;
    const ios::FrameRateRange* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const ios::FrameRateRange& range : ranges)
    {
        double clamped = std::min(std::max(static_cast<double>(rate), range.minFrameRate), range.maxFrameRate);
        double distance = std::fabs(rate - clamped);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = &range;
        }
    }
    if (best == nullptr)
    {
        ReportError(LogModeAssert, 156, "Cannot pick frame rate range");
        if (ranges.empty())
            return std::nullopt;
        return ranges.front();
    }
    return *best;
}

void CameraCaptureController::captureOutput(const ios::SampleBuffer& buffer)
{
    size_t width = 0, height = 0;
    uintptr_t texture = VideoSamplingTakeBuffer(&m_CMVideoSampling, &buffer, &width, &height);
    m_Width = width;
    m_Height = height;
    if (g_CameraTextureUpdate != nullptr)
        g_CameraTextureUpdate(m_UserData, static_cast<intptr_t>(texture));
}
