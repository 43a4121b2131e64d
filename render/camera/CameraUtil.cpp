/*
 * Turns rectangles and camera matrices into device state, and maps points between world and screen
 * space. Rectangles pass through RectfToViewport and then FlipRectForDevice to become the integer
 * viewport, while projections are built from the unrounded rectangle. The matrices, viewport and
 * clip-plane vectors live in the GfxDevice passed in, so several results depend on which render
 * texture is active at the call. The two saver classes put matrices back and then recompute the
 * clip planes from them. ProjectPoint and UnprojectPoint work from their arguments alone.
 */
#include "render/camera/CameraUtil.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "core/log/LogOutput.h"
#include "core/math/FloatConversion.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "input/ScreenManager.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Float to int conversions here clamp in float first, so that huge, infinite
// and NaN rectangles give defined viewports (NaN takes the low bound).
int RoundDown(float value)
{
    // Nearest integer: floor(v + 0.5) for v >= 0; negative values truncate
    // after taking off just under one.
    const float shifted = value + 0.5f;
    // For example, -0.7 shifts to -0.2, then to about -1.2, which truncates to -1.
    return shifted >= 0.0f ? ClampedFloatToInt(shifted) : ClampedFloatToInt(shifted - 0.99999994f);
}

int TruncateEdge(float value)
{
    const float shifted = value + 0.5f;
    // NaN fails the comparison, so it gives 0 just as edges that round to zero or less do.
    return shifted > 0.0f ? ClampedFloatToInt(shifted, 0) : 0;
}
} // namespace

RenderViewport RectfToViewport(const Rectf& rect)
{
    RenderViewport viewport;
    viewport.x = RoundDown(rect.x);
    viewport.y = RoundDown(rect.y);
    // The size is the difference of rounded edges, not a rounded width, so neighbouring rectangles
    // meet without a gap: x 0.4 and width 10.3 give x 0 and width 11, and a neighbour starting at
    // 10.7 also starts at 11. The subtraction is done in 64 bits because clamped extremes could
    // overflow an int.
    viewport.width = SaturatedToInt(int64_t(TruncateEdge(rect.x + rect.width)) - viewport.x);
    viewport.height = SaturatedToInt(int64_t(TruncateEdge(rect.y + rect.height)) - viewport.y);
    return viewport;
}

void FlipRectForDevice(GfxDevice& device, RectInt& rect)
{
    if (device.GetActiveRenderTexture() != nullptr || !GetGraphicsCaps().flipBackBufferViewport)
        return;
    // Stays 0 when there is no screen manager; a rectangle with non-negative y and height then
    // collapses to height 0.
    int height = 0;
    if (device.GetRenderer() == kGfxRendererMetal)
        height = device.GetCurrentTargetHeight();
    else if (ScreenManager* screen = GetScreenManagerPtr())
        height = screen->GetHeight();
    const int top = height - rect.y - rect.height;
    const int bottom = height - rect.y;
    // With height 600, y 100 and height 200 become y 300 and height 200. A part beyond the
    // target's top edge is cut off: y 500 and height 200 give -100 to 100, hence y 0 and height
    // 100. Taking min and max also keeps a negative input height from producing a negative result.
    const int y = std::max(0, std::min(top, bottom));
    rect.height = std::max(0, std::max(top, bottom) - y);
    rect.y = y;
}

void ApplyViewportRect(GfxDevice& device, const Rectf& rect)
{
    const RenderViewport viewport = RectfToViewport(rect);
    RectInt deviceRect(viewport.x, viewport.y, viewport.width, viewport.height);
    FlipRectForDevice(device, deviceRect);
    device.SetViewport(deviceRect);
}

void LoadPixelMatrixForWindow(GfxDevice& device)
{
    const Rectf window = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetWindowRect() : Rectf();
    ApplyViewportRect(device, window);
    LoadOrthoForRect(window, device, true, false);
}

