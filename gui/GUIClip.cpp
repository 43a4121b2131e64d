/*
 * Keeps the stack of nested GUI clips and rewrites the event's pointer into the coordinates of the
 * innermost one. BeginOnGUI stores the absolute pointer and pushes a root entry, Push and Pop
 * change the top, and EndOnGUI removes the root and puts the absolute pointer back. Push, Pop and
 * SetMatrix all end in Apply, which recomputes the pointer, the visible rectangle and, for a
 * repaint, the device's matrices. Drawing is clipped through a small alpha texture, whose matrix
 * follows the visible rectangle.
 */
#include "gui/GUIClip.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassRegistry.h"
#include "scriptapi/device/TextureFactory.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GfxDevice.h"
#include "gui/GUIEventRecord.h"
#include "render/camera/RenderTexture.h"
#include "input/ScreenManager.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The root clip every GUI call starts from: large enough for any screen,
// scrolled so that its contents start at the GUI origin.
const Rectf kRootRect(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
// Cancels the root rectangle's position: -10000 + 10000 is 0, so root coordinates equal absolute
// ones.
const Vector2f kRootScroll(10000.0f, 10000.0f);

// The built-in matrix the GUI shaders read the clip texture through.
const int kGUIClipTextureMatrixParam = 13;

// The right and bottom edges are excluded, so a point on the border between two adjacent
// rectangles is in one of them only, and an empty rectangle contains nothing.
bool Contains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}
} // namespace

GUIClipState::GUIClipState()
    : m_Stack(kMemDynamicArray), m_AbsolutePointer(0.0f, 0.0f), m_PreviousAbsolutePointer(0.0f, 0.0f),
      m_VisibleRect(), m_PointerInClip(false)
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
}

