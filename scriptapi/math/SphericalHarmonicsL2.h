#pragma once
// The natives of QuarnEngine.Rendering.SphericalHarmonicsL2 (its layout and
// members are declared with the engine classes) over the engine's probe math.
// One list gives both the full managed names the wrappers resolve and the
// registrations of the natives.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

#define QUARN_SPHERICAL_HARMONICS_INTERNAL_CALLS(X)                                                                    \
    X(SphericalHarmonicsL2_INTERNAL_CALL_ClearInternal,                                                                \
      "QuarnEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal(QuarnEngine.Rendering."                \
      "SphericalHarmonicsL2&)")                                                                                        \
    X(SphericalHarmonicsL2_INTERNAL_CALL_AddAmbientLightInternal,                                                      \
      "QuarnEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal(QuarnEngine.Color&,"         \
      "QuarnEngine.Rendering.SphericalHarmonicsL2&)")                                                                  \
    X(SphericalHarmonicsL2_INTERNAL_CALL_AddDirectionalLightInternal,                                                  \
      "QuarnEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal(QuarnEngine.Vector3&,"   \
      "QuarnEngine.Color&,QuarnEngine.Rendering.SphericalHarmonicsL2&)")

namespace icall
{
void SphericalHarmonicsL2_INTERNAL_CALL_ClearInternal(QuarnEngine::Rendering::SphericalHarmonicsL2& sh);
void SphericalHarmonicsL2_INTERNAL_CALL_AddAmbientLightInternal(QuarnEngine::Color& color,
                                                                QuarnEngine::Rendering::SphericalHarmonicsL2& sh);
void SphericalHarmonicsL2_INTERNAL_CALL_AddDirectionalLightInternal(QuarnEngine::Vector3& direction,
                                                                    QuarnEngine::Color& color,
                                                                    QuarnEngine::Rendering::SphericalHarmonicsL2& sh);
} // namespace icall

QUARN_SPHERICAL_HARMONICS_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterSphericalHarmonicsInternalCalls();
