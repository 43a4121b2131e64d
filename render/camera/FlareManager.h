#pragma once
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "scene/PPtr.h"
#include <cstdint>
#include <map>
#include <vector>

#include "render/shaders/Material.h"
#include "render/textures/Texture.h"

class Camera;

// One sprite of a flare chain.
struct FlareElement
{
    int32_t imageIndex = 0;
    // Along the line from the light through the screen centre: 0 at the
    // light, 1 at the centre.
    float position = 0.0f;
    float size = 10.0f;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    bool useLightColor = true;
    bool rotate = false;
    // The size follows the intensity.
    bool zoom = false;
    // Light-coloured elements are dimmed by the intensity.
    bool fade = true;
};

// What the flares read of a flare: its texture, the layout of the images in
// it, fog, and the elements. Made in code (no flare asset class is
// registered).
struct FlareAsset
{
    PPtr<Texture> texture;
    int32_t textureLayout = 0;
    bool useFog = true;
    // Half a texel, computed on first use; -1 until then.
    float insetU = -1.0f;
    float insetV = -1.0f;
    std::vector<FlareElement> elements;
};

// One registered flare.
struct FlareEntry
{
    ColorRGBAf color = ColorRGBAf(0, 0, 0, 0);
    // World position, or the light's forward direction for a directional
    // flare.
    Vector3f position = Vector3f(0, 0, 0);
    const FlareAsset* flare = nullptr;
    int32_t layers = -1;
    // Layers that do not occlude the flare.
    int32_t ignoreLayers = -1;
    float strength = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool inUse = false;
};

// The texture rectangle of image g in a flare texture of layout L, inset by
// half a texel: left and right u, low and high v.
struct FlareTextureRect
{
    float uLeft, uRight, vLow, vHigh;
};
FlareTextureRect GetFlareTextureRect(int layout, int imageIndex, float insetU, float insetV);

// Light to gamma of an intensity, as the flare colours use it.
float FlareGammaIntensity(float intensity);
// The bytes of an element's colour for the entry colour and intensity; in
// linear colour space red, green and blue are converted from sRGB to linear.
ColorRGBA32 GetFlareElementColor(const FlareElement& element, const ColorRGBAf& entryColor, float intensity,
                                 bool linear);

// The lens flares of every light, with a fade per flare for every camera
// that draws flares.
class FlareManager
{
public:
    FlareManager();
    ~FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    // Reuses the first entry not in use (its fade set to 0 for every
    // camera), else appends one; the handle is the entry's index.
    int AddFlare();
    void UpdateFlare(int handle, const FlareAsset* flare, const Vector3f& position, bool directional,
                     const ColorRGBAf& color, int layers, int ignoreLayers, float strength, float fadeSpeed);
    void RemoveFlare(int handle);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Fades every flare in use towards visible or hidden for the camera
    // (nothing for a camera without fades): a step of fade speed x delta
    // time in, half that out.
    void UpdateFlareVisibility(Camera& camera, float deltaTime);
    // Updates and draws the flares for the render manager's current camera.
    void RenderFlares();

    const dynamic_array<FlareEntry>& GetEntries() const { return m_Flares; }
    // The camera's fades, or null for a camera that draws no flares.
    const dynamic_array<float>* GetFades(const Camera& camera) const;

private:
    void DrawFlareElements(FlareAsset& flare, const FlareEntry& entry, const Vector3f& viewPoint, float intensity,
                           const class ChannelAssigns& channels);

    std::map<const Camera*, dynamic_array<float>> m_CameraFades;
    dynamic_array<FlareEntry> m_Flares;
    PPtr<Quarn::Material> m_FlareMaterial;
};

// The global flare manager, created on first use.
FlareManager& GetFlareManager();
// Destroys it (engine clean-up); the next GetFlareManager makes a new one.
void CleanupFlareManager();
