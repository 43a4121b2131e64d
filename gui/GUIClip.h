#pragma once
// The clip stack of the immediate-mode GUI and its matrix. GUI code draws in
// the local coordinates of the innermost clip it pushed (a group or a scroll
// view), under the GUI matrix. Every push, pop, matrix change and begin
// converts the current event's pointer into the innermost clip's coordinates
// and tells whether the pointer lies inside that clip; during a repaint it
// also sets the device's projection and the clip texture's matrix. Main
// thread only.
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/memory/DynamicArray.h"

struct GUIEventRecord;

struct GUIClipEntry
{
    Rectf physicalRect;           // absolute GUI coordinates, cut to the parent's physical rect
    Rectf rect;                   // as pushed, relative to the parent's contents
    Vector2f scrollOffset;        // corrected for the part cut off at the parent's left and top
    Vector2f globalScrollOffset;  // this clip's and its ancestors' scroll offsets
    Vector2f renderOffset;        // subtracted from the physical position when rendering
};

class GUIClipState
{
public:
    GUIClipState();

    // Start of a GUI call: remembers the event's pointer as the absolute
    // pointer, resets the matrix to the identity and the stack to the root
    // clip, and applies it.
    void BeginOnGUI(GUIEventRecord& event);
    // End of a GUI call: the balance check (not for ignored or used events),
    // removes the innermost entry and gives the event its absolute pointer
    // and delta back.
    void EndOnGUI(GUIEventRecord& event);
    // Pushes rect (relative to the innermost clip's contents) cut to the
    // innermost clip. Errors on an empty stack and pushes nothing.
    void Push(GUIEventRecord& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    // Pops the innermost clip; the root entry is never popped (error).
    void Pop(GUIEventRecord& event);
    // Installs the GUI matrix; a matrix without inverse is refused with an
    // error and the previous one kept.
    void SetMatrix(GUIEventRecord& event, const Matrix4x4f& matrix);
    // Empties the stack (a GUI call that ended with an exception).
    void Clear() { m_Stack.clear(); }
    // Gives the event back the absolute pointer and delta of the GUI call's
    // start (what EndOnGUI does last).
    void RestoreAbsolutePointer(GUIEventRecord& event) const;

    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }
    // The innermost clip in its own local coordinates.
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    // Whether the absolute pointer lies inside the innermost clip.
    bool IsPointerInClip() const { return m_PointerInClip; }
    // The event's pointer when the GUI call began, in unclipped GUI
    // coordinates, and that pointer less the event's delta.
    const Vector2f& GetAbsolutePointer() const { return m_AbsolutePointer; }
    const Vector2f& GetPreviousAbsolutePointer() const { return m_PreviousAbsolutePointer; }
    size_t GetCount() const { return m_Stack.size(); }
    // The innermost entry; null on an empty stack.
    const GUIClipEntry* GetTopEntry() const { return m_Stack.empty() ? nullptr : &m_Stack.back(); }

    // A point through a matrix: the first two components of M·(x, y, 0, 1)
    // divided by the fourth, (0, 0) when that is at most 1e-7 in magnitude.
    static Vector2f ProjectPoint(const Matrix4x4f& matrix, const Vector2f& point);

private:
    void Apply(GUIEventRecord& event, const GUIClipEntry& entry);
    void SetupRepaintDevice(const GUIClipEntry& entry);

    dynamic_array<GUIClipEntry> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsolutePointer;
    Vector2f m_PreviousAbsolutePointer;
    Rectf m_VisibleRect;
    bool m_PointerInClip;
};

// The matrix that maps rect (local GUI coordinates) into the opaque texels
// of the clip texture, made the device's "_GUIClipTextureMatrix".
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);
void SetGUIClipTextureMatrix(const Rectf& rect);

class Texture2D;
// The clip texture the GUI clipping shaders sample through that matrix: made
// on first need (16 x 16 Alpha8 "QuarnGUIClip", hidden, no mip maps, point
// filtered, clamped; 255 inside a one-texel border of 0), installed as the
// global shader texture "_GUIClipTexture" and kept for the rest of the run
// (made again only if something destroyed it).
Texture2D* GetGUIClipTexture();
