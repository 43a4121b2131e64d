/*
 * Refreshes the shader vectors that depend on time and colour space. The time comes from the
 * caller or the time manager, the two frame steps come from the manager alone and are clamped, and
 * the colour-space constants are rewritten on each call from the active colour space. Nothing
 * happens without a graphics device.
 */
#include "render/shaders/lumaform/GlobalShaderTime.h"
#include "core/math/ColorSpace.h"
#include "gfx/device/GfxDevice.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include <cmath>

namespace
{
// Keeps the reciprocals written below between 5 and 200. A step of 0, as without a time manager,
// becomes 0.005, so 1 / dt is 200 and not a division by zero.
float ClampDeltaTime(float dt)
{
    return dt < 0.005f ? 0.005f : (dt > 0.2f ? 0.2f : dt);
}
}  // namespace

void UpdateGlobalShaderTimeProperties(float time)
{
    if (!IsGfxDevice())
        return;
    // Without a time manager the clock stands at 0 and the steps are 0.
    const TimeManager* timeManager = static_cast<const TimeManager*>(GetManagerPtrFromTable(kTimeManagerSlot));
    float t = time;
    if (t < 0.0f)
        t = timeManager != nullptr ? static_cast<float>(timeManager->GetCurTime()) : 0.0f;
    const float dt = ClampDeltaTime(timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f);
    const float sdt = ClampDeltaTime(timeManager != nullptr ? timeManager->GetSmoothDeltaTime() : 0.0f);

    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const float pi = 3.1415927f;
    // A time of 10 gives (0.5, 10, 20, 30).
    values.SetVectorParam(kShaderVecTime, Vector4f(t * 0.05f, t, 2.0f * t, 3.0f * t));
    values.SetVectorParam(kShaderVecSinTime, Vector4f(sinf(t / 8.0f), sinf(t / 4.0f), sinf(t / 2.0f), sinf(t)));
    values.SetVectorParam(kShaderVecCosTime, Vector4f(cosf(t / 8.0f), cosf(t / 4.0f), cosf(t / 2.0f), cosf(t)));
    // Each multiple is wrapped on its own, so the components stay below pi however long the clock
    // runs: at t = 4 the first is about 0.858 and the second, from 8, about 1.717.
    values.SetVectorParam(kShaderVecPiTime, Vector4f(fmodf(t, pi), fmodf(2.0f * t, pi), fmodf(3.0f * t, pi), fmodf(4.0f * t, pi)));
    values.SetVectorParam(kShaderVecDeltaTime, Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));

    const int colorSpace = GetActiveColorSpace();
    if (colorSpace == 1)
    {
        values.SetVectorParam(kShaderVecColorSpaceGrey, Vector4f(0.21404114f, 0.21404114f, 0.21404114f, 0.5f));
        values.SetVectorParam(kShaderVecColorSpaceDouble, Vector4f(4.5947938f, 4.5947938f, 4.5947938f, 2.0f));
        values.SetVectorParam(kShaderVecColorSpaceLuminance, Vector4f(0.0396819152f, 0.4580217898f, 0.0060965396f, 1.0f));
        // w is one minus the value in xyz, about 0.96 here and 0.78 in the other branch.
        values.SetVectorParam(kShaderVecColorSpaceDielectricSpec,
                              Vector4f(0.04000205f, 0.04000205f, 0.04000205f, 1.0f - 0.04000205f));
    }
    else
    {
        values.SetVectorParam(kShaderVecColorSpaceGrey, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
        values.SetVectorParam(kShaderVecColorSpaceDouble, Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
        values.SetVectorParam(kShaderVecColorSpaceLuminance, Vector4f(0.22f, 0.707f, 0.071f, 0.0f));
        values.SetVectorParam(kShaderVecColorSpaceDielectricSpec,
                              Vector4f(0.22092226f, 0.22092226f, 0.22092226f, 1.0f - 0.22092226f));
    }
    if (colorSpace == 0)
        values.SetVectorParam(kShaderVecLightGammaCorrectionConsts,
                              Vector4f(0.57937318f, 0.021774162f, 97.005867f, 0.60024792f));
    else
        values.SetVectorParam(kShaderVecLightGammaCorrectionConsts,
                              Vector4f(0.78539819f, 0.15915494f, 8.0f, 0.79788452f));
}
