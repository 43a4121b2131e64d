#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The fixed-function state of a draw condensed into one plain value: the
// devices that emulate fixed-function shading look their generated programs
// up by it. The record has no implicit padding (the two reserved bytes stay
// 0), so two keys holding the same state are equal byte for byte. Make it
// with `FixedFunctionKey key = {};` before filling it.
struct FixedFunctionKey
{
    // Combiner words of texture stages 0-3 (colour part, alpha part).
    uint32_t colorCombiner[4];
    uint32_t alphaCombiner[4];
    // 4 bits per light, light i in bits 4i..4i+3: 0 spot, 1 directional,
    // any other value point.
    uint32_t lightTypes;
    uint8_t textureCount;       // at most 4
    uint8_t lightCount;         // 0 when lighting is off
    uint8_t cubeTexCoordMask;   // bit i: stage i samples a cube map
    int8_t fogMode;             // 0 none, 1 linear, 2 exponential, 3 exponential squared
    uint8_t alphaTestFunc;      // 0 off, 1 never, 2 less, 3 equal, 4 less-equal, 5 greater, 6 not-equal, 7 greater-equal
    uint8_t flags;              // FixedFunctionKeyFlags
    uint8_t reserved[2];        // always 0
};

enum FixedFunctionKeyFlags
{
    kFFKeyLighting = 0x01,
    kFFKeySpecular = 0x02,
    kFFKeyAllLightsDirectional = 0x04,   // also with no lights: no eye-space position needed
    kFFKeyNoVertexColor = 0x08,          // the constant colour stands in for the vertex colour
    kFFKeyColorMaterialAmbientDiffuse = 0x10,
    kFFKeyColorMaterialEmission = 0x20,
    kFFKeyHasNormals = 0x80,             // the vertex stream supplies normals (Metal only)
};

enum { kFFKeyMaxTextureStages = 4, kFFKeyMaxLights = 8 };

static_assert(std::is_trivially_copyable_v<FixedFunctionKey> && std::is_standard_layout_v<FixedFunctionKey>);
static_assert(std::has_unique_object_representations_v<FixedFunctionKey>, "no padding bytes");
static_assert(sizeof(FixedFunctionKey) == 44);
static_assert(offsetof(FixedFunctionKey, colorCombiner) == 0);
static_assert(offsetof(FixedFunctionKey, alphaCombiner) == 16);
static_assert(offsetof(FixedFunctionKey, lightTypes) == 32);
static_assert(offsetof(FixedFunctionKey, textureCount) == 36);
static_assert(offsetof(FixedFunctionKey, lightCount) == 37);
static_assert(offsetof(FixedFunctionKey, cubeTexCoordMask) == 38);
static_assert(offsetof(FixedFunctionKey, fogMode) == 39);
static_assert(offsetof(FixedFunctionKey, alphaTestFunc) == 40);
static_assert(offsetof(FixedFunctionKey, flags) == 41);

// The byte-wise ordering of keys for program caches.
struct FixedFunctionKeyBytesLess
{
    bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const
    {
        return std::memcmp(&a, &b, sizeof(FixedFunctionKey)) < 0;
    }
};

// The type of light i of the key (the value of its 4-bit field).
inline int GetFixedFunctionLightType(const FixedFunctionKey& key, int light)
{
    return static_cast<int>((key.lightTypes >> (4 * light)) & 0xFu);
}
