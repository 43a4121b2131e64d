#include "render/lighting/ActiveLights.h"
#include "core/log/LogOutput.h"
#include "render/lighting/Light.h"
#include <algorithm>
#include <limits>

ActiveLight& ActiveLights::Add()
{
    if (lights.size() == lights.capacity())
        lights.reserve(lights.capacity() == 0 ? 1 : lights.capacity() * 2);
    lights.push_back(ActiveLight());
    return lights.back();
}

void ActiveLights::Clear()
{
    lights.clear();
    hasMainLight = false;
    numDirLights = numSpotLights = numPointLights = numOffScreenSpotLights = numOffScreenPointLights = 0;
    hasShadowedDirectionalLight = false;
}

namespace
{
void InitCommon(const Light& light, ActiveLight& out)
{
    out.light = const_cast<Light*>(&light);
    out.lightmapState = light.GetLightmapState();
    out.cullingMask = light.m_CullingMask;
    out.hasCookie = light.HasCookie();
    out.renderMode = light.m_RenderMode;
    out.type = light.m_Type;
    out.importance = light.GetImportance();
}

void InitDirectionalActiveLight(const Light& light, ActiveLight& out)
{
    InitCommon(light, out);
    out.castsShadows = true;
    out.visible = true;
    const float inf = std::numeric_limits<float>::infinity();
    out.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    out.screenRect = Rectf(0, 0, 1, 1);
    out.offScreen = false;
    out.fade = 1.0f;
}

struct LocalLight
{
    Light* light;
    float radius;
    float outside; // distance of the sphere centre outside the planes
};
} // namespace

void GatherActiveLights(const Plane* cullingPlanes, int planeCount, uint32_t cullingMask, ActiveLights& out)
{
    out.Clear();
    LightManager* manager = GetLightManager();
    if (manager == nullptr || manager->GetAllLights().IsEmpty())
        return;

    dynamic_array<Light*> directional(kMemTempAlloc);
    dynamic_array<LocalLight> local(kMemTempAlloc);
    List<Light>& all = manager->GetAllLights();
    for (ListNode<Light>* node = all.Begin(); node != all.End(); node = node->GetNext())
    {
        Light& light = *node->GetOwner();
        if (!IsLightRenderable(light, cullingMask))
            continue;
        if (light.m_Type == kLightDirectional)
            directional.push_back(&light);
        else if (light.m_Type == kLightSpot || light.m_Type == kLightPoint)
        {
            const float radius = light.m_Type == kLightSpot ? light.m_Range * light.m_SpotBoundingFactor : light.m_Range;
            float outside = 0.0f;
            for (int p = 0; p < planeCount; ++p)
                outside = std::max(outside, -cullingPlanes[p].GetDistanceToPoint(light.m_WorldPosition));
            local.push_back(LocalLight{&light, radius, outside});
        }
        else
            LogOutput("Unsupported light type", 0, "", __LINE__, LogModeError, light.instanceID, 0);
    }
    out.lights.reserve(directional.size() + local.size());

    // Directional lights, the brightest first.
    const int main = FindBrightestLight(directional.data(), int(directional.size()));
    out.hasMainLight = main >= 0;
    if (main >= 0)
        InitDirectionalActiveLight(*directional[size_t(main)], out.Add());
    for (size_t i = 0; i < directional.size(); ++i)
    {
        if (int(i) != main)
            InitDirectionalActiveLight(*directional[i], out.Add());
        if (directional[i]->m_ShadowType != 0)
            out.hasShadowedDirectionalLight = true;
    }
    out.numDirLights = int(out.lights.size());

    // Local lights: visible spot, visible point, off-screen spot, off-screen point.
    const struct
    {
        int type;
        bool offScreen;
        int* count;
    } groups[] = {{kLightSpot, false, &out.numSpotLights},
                  {kLightPoint, false, &out.numPointLights},
                  {kLightSpot, true, &out.numOffScreenSpotLights},
                  {kLightPoint, true, &out.numOffScreenPointLights}};
    for (const auto& group : groups)
    {
        for (size_t i = 0; i < local.size(); ++i)
        {
            const LocalLight& entry = local[i];
            if (entry.light->m_Type != group.type)
                continue;
            const bool visible = entry.radius > entry.outside;
            const bool nearby = !visible && entry.outside < 2.0f * entry.radius;
            if (group.offScreen ? !nearby : !visible)
                continue;
            ActiveLight& active = out.Add();
            InitCommon(*entry.light, active);
            active.visible = visible;
            active.offScreen = group.offScreen;
            active.castsShadows = entry.light->m_ShadowType != 0;
            active.localIndex = int(i);
            active.position = entry.light->m_WorldPosition;
            active.range = entry.light->m_Range;
            active.bounds = AABB(entry.light->m_WorldPosition, Vector3f(entry.radius, entry.radius, entry.radius));
            active.screenRect = Rectf(0, 0, 0, 0);
            active.fade = group.offScreen ? 1.0f - (entry.outside - entry.radius) / entry.radius : 1.0f;
            ++*group.count;
        }
    }
}
