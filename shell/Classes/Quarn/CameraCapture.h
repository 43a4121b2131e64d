#pragma once
#include "platform/ios/CaptureDevice.h"
#include "shell/Classes/Quarn/CMVideoSampling.h"
#include <cstdint>
#include <memory>
#include <string>

// Captures frames from a camera with a capture session. The session preset
// follows the requested width and the frame-rate range the requested rate.
// Frames arrive on the main run loop; each becomes the sampling's texture and
// is handed to the engine's camera-texture record (userData) through the
// camera-texture update. Main thread only.
// The engine's camera-texture update: receives each captured frame's texture
// name (0 when none could be made) for the record a controller feeds. The
// engine's WebCamUpdateNativeTexture is installed from the start, with the
// controller's user data as its camera-texture record; null uninstalls it
// (frames are then sampled but go nowhere). Answers the update it replaced.
using CameraTextureUpdateFunction = void (*)(void* userData, intptr_t texture);
CameraTextureUpdateFunction SetCameraTextureUpdate(CameraTextureUpdateFunction update);

class CameraCaptureController
{
public:
    CameraCaptureController();
    ~CameraCaptureController();
    CameraCaptureController(const CameraCaptureController&) = delete;
    CameraCaptureController& operator=(const CameraCaptureController&) = delete;

    // Builds the session; false when capture is refused or the device gives
    // no input (the controller then stays unconfigured).
    bool initCapture(ios::CaptureDevice* device, int width, int height, float fps);
    void start();
    void pause();
    // Drops the session, its input and output, and the device.
    void stop();

    std::string pickPresetFromWidth(int width, int height) const;
    // The supported range closest to the rate, or none.
    std::optional<ios::FrameRateRange> pickFrameRateRange(float rate) const;
    // The output's shortest frame time for a rate that no range limits:
    // 1 / rate seconds; invalid (no limit) for a rate that is not positive.
    static ios::MediaTime MinFrameDurationForRate(float rate);

    void captureOutput(const ios::SampleBuffer& buffer);

    ios::CaptureDevice* captureDevice() const { return m_CaptureDevice; }
    ios::CaptureSession* captureSession() const { return m_CaptureSession.get(); }
    ios::CaptureDeviceInput* captureInput() const { return m_CaptureInput.get(); }
    ios::VideoDataOutput* captureOutputObject() const { return m_CaptureOutput.get(); }
    void* userData() const { return m_UserData; }
    void setUserData(void* userData) { m_UserData = userData; }
    uint64_t width() const { return m_Width; }
    uint64_t height() const { return m_Height; }
    const CMVideoSampling& videoSampling() const { return m_CMVideoSampling; }

private:
    ios::CaptureDevice* m_CaptureDevice = nullptr;
    std::unique_ptr<ios::CaptureSession> m_CaptureSession;
    std::unique_ptr<ios::CaptureDeviceInput> m_CaptureInput;
    std::unique_ptr<ios::VideoDataOutput> m_CaptureOutput;
    CMVideoSampling m_CMVideoSampling;
    void* m_UserData = nullptr;
    uint64_t m_Width = 0;
    uint64_t m_Height = 0;
};