void SetOrthoFromRect(const Rectf& rect, Matrix4x4f& matrix)
{
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void GetHalfTexelOffset(GfxDevice& device, float& offsetX, float& offsetY)
{
    offsetX = offsetY = 0.0f;
    if (!GetGraphicsCaps().needsHalfTexelOffset)
        return;
    offsetX = 0.5f;
    // The y sign follows the render texture active now, so bind the target before asking.
    offsetY = device.GetActiveRenderTexture() != nullptr ? 0.5f : -0.5f;
}

void ApplyHalfTexelOffset(GfxDevice& device, bool flipY, Matrix4x4f& projection)
{
    float offsetX, offsetY;
    GetHalfTexelOffset(device, offsetX, offsetY);
    if (flipY)
        offsetY = -offsetY;
    // Subtracting offset times scale from the translation equals shifting the input coordinates by
    // the offset. For an orthographic width of 800 the scale is 2/800, so half a pixel moves clip
    // x by 0.00125.
    projection.Get(0, 3) -= offsetX * projection.Get(0, 0);
    projection.Get(1, 3) -= offsetY * projection.Get(1, 1);
}

void LoadOrthoForRect(const Rectf& rect, GfxDevice& device, bool resetView, bool flipY)
{
    Matrix4x4f projection;
    SetOrthoFromRect(rect, projection);
    ApplyHalfTexelOffset(device, flipY, projection);
    device.SetProjectionMatrix(projection);
    if (resetView)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
    }
}

void LoadFullScreenOrthoMatrix(bool skipOffset, GfxDevice& device, float nearPlane, float farPlane)
{
    float cx = 0.0f, cy = 0.0f;
    if (GetGraphicsCaps().needsHalfTexelOffset && !skipOffset)
    {
        // The offset is half a pixel of the current viewport, so the viewport must be set first. A
        // width of 800 gives 0.000625 in the 0..1 range; an empty viewport gives 0 instead of a
        // division by zero.
        const RectInt viewport = device.GetViewport();
        cx = viewport.width != 0 ? 0.5f / float(viewport.width) : 0.0f;
        const float half = viewport.height != 0 ? 0.5f / float(viewport.height) : 0.0f;
        cy = device.GetActiveRenderTexture() != nullptr ? half : -half;
    }
    Matrix4x4f projection;
    projection.SetOrtho(cx, cx + 1.0f, cy, cy + 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // Row 3 plus or minus rows 0, 1 and 2, in the order left, right,
    // bottom, top, near, far.
    for (int i = 0; i < 6; ++i)
    {
        // Consecutive planes share a row with opposite signs: i = 3 takes row 1 with minus, the
        // top plane w - y >= 0. Points inside are therefore on the positive side of the planes.
        const int row = i / 2;
        const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
        float p[4];
        for (int c = 0; c < 4; ++c)
            p[c] = m.Get(3, c) + sign * m.Get(row, c);
        const Vector3f normal(p[0], p[1], p[2]);
        const float length = Magnitude(normal);
        // The constant term is divided by the same length as the normal, which keeps the plane in
        // place.
        planes[i] = Plane(normal / length, p[3] / length);
    }
}

void UpdateCameraWorldClipPlanes(GfxDevice& device)
{
    Matrix4x4f worldToClip;
    // Projection times view takes world points straight to clip space, so the extracted planes are
    // in world space.
    MultiplyMatrices4x4(&device.GetDeviceProjectionMatrix(), &device.GetViewMatrix(), &worldToClip);
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);
    // Only the first vector is looked up by name; the other five are written to the indices right
    // after it.
    int first = 0;
    if (!FindBuiltinVectorParam("quarn_CameraWorldClipPlanes0", &first))
        return;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
        values.SetVectorParam(first + i, Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z,
                                                  planes[i].distance));
}

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device)
    , m_World(device.GetWorldMatrix())
    , m_View(device.GetViewMatrix())
    , m_Projection(device.GetProjectionMatrix())
{
}

// The clip planes derive from projection and view, so they are recomputed only after both are
// restored.
DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    UpdateCameraWorldClipPlanes(m_Device);
}

// The world matrix is not saved here, so a change made to it within the scope stays.
DeviceViewProjectionMatricesState::DeviceViewProjectionMatricesState(GfxDevice& device)
    : m_Device(device)
    , m_View(device.GetViewMatrix())
    , m_Projection(device.GetProjectionMatrix())
{
}

