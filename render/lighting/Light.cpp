#include "render/lighting/Light.h"
#include "core/memory/MemoryMacros.h"

namespace
{
LightManager* g_LightManager = nullptr;
}

void CreateLightManager()
{
    if (g_LightManager == nullptr)
        g_LightManager = QuarnNew<LightManager>(kMemRenderer);
}

void DestroyLightManager()
{
    QuarnDelete(g_LightManager, kMemRenderer);
    g_LightManager = nullptr;
}

LightManager* GetLightManager() { return g_LightManager; }

void Light::AddToManager()
{
    if (g_LightManager != nullptr)
        g_LightManager->AddLight(*this);
}

float Light::GetImportance() const
{
    return m_Intensity * (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b);
}

int Light::GetLightmapState() const
{
    if (m_Type == kLightArea)
        return 2;
    if (!m_ActuallyLightmapped)
        return 0;
    return m_LightmappingMode == 1 ? 1 : 2;
}

bool Light::HasValidShape() const
{
    switch (m_Type)
    {
    case kLightPoint:
        return m_Range >= 1e-8f;
    case kLightSpot:
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    default:
        return true;
    }
}

bool IsLightRenderable(const Light& light, uint32_t cullingMask)
{
    if (light.m_Type == kLightArea)
        return false;
    if (light.m_ActuallyLightmapped && light.m_LightmappingMode != 1)
        return false;
    if ((light.m_CullingMask & cullingMask) == 0)
        return false;
    if (light.m_Intensity < 0.001f)
        return false;
    return light.HasValidShape();
}

int FindBrightestLight(Light* const* lights, int count)
{
    int best = -1;
    float bestValue = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        const Light& light = *lights[i];
        if (light.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float value = light.GetImportance();
        if (light.m_ShadowType != 0)
            value *= 16.0f;
        if (value > bestValue)
        {
            bestValue = value;
            best = i;
        }
    }
    return best;
}

float GetLightImportanceBias(int renderMode)
{
    switch (renderMode)
    {
    case kLightRenderModeImportant:
        return 1000.0f;
    case kLightRenderModeNotImportant:
        return -1000.0f;
    default:
        return 0.0f;
    }
}

float CalculateLightFalloff(const Light& light, float sqrDistance)
{
    return 1.0f / (1.0f + 25.0f / (light.m_Range * light.m_Range) * sqrDistance);
}
