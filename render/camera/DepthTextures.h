#pragma once
#include <cstddef>
#include <cstdint>

class Camera;
class RenderTexture;
class Shader;
struct GlobalShaderProperties;
struct RenderNode;
struct RenderObject;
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
// The same from render objects: depth is each object's sort distance.
void RenderDepthTextureFromObjects(const RenderObject* objects, size_t objectCount, Shader* replacement,
                                   int replacementTag, GlobalShaderProperties& parameters);
// Draws every pass of the replacement shader's subshader matching each
// material's value of the tag, for every visible node (renderers that only
// cast shadows included); materials without a matching subshader are left
// out.
void RenderReplacementFromNodes(const RenderNode* nodes, size_t nodeCount, Shader* replacement, const char* tagName,
                                GlobalShaderProperties& parameters);
// The same from render objects.
void RenderReplacementFromObjects(const RenderObject* objects, size_t objectCount, Shader* replacement,
                                  const char* tagName, GlobalShaderProperties& parameters);
// Adds the objects a deferred path did not draw to its depth textures
// (nothing without a depth texture or objects): into the depth texture when
// the device has depth textures, the depth is not skipped and the camera
// asks for depth (bound whole, or its colour with the depth of the camera's
// current target); into the depth-normals texture, with the camera's depth,
// when there is one, the camera asks for it and "Hidden/Camera-DepthNormalTexture"
// is found and supported. The camera is set up again with the flags after
// each.
void RenderDepthTexturesAfterDeferred(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                      const RenderObject* objects, size_t objectCount, Shader* replacement,
                                      int replacementTag, bool bindWhole, bool skipDepth, uint32_t cameraSetupFlags,
                                      GlobalShaderProperties& parameters);
