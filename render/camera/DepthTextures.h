#pragma once
#include <cstddef>
#include <cstdint>

class Shader;
struct GlobalShaderProperties;
struct RenderNode;
namespace Quarn
{
class Material;
}

// One (renderer, material slot) drawn into a camera's depth or depth-normals
// texture.
struct DepthDrawItem
{
    // Bits 27-31 subshader, 19-26 the low byte of the renderer order key,
    // 9-18 bits 22-31 of the depth's float bits, 4-8 bits 1-5 of the
    // material's instance ID.
    uint32_t sortKey;
    int32_t subShaderIndex;
    Quarn::Material* material;
    const RenderNode* node;
    // The shader whose pass is drawn.
    Shader* shader;
    int32_t materialIndex;
    uint32_t sortingKey;
    uint16_t distanceSortingOrder;
};

uint32_t MakeDepthDrawSortKey(int subShaderIndex, int rendererOrderKey, float depth, int materialInstanceID);

// Draws the shadow-caster passes of the opaque (queue 2500 or less)
// materials of the visible nodes into the active target, leaving out
// renderers that only cast shadows. With a replacement shader, its subshader
// matching the tag is drawn.
void RenderDepthTextureFromNodes(const RenderNode* nodes, size_t nodeCount, Shader* replacement, int replacementTag,
                                 GlobalShaderProperties& parameters);
// Draws every pass of the replacement shader's subshader matching each
// material's value of the tag, for every visible node (renderers that only
// cast shadows included); materials without a matching subshader are left
// out.
void RenderReplacementFromNodes(const RenderNode* nodes, size_t nodeCount, Shader* replacement, const char* tagName,
                                GlobalShaderProperties& parameters);
