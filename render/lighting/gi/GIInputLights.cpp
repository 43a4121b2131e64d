/*
 * Turns engine lights into the GI kit's input records. ConvertToInputLight picks the kit type,
 * turns away unsupported types and lights without bounce, then fills in placement, colour, range,
 * cones and falloff. Position and direction come from the same placement helper, so they agree,
 * and each filled record points to one shared falloff table built on first request.
 */
#include "render/lighting/gi/GIInputLights.h"
#include "core/math/ColorSpace.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightAttenuation.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include <cmath>

namespace
{
// The kit's sample distances of the first 13 table values.
const float kGIFalloffDistances[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                       0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                       0.13363062f, 0.10482848f, 0.07142857f};

Enlighten::LightFalloffTable* s_GIFalloffTable = nullptr;

// The light's world position and rotation: its transform's, or the light's
// own cached placement when it has no game object.
void GetLightPlacement(const Light& light, Vector3f& position, Quaternionf& rotation)
{
    const Quarn::GameObject* owner = light.GetGameObjectPtr();
    const Transform* transform = owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
    {
        position = transform->GetPosition();
        rotation = transform->GetRotation();
    }
    else
    {
        position = light.m_WorldPosition;
        rotation = light.m_WorldRotation;
    }
}
} // namespace

const Enlighten::LightFalloffTable* GetGIFalloffTable()
{
    if (s_GIFalloffTable != nullptr)
        return s_GIFalloffTable;
    Enlighten::LightFalloffTable* table = new Enlighten::LightFalloffTable();
    table->m_Word0 = 0;
    table->m_Word1 = 0;
    // The attenuation function is given the squared distance: entry 6, at distance 0.25, is
    // computed from 0.0625.
    for (int k = 0; k < 13; ++k)
        table->m_Values[k] = CalculateLightAttenuation(kGIFalloffDistances[k] * kGIFalloffDistances[k]);
    s_GIFalloffTable = table;
    return table;
}

Vector4f GetLightDirection(const Light& light)
{
    if (light.m_Type == kLightPoint)
        return Vector4f(0, 0, 0, 0);
    Vector3f position;
    Quaternionf q;
    GetLightPlacement(light, position, q);
    // This is the third column of the quaternion's rotation matrix, which is where local +z lands.
    // The formula holds for a unit quaternion; the identity (0, 0, 0, 1) gives (0, 0, 1).
    return Vector4f(2.0f * q.z * q.x + 2.0f * q.w * q.y, 2.0f * q.y * q.z - 2.0f * q.w * q.x,
                    1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y, 0.0f);
}

bool ConvertToInputLight(const Light& light, Enlighten::InputLight& record)
{
    switch (light.m_Type)
    {
    case kLightSpot:
        record.m_Type = Enlighten::kInputLightSpot;
        break;
    case kLightDirectional:
        record.m_Type = Enlighten::kInputLightDirectional;
        break;
    case kLightPoint:
        record.m_Type = Enlighten::kInputLightPoint;
        break;
    default:
        record.m_Type = -1;
        return false;
    }
    // Tested after the switch, so a light without bounce leaves a valid type in its record.
    // Callers must go by the return value, not by the type.
    if (light.m_BounceIntensity == 0.0f)
        return false;

    Vector3f position;
    Quaternionf rotation;
    GetLightPlacement(light, position, rotation);
    record.m_Position[0] = position.x;
    record.m_Position[1] = position.y;
    record.m_Position[2] = position.z;
    record.m_Position[3] = 1.0f;
    const Vector4f direction = GetLightDirection(light);
    record.m_Direction[0] = direction.x;
    record.m_Direction[1] = direction.y;
    record.m_Direction[2] = direction.z;
    record.m_Direction[3] = direction.w;

    // The kit works in linear light whatever the active colour space.
    const float scale = light.m_Intensity * light.m_BounceIntensity;
    // The intensities multiply the colour before the conversion, so they go through the curve too:
    // red 1 at intensity 2 and bounce 1 becomes 2 to the power 2.2, about 4.59, not 2.
    record.m_Colour[0] = GammaToLinearSpace(light.m_Color.r * scale);
    record.m_Colour[1] = GammaToLinearSpace(light.m_Color.g * scale);
    record.m_Colour[2] = GammaToLinearSpace(light.m_Color.b * scale);
    // Alpha is scaled like the others but stays out of the colour conversion.
    record.m_Colour[3] = light.m_Color.a * scale;
    record.m_Reserved = 0;
    record.m_Range = light.m_Range;
    if (light.m_Type == kLightSpot)
    {
        record.m_ConeAngle = light.m_SpotAngle / 360.0f * 2.0f * 3.1415927f;
        // The inner cone shrinks the tangent of the half angle, not the angle itself. A 90 degree
        // spot has a half angle of 45 degrees with tangent 1; atan(0.71875) is about 35.7 degrees,
        // so the inner cone is about 71.4 degrees, stored as 1.25 radians.
        const double halfAngle = double(light.m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f);
        record.m_InnerConeAngle = float(std::atan(0.71875 * std::tan(halfAngle))) * 2.0f;
    }
    else
    {
        record.m_ConeAngle = 0.0f;
        record.m_InnerConeAngle = 0.0f;
    }
    record.m_FalloffTable = GetGIFalloffTable();
    return true;
}
