/*
 * Picks the lights that count for GI and reduces each to a 128-bit hash, so that a change shows up
 * as a different hash. CollectGILights refreshes the cached transform that ComputeLightHash reads,
 * so a light should be collected before it is hashed.
 */
#include "render/lighting/gi/GILights.h"
#include "render/lighting/Light.h"
#include "scene/GameObject.h"

// For example, 0.0014 becomes 1.9 and is cut to 1, the same as 0.001.
int32_t QuantizeGIValue(float value) { return int32_t(value * 1000.0f + 0.5f); }

void CollectGILights(int mask, dynamic_array<Light*>& lights)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    List<Light>& all = manager->GetAllLights();
    for (ListNode<Light>* node = all.Begin(); node != all.End(); node = node->GetNext())
    {
        Light* light = node->GetOwner();
        if (light == nullptr || light->IsPersistent() || !light->GetEnabled())
            continue;
        const Quarn::GameObject* owner = light->GetGameObjectPtr();
        if (owner != nullptr && !owner->IsActiveInHierarchy())
            continue;
        const int mode = light->GetLightmappingMode();
        // Every bit of the mode must be in the mask: mask 3 takes modes 1, 2 and 3 but not 4, and
        // a mode of 0 passes any mask.
        if ((mask & mode) != mode)
            continue;
        // A light turned since a camera last gathered it is hashed as it is now.
        light->UpdateTransformCache();
        lights.push_back(light);
    }
}

Hash128 ComputeLightHash(const Light& light)
{
    uint64_t h1 = 0, h2 = 0;
    const int32_t type = light.m_Type;
    GIHashChain(&type, sizeof type, h1, h2);

    Matrix4x4f matrix = light.m_WorldToLight;
    if (light.m_Type == kLightDirectional)
    {
        // With the last column set to (0, 0, 0, 1), moving a directional light leaves its hash
        // alone, while turning it still changes it.
        matrix.Get(0, 3) = 0.0f;
        matrix.Get(1, 3) = 0.0f;
        matrix.Get(2, 3) = 0.0f;
        matrix.Get(3, 3) = 1.0f;
    }
    int32_t quantized[16];
    for (int i = 0; i < 16; ++i)
        quantized[i] = QuantizeGIValue(matrix[i]);
    // The matrix is hashed on its own from zero seeds, and only the 16-byte result joins the main
    // chain.
    uint64_t m1 = 0, m2 = 0;
    GIHashChain(quantized, sizeof quantized, m1, m2);
    uint64_t matrixHash[2] = {m1, m2};
    GIHashChain(matrixHash, sizeof matrixHash, h1, h2);

    GIHashChain(&light.m_Range, sizeof(float), h1, h2);
    GIHashChain(&light.m_SpotAngle, sizeof(float), h1, h2);
    const float color[4] = {light.m_Color.r, light.m_Color.g, light.m_Color.b, light.m_Color.a};
    GIHashChain(color, sizeof color, h1, h2);
    GIHashChain(&light.m_Intensity, sizeof(float), h1, h2);
    GIHashChain(&light.m_BounceIntensity, sizeof(float), h1, h2);
    const int32_t shadowType = light.m_ShadowType;
    GIHashChain(&shadowType, sizeof shadowType, h1, h2);
    const uint8_t zeros[16] = {};
    // These constant bytes tell no lights apart, but each step still stirs the running pair, so
    // removing or merging them changes every light's hash.
    GIHashChain(zeros, 4, h1, h2);
    GIHashChain(zeros, 4, h1, h2);
    GIHashChain(zeros, 8, h1, h2);
    const int32_t seal = kGIHashSeal;
    GIHashChain(&seal, sizeof seal, h1, h2);
    return Hash128(h1, h2);
}
