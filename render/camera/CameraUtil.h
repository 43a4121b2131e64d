#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/camera/RenderManager.h"

class GfxDevice;

// Small operations shared by the camera, the render loops and full-screen
// drawing: viewport rounding and flipping, orthographic set-ups, matrix
// savers, frustum planes and point projection through a camera.

// The float rectangle rounded to device pixels: left and bottom to the
// nearest integer, the right and top edges likewise, the size between them.
RenderViewport RectfToViewport(const Rectf& rect);

// While the back buffer is bound (no active render texture) on a device
// whose back-buffer rectangles count y from the top, y is flipped against
// the target height (Metal: its current target height; otherwise the
// screen's height). Otherwise the rectangle stays.
void FlipRectForDevice(GfxDevice& device, RectInt& rect);
// Rounds, flips and sets the device viewport.
void ApplyViewportRect(GfxDevice& device, const Rectf& rect);
// The viewport over the render manager's window and a pixel projection for
// it, with the view matrix reset.
void LoadPixelMatrixForWindow(GfxDevice& device);
// Orthographic projection of the rectangle (near -1, far 100).
void SetOrthoFromRect(const Rectf& rect, Matrix4x4f& matrix);
// The half-texel offsets of the device: (0.5, -0.5) to the back buffer and
// (0.5, 0.5) into a render texture where the device needs them, else zero.
void GetHalfTexelOffset(GfxDevice& device, float& offsetX, float& offsetY);
// Moves the projection by the half-texel offsets (y negated when flipping).
void ApplyHalfTexelOffset(GfxDevice& device, bool flipY, Matrix4x4f& projection);
// SetOrthoFromRect with the half-texel offsets, as the device's projection;
// with resetView the view matrix becomes identity.
void LoadOrthoForRect(const Rectf& rect, GfxDevice& device, bool resetView, bool flipY);
// The 0..1 orthographic projection (offset by half a pixel of the viewport
// where the device needs it, unless skipOffset) and an identity view.
void LoadFullScreenOrthoMatrix(bool skipOffset, GfxDevice& device, float nearPlane = -1.0f, float farPlane = 100.0f);
// The six normalized planes (left, right, bottom, top, near, far) of a
// projection or world-to-clip matrix.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// The world clip planes of the device's projection and view into the
// built-in vectors quarn_CameraWorldClipPlanes0..5.
void UpdateCameraWorldClipPlanes(GfxDevice& device);

// Saves the device's world, view and projection matrices; restores them
// (projection, view, world) and the clip planes when the scope ends.
class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// The same for the view and projection matrices.
class DeviceViewProjectionMatricesState
{
public:
    explicit DeviceViewProjectionMatricesState(GfxDevice& device);
    ~DeviceViewProjectionMatricesState();
    DeviceViewProjectionMatricesState(const DeviceViewProjectionMatricesState&) = delete;
    DeviceViewProjectionMatricesState& operator=(const DeviceViewProjectionMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};

// The world point projected into the viewport: x, y in pixels, z the distance
// in front of the camera. False and (0, 0, 0) when the point lies on the
// camera plane (clip w within 1e-7 of 0).
bool ProjectPoint(const Vector3f& world, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                  const Rectf& viewport, Vector3f& out);
// The screen point (x, y in pixels, z the distance in front of the camera)
// back in world space. False and (0, 0, 0) when it cannot be unprojected.
bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                    const Rectf& viewport, Vector3f& out);

class MeshVertexFormat;
class Shader;
namespace Quarn
{
class Material;
}

// A vertex layout of fixed channels whose mesh vertex format is looked up
// once and kept.
struct CachedVertexDeclaration
{
    explicit CachedVertexDeclaration(uint32_t mask) : channelMask(mask) {}
    uint32_t channelMask;
    MeshVertexFormat* format = nullptr;
};
// The record's format, resolved through the mesh vertex-format manager on
// first use.
MeshVertexFormat* GetCachedVertexDeclaration(CachedVertexDeclaration& record);

// The material a custom render path draws with: null without a shader, and,
// reported, when the shader's active subshader has fewer passes than
// required. Otherwise the slot's material is made for the shader (hidden,
// never saved) when empty, or switched to the shader when it has another.
Shader* PrepareRenderPathMaterial(Shader* shader, Quarn::Material*& material, int requiredPasses);