Vector2f GUIClipState::ProjectPoint(const Matrix4x4f& matrix, const Vector2f& point)
{
    const Vector4f p = matrix.MultiplyVector4(Vector4f(point.x, point.y, 0.0f, 1.0f));
    // A w this close to zero has no usable projection, so the point becomes the origin instead of
    // a huge or infinite value.
    if (std::fabs(p.w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(p.x / p.w, p.y / p.w);
}

void GUIClipState::BeginOnGUI(GUIEventRecord& event)
{
    m_AbsolutePointer = event.mousePosition;
    // With the pointer at (100, 50) and a delta of (5, 0), the previous position is (95, 50). For
    // a scroll event the difference simply stores the scroll amount, which RestoreAbsolutePointer
    // gets back by the same subtraction.
    m_PreviousAbsolutePointer = event.mousePosition - event.delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Stack.clear();
    GUIClipEntry root;
    root.physicalRect = kRootRect;
    root.rect = kRootRect;
    root.scrollOffset = kRootScroll;
    root.globalScrollOffset = Vector2f(0.0f, 0.0f);
    root.renderOffset = Vector2f(0.0f, 0.0f);
    m_Stack.push_back(root);
    Apply(event, m_Stack.back());
}

void GUIClipState::EndOnGUI(GUIEventRecord& event)
{
    // A balanced call leaves just the root. An event that was ignored or used is not reported.
    if (m_Stack.size() != 1 && event.type != kGUIIgnore && event.type != kGUIUsed)
    {
        if (m_Stack.empty())
        {
            ReportError(LogModeError, __LINE__,
                        "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ReportError(LogModeError, __LINE__,
                    "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // An ignored or used event can get here with an empty stack, hence the check. Entries left
    // above the root are dropped by the clear in the next BeginOnGUI.
    if (!m_Stack.empty())
        m_Stack.pop_back();
    RestoreAbsolutePointer(event);
}

void GUIClipState::RestoreAbsolutePointer(GUIEventRecord& event) const
{
    event.mousePosition = m_AbsolutePointer;
    event.delta = m_AbsolutePointer - m_PreviousAbsolutePointer;
}

void GUIClipState::Push(GUIEventRecord& event, const Rectf& rect, const Vector2f& scrollOffset,
                        const Vector2f& renderOffset, bool resetOffset)
{
    if (m_Stack.empty())
    {
        ReportError(LogModeError, __LINE__, "GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = m_Stack.back();
    const Rectf& pp = parent.physicalRect;

    // The rectangle is given in the parent's local coordinates, whose origin is the parent's
    // physical position plus its scroll offset. These four are its edges before clipping.
    const float ax = rect.x + pp.x + parent.scrollOffset.x;
    const float ay = rect.y + pp.y + parent.scrollOffset.y;
    const float rx = pp.x + rect.x + rect.width + parent.scrollOffset.x;
    const float ry = pp.y + rect.y + rect.height + parent.scrollOffset.y;

    GUIClipEntry entry;
    entry.physicalRect.x = std::max(ax, pp.x);
    entry.physicalRect.y = std::max(ay, pp.y);
    const float farX = std::min(rx, pp.x + pp.width);
    const float farY = std::min(ry, pp.y + pp.height);
    // A clip wholly outside its parent would have its far edge before its near one; taking the
    // larger of the two gives it size 0 instead of a negative size.
    entry.physicalRect.width = std::max(farX, entry.physicalRect.x) - entry.physicalRect.x;
    entry.physicalRect.height = std::max(farY, entry.physicalRect.y) - entry.physicalRect.y;

    // Keeps the local origin at the unclipped edge plus the scroll. With a parent at x 100 and an
    // edge at 70, the physical rectangle starts at 100 and the offset is -30 plus the scroll, so
    // without scrolling the origin is still 70.
    entry.scrollOffset.x = ax >= pp.x ? scrollOffset.x : ax - pp.x + scrollOffset.x;
    entry.scrollOffset.y = ay >= pp.y ? scrollOffset.y : ay - pp.y + scrollOffset.y;
    entry.globalScrollOffset = entry.scrollOffset + parent.globalScrollOffset;
    // A reset cancels the clip's own position, so under the identity matrix its local origin is
    // drawn at pixel 0, 0 less the given offset, wherever its parents are. Otherwise the parent's
    // shift is carried on.
    if (resetOffset)
        entry.renderOffset = entry.scrollOffset + Vector2f(entry.physicalRect.x, entry.physicalRect.y) + renderOffset;
    else
        entry.renderOffset = parent.renderOffset + renderOffset;
    entry.rect = rect;
    m_Stack.push_back(entry);
    Apply(event, m_Stack.back());
}

void GUIClipState::Pop(GUIEventRecord& event)
{
    // The root is never popped here; EndOnGUI removes it.
    if (m_Stack.size() < 2)
    {
        ReportError(LogModeError, __LINE__, "Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event, m_Stack.back());
}

void GUIClipState::SetMatrix(GUIEventRecord& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted into a local first, so that a singular matrix leaves the current matrix and its
    // inverse as a matching pair.
    if (!matrix.Invert(inverse))
    {
        ReportError(LogModeError, __LINE__,
                    "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Stack.empty())
        Apply(event, m_Stack.back());
}

void GUIClipState::Apply(GUIEventRecord& event, const GUIClipEntry& entry)
{
    const Vector2f origin = entry.scrollOffset + Vector2f(entry.physicalRect.x, entry.physicalRect.y);
    // Clip rectangles are in the space before the GUI matrix, so the pointer is taken back through
    // the inverse before it is compared with them.
    const Vector2f absolute = ProjectPoint(m_InverseMatrix, m_AbsolutePointer);
    const Vector2f local = absolute - origin;
    event.mousePosition = local;
    m_PointerInClip = Contains(entry.physicalRect, absolute);
    // A scroll event's delta is the scroll amount, not a pointer movement.
    if (event.type != kGUIScrollWheel)
        event.delta = local - (ProjectPoint(m_InverseMatrix, m_PreviousAbsolutePointer) - origin);
    // The visible part in local coordinates. A clip cut by 30 on its left has the scroll offset
    // -30, so its visible part starts at local x 30.
    m_VisibleRect = Rectf(-entry.scrollOffset.x, -entry.scrollOffset.y, entry.physicalRect.width,
                          entry.physicalRect.height);
    if (event.type == kGUIRepaint)
        SetupRepaintDevice(entry);
}

void GUIClipState::SetupRepaintDevice(const GUIClipEntry& entry)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();

    // Rounded to whole pixels, as are the width and height below, so that the clip starts on a
    // pixel boundary.
    const Vector2f p(std::floor(entry.physicalRect.x - entry.renderOffset.x + 0.5f),
                     std::floor(entry.physicalRect.y - entry.renderOffset.y + 0.5f));
    const float width = entry.physicalRect.width < 0.0f ? 0.0f : std::floor(entry.physicalRect.width + 0.5f);
    const float height = entry.physicalRect.height < 0.0f ? 0.0f : std::floor(entry.physicalRect.height + 0.5f);

    float targetWidth = 0.0f, targetHeight = 0.0f;
    if (const RenderTexture* target = device.GetActiveRenderTexture())
    {
        targetWidth = float(target->GetDataWidth());
        targetHeight = float(target->GetDataHeight());
    }
    else if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        targetWidth = float(screen->GetWidth());
        targetHeight = float(screen->GetHeight());
    }
    // Without a target size there are no pixels to map the GUI onto.
    if (targetWidth <= 0.0f || targetHeight <= 0.0f)
        return;

    // The projection spans only the clip's size while the viewport covers the whole target, and
    // this scale makes up for it. With clip x 100, width 200, no offsets, the identity matrix and
    // a target 800 wide, the scale is 0.25: local x 10 becomes 2.5 + 25 = 27.5, and 27.5 / 200 of
    // the target is pixel 110.
    const Vector3f scale(width / targetWidth, height / targetHeight, 1.0f);
    const Vector2f a = ProjectPoint(m_Matrix, p);
    const Vector2f b = ProjectPoint(m_Matrix, Vector2f(-entry.scrollOffset.x, -entry.scrollOffset.y));

    Matrix4x4f model;
    model.SetTranslate(Vector3f(a.x * scale.x, a.y * scale.y, 0.0f));
    model.Scale(scale);
    model *= m_Matrix;

    device.SetViewport(RectInt(0, 0, int(targetWidth), int(targetHeight)));
    // The GLES targets have no half-texel offset to correct for.
    const float left = b.x * scale.x;
    const float top = b.y * scale.y;
    Matrix4x4f projection;
    // Bottom is the larger value, so y grows downwards as GUI coordinates do.
    projection.SetOrtho(left, left + width, top + height, top, -1.0f, 100.0f);
    projection *= model;
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    SetGUIClipTextureMatrix(m_VisibleRect);
}

Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float scaleX = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    const float scaleY = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = scaleX;
    matrix.Get(1, 1) = scaleY;
    matrix.Get(0, 3) = 0.0625f - rect.x * scaleX;
    matrix.Get(1, 3) = 0.0625f - rect.y * scaleY;
    return matrix;
}

void SetGUIClipTextureMatrix(const Rectf& rect)
{
    if (!IsGfxDevice())
        return;
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kGUIClipTextureMatrixParam, CalculateGUIClipTextureMatrix(rect));
}

namespace
{
// Held by instance ID: an unload of every object is noticed.
int s_GUIClipTextureID = 0;
const int kGUIClipTextureSize = 16;
} // namespace

Texture2D* GetGUIClipTexture()
{
    Object* kept = FindObjectInInstanceIDMap(s_GUIClipTextureID);
    // The class is checked as well as the ID, since the cast below is valid only for a Texture2D.
    if (kept != nullptr && kept->IsDerivedFromClassID(ClassID::Texture2D))
        return static_cast<Texture2D*>(kept);
    s_GUIClipTextureID = 0;
    Texture2D* texture = CreateTexture2DFromCode(0, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    if (!texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName("QuarnGUIClip");
    texture->SetHideFlags(61);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    uint8_t* texels = texture->GetTexData()->GetData();
    for (int y = 0; y < kGUIClipTextureSize; ++y)
        for (int x = 0; x < kGUIClipTextureSize; ++x)
        {
            const bool border = x == 0 || y == 0 || x == kGUIClipTextureSize - 1 || y == kGUIClipTextureSize - 1;
            // One byte per texel, row by row: x 15, y 3 is byte 63.
            texels[y * kGUIClipTextureSize + x] = border ? 0 : 255;
        }
    if (IsGfxDevice())
        texture->UploadTexture(true);
    // Stored only once the texture is complete, so a failed attempt above is tried again on the
    // next call.
    s_GUIClipTextureID = texture->GetInstanceID();
    FastPropertyName name;
    name.Init("_GUIClipTexture");
    GetGlobalShaderProperties().GetSheet().SetTexture(name, texture);
    return texture;
}
