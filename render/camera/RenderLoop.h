#pragma once
#include "render/camera/ImageFilters.h"

class Camera;
class RenderTexture;

// The render loop of one camera, created with the camera and destroyed with
// it: the camera's image effects and the render targets registered by type
// while the camera renders.
class RenderLoop
{
public:
    enum
    {
        kBuiltinTargetCount = 15,
        // The texture active on the device.
        kBuiltinTargetActive = 1,
        // The camera's own current target, answered by the camera.
        kBuiltinTargetCameraTarget = 2,
    };

    explicit RenderLoop(Camera& camera);
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    Camera& GetCamera() const { return *m_Camera; }
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    const ImageFilters& GetImageFilters() const { return m_ImageFilters; }

    // Types outside 0..14 are ignored by the setter and read as null; type 1
    // reads the texture active on the device.
    void SetBuiltinTarget(int type, RenderTexture* texture);
    RenderTexture* GetBuiltinTarget(int type) const;
    // Gives every registered target back to the temporary-texture pool and
    // clears the slots (at the end of a camera's render).
    void ReleaseBuiltinTargets();

private:
    Camera* m_Camera;
    ImageFilters m_ImageFilters;
    RenderTexture* m_BuiltinTargets[kBuiltinTargetCount];
};