DeviceViewProjectionMatricesState::~DeviceViewProjectionMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    UpdateCameraWorldClipPlanes(m_Device);
}

bool ProjectPoint(const Vector3f& world, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                  const Rectf& viewport, Vector3f& out)
{
    const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(world.x, world.y, world.z, 1.0f));
    if (std::fabs(clip.w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f cameraZ = cameraToWorld.GetAxisZ();
    out.x = viewport.x + (clip.x / clip.w + 1.0f) * viewport.width * 0.5f;
    out.y = viewport.y + (clip.y / clip.w + 1.0f) * viewport.height * 0.5f;
    // The camera looks along its negative z axis, hence the minus. Points behind the camera still
    // return true but with negative z, so callers must check the sign. As x and y are already
    // written, out must not be the same object as world.
    out.z = -Dot(world - cameraPosition, cameraZ);
    return true;
}

bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                    const Rectf& viewport, Vector3f& out)
{
    // Cleared before screen is read, so the two must be different objects.
    out = Vector3f(0.0f, 0.0f, 0.0f);
    const float nx = (screen.x - viewport.x) * 2.0f / viewport.width - 1.0f;
    const float ny = (screen.y - viewport.y) * 2.0f / viewport.height - 1.0f;
    // Any point on the pixel's ray would serve; this one at clip depth 0.95 is rescaled below to
    // the requested distance.
    const Vector4f q4 = clipToWorld.MultiplyVector4(Vector4f(nx, ny, 0.95f, 1.0f));
    // The negated comparison also rejects NaN, as does the one on e, which guards the division by
    // e.
    if (!(std::fabs(q4.w) > 1e-7f))
        return false;
    const Vector3f q(q4.x / q4.w, q4.y / q4.w, q4.z / q4.w);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f cameraZ = cameraToWorld.GetAxisZ();
    const float e = -Dot(q - cameraPosition, cameraZ);
    if (!(std::fabs(e) >= 1e-6f))
        return false;
    const float distance = screen.z;
    // A last row of exactly (0, 0, 0, 1) keeps w at 1, which means parallel rays.
    const bool orthographic = clipToWorld.Get(3, 0) == 0.0f && clipToWorld.Get(3, 1) == 0.0f &&
                              clipToWorld.Get(3, 2) == 0.0f && clipToWorld.Get(3, 3) == 1.0f;
    // With e = 50 and distance = 10, the orthographic case moves q back 40 along the view
    // direction, while the perspective case scales the ray from the camera by 0.2.
    if (orthographic)
        out = q - (-cameraZ) * (e - distance);
    else
        out = cameraPosition + (q - cameraPosition) * (distance / e);
    return true;
}

MeshVertexFormat* GetCachedVertexDeclaration(CachedVertexDeclaration& record)
{
    // A null result is not remembered, so the lookup repeats next time. Once a format is held,
    // changing channelMask has no effect.
    if (record.format == nullptr)
        record.format = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(record.channelMask);
    return record.format;
}

// Returns the shader as a sign of success. On failure the material slot is left untouched and may
// still hold a material with another shader, so callers must test the result before drawing.
Shader* PrepareRenderPathMaterial(Shader* shader, Quarn::Material*& material, int requiredPasses)
{
    if (shader == nullptr)
        return nullptr;
    Lumaform::RuntimeShader* parsed = shader->GetParsedForm();
    // The order matters: the active subshader is asked for only once a parsed form with at least
    // one subshader is known to exist.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0 ||
        parsed->GetActiveSubShader().GetValidPassCount() < requiredPasses)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "This custom render path shader needs to have at least %i passes.",
                      requiredPasses);
        LogOutput(message, 0, "", 0, LogModeError, shader->GetInstanceID(), 0);
        return nullptr;
    }
    if (material == nullptr)
        material = Quarn::Material::CreateMaterial(shader, 61);
    else if (material->GetShader() != shader)
        material->SetShader(shader);
    return shader;
}
