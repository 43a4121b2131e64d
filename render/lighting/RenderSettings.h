#pragma once
#include "render/lighting/Light.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/textures/BuiltinTextures.h"
#include "scene/LevelGameManager.h"

class Texture2D;

// Ambient light, fog and skybox of the scene.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the lighting subsystem.
class RenderSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT(RenderSettings, LevelGameManager)
public:
    RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    // Class hooks run by the class registry: the light manager and the
    // reflection-probe manager live from the class initialisation to the
    // clean-up.
    static void InitializeClass()
    {
        CreateLightManager();
        CreateReflectionProbes();
    }
    // After every class is initialised (and the device exists): the
    // built-in textures.
    static void PostInitializeClass() { BuiltinTextures::Create(); }
    // The light manager and the built-in textures go with the class.
    static void CleanupClass()
    {
        DestroyReflectionProbes();
        DestroyLightManager();
        BuiltinTextures::Destroy();
    }

    // The scene's current fog mode, one process-wide value: 0 while fog is
    // off, else 1 linear, 2 exponential, 3 exponential squared. Passes
    // without a fog mode of their own draw with it.
    static int GetCurrentFogMode() { return s_CurrentFogMode; }
    static void SetCurrentFogMode(int mode) { s_CurrentFogMode = mode; }

    // The ambient colours towards the device, once per forward camera
    // render. The scene's ambient settings are not stored yet, so there is
    // nothing to push.
    void SetupAmbient() const {}
    // The ambient probe (27 SH coefficients, channel-major); zero while the
    // scene's ambient settings are not stored.
    void GetAmbientProbe(float out[27]) const
    {
        for (int i = 0; i < 27; ++i)
            out[i] = 0.0f;
    }

    // The lights' halos and flares read these. The scene's values are not
    // stored yet: the defaults stand.
    static constexpr float kDefaultHaloStrength = 0.5f;
    static constexpr float kDefaultFlareStrength = 1.0f;
    static constexpr float kDefaultFlareFadeSpeed = 3.0f;
    float m_HaloStrength = kDefaultHaloStrength;
    float m_FlareStrength = kDefaultFlareStrength;
    float m_FlareFadeSpeed = kDefaultFlareFadeSpeed;
    // The cookie of spot lights without their own; none while the scene's
    // spot cookie is not stored.
    Texture2D* GetSpotCookie() const { return nullptr; }

private:
    static inline int s_CurrentFogMode = 0;
};
