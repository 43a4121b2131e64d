#pragma once
#include "core/math/AABB.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "gfx/device/GfxDeviceTypes.h"
#include <cstdint>

class BaseRenderer;

// One reflection probe as an object sees it: the probe's box, its cube
// texture and decode values, its position and whether the box projects.
struct ObjectReflectionProbe
{
    Vector3f boxCenter = Vector3f(0, 0, 0);
    Vector3f boxExtents = Vector3f(0, 0, 0);
    int64_t textureID = 0;
    Vector4f hdrDecode = Vector4f(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0);
    float boxProjection = 0.0f;

    bool operator==(const ObjectReflectionProbe& o) const;
    bool operator!=(const ObjectReflectionProbe& o) const { return !(*this == o); }
};

// The two probes an object blends between, and the weight of the first.
struct ObjectReflectionProbes
{
    ObjectReflectionProbe probes[2];
    float blendWeight = 0.0f;

    bool operator==(const ObjectReflectionProbes& o) const
    {
        return probes[0] == o.probes[0] && probes[1] == o.probes[1] && blendWeight == o.blendWeight;
    }
    bool operator!=(const ObjectReflectionProbes& o) const { return !(*this == o); }
};

// The process-wide reflection-probe manager, created by the render settings
// class's initialise hook and destroyed by its clean-up hook. No reflection
// probe component exists in this system, so the manager holds no probes: it
// keeps the default reflection (the built-in black cube unless another
// texture is set) and hands out the default record.
class ReflectionProbes
{
public:
    ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // The default reflection texture (0: the built-in black cube) and its
    // intensity; the default record follows them.
    void SetDefaultTexture(TextureID texture, float intensity);
    float GetDefaultReflectionIntensity() const { return m_DefaultIntensity; }
    // Both entries the default entry: centre 0, infinite extents, the
    // default texture with its decode values, position 0, no box
    // projection; blend weight 0.
    const ObjectReflectionProbes& GetDefaultRecord();

    // The probes of a renderer with its world bounds: the default record for
    // a renderer that uses no probes; with no probe to choose from, the
    // default record with blend weight 1.
    void GetObjectReflectionProbes(const BaseRenderer& renderer, const AABB& worldBounds,
                                   ObjectReflectionProbes& out);

private:
    void UpdateDefaultRecord();

    TextureID m_DefaultTexture;
    float m_DefaultIntensity;
    ObjectReflectionProbes m_DefaultRecord;
};

// The manager; GetReflectionProbesPtr answers null outside the render
// settings class's life.
ReflectionProbes& GetReflectionProbes();
ReflectionProbes* GetReflectionProbesPtr();
void CreateReflectionProbes();
void DestroyReflectionProbes();
