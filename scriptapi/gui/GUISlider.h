#pragma once
// Sliders and scrollbars of the managed GUI: a short-lived SliderControl per
// call does the work; the drag anchor survives between events in the
// control's SliderDragState (a GUI state object).
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/math/Rect.h"
#include <cstdint>

namespace QuarnEngine
{
struct GUIStyle;

// The drag anchor of one slider control.
struct SliderDragState : mrt::Object
{
    float dragStartPos;   // pointer offset along the slider when the drag started
    float dragStartValue;
    bool isDragging;
};

// One slider for one event: position, value, thumb size and range, styles.
// `end` may lie below `start` (a reversed slider).
struct SliderControl
{
    Rect position;
    float currentValue;
    float size;
    float start;
    float end;
    GUIStyle* slider;
    GUIStyle* thumb;
    bool horiz;
    int32_t id;

    // The slider's new value for the current event (drawn on repaint).
    float Handle();

    // Geometry and values (the pointer is the current event's).
    float MousePosition();
    float ThumbSize();
    float PixelsPerValue();
    float MinValue() const;
    float MaxValue() const;
    float Clamp(float value) const;
    float ClampedCurrentValue() const;
    Rect ThumbRect();
    Rect ThumbSelectionRect();
    bool IsEmptySlider() const;
    bool SupportsPageMovements() const;
    float ValueForCurrentMousePosition();
    float PageUpMovementBound();
    float PageMovementValue();
    int32_t CurrentScrollTroughSide();

private:
    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();
    SliderDragState* SliderState();
    void StartDraggingWithValue(float dragStartValue);
};
} // namespace QuarnEngine
