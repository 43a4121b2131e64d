#pragma once
#include "core/math/Vector3.h"

class Shader;
struct CullingParameters;

// What shadow-caster culling of one camera needs to know about the camera.
// Per-light caster records exist only for active lights that cast shadows;
// the caster culling itself comes with the shadow maps, so the record holds
// the camera's side only.
struct ShadowCullData
{
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    const Shader* replacementShader = nullptr;
    int replacementTagID = -1;
    const CullingParameters* cullingParameters = nullptr;
};

// Sets the record up for a camera at the position with its replacement
// shader and culling parameters.
inline void PrepareShadowCullingData(ShadowCullData& data, const Vector3f& cameraPosition, const Shader* replacement,
                                     int replacementTagID, const CullingParameters& parameters)
{
    data.cameraPosition = cameraPosition;
    data.replacementShader = replacement;
    data.replacementTagID = replacementTagID;
    data.cullingParameters = &parameters;
}
