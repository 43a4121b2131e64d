#pragma once
#include "core/math/ColorSpace.h"
#include "core/math/Vector3.h"
#include "core/utility/Hash128.h"

class ImageReference;
class RenderSettings;
namespace Quarn
{
class Material;
}

// The environment lighting the GI kit takes: change detection by hash, and
// the capture into a small cube of linear colours (6 faces +X, -X, +Y, -Y,
// +Z, -Z of resolution^2 texels of four floats, rows as read back).

// sRGB to linear: the sRGB curve below 1 and the 2.2 power from 1 up, so
// values above 1 keep growing.
inline float GammaToLinear(float value) { return GammaToLinearSpace(value); }

// Zero without render settings or ambient intensity; for a skybox ambient
// the skybox hash; for a gradient the three colours; for a flat ambient its
// colour, zero when black.
Hash128 ComputeRenderSettingsEnvironmentHash();
// The skybox material's hash chained with the quantised sun direction, the
// intensity and the colour space.
Hash128 ComputeSkyboxEnvironmentHash(const RenderSettings& settings);
// The saved properties without their textures (scale and offset, floats,
// colours, each by name, in sorted order), the lightmap flags and the
// keywords; zero without a material.
Hash128 ComputeMaterialHash(const Quarn::Material* material);
// (0, 0, -1), or the render settings' sun's (0, 0, -1) in world space.
Vector3f GetGISunDirection(const RenderSettings& settings);

enum GICaptureResult
{
    kGICaptureDone = 0,
    // Render textures are disabled altogether: capturing cannot work.
    kGICaptureUnavailable = 1,
    // No buffer, a lost device or no temporary render texture: a later try
    // may succeed.
    kGICaptureFailed = 2,
};

// Fills the buffer from the current render settings' ambient (resolution n:
// 6 n^2 texels of four floats).
GICaptureResult CaptureEnvironmentWithResult(int resolution, float* buffer);
inline bool CaptureEnvironment(int resolution, float* buffer)
{
    return CaptureEnvironmentWithResult(resolution, buffer) == kGICaptureDone;
}

// Face `face` of the buffer from an image of format 5 (bytes) or 6 (floats)
// whose texels hold A, R, G, B: (k R', k G', k B', 1) with k the scale in
// linear space. Other formats leave the face as it is. The resolution is the
// image's width.
void ConvertEnvironmentFace(float* buffer, float scale, const ImageReference& image, int face);

// The six-sided skybox pass drawn for each of the capture's cube faces (whose
// view axes are the camera's kCubeFaceAxes).
extern const int kGIEnvironmentFacePass[6];
