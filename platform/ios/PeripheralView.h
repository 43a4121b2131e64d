#pragma once
#include "platform/ios/Value.h"
#include <cstdint>

namespace ios
{
struct Point2D
{
    double x = 0.0, y = 0.0;
};

struct Size2D
{
    double width = 0.0, height = 0.0;
};

struct Rect2D
{
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;

    bool IsZero() const { return x == 0.0 && y == 0.0 && width == 0.0 && height == 0.0; }
    bool operator==(const Rect2D& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// The smallest rectangle holding both; an empty (zero-size) rectangle adds
// nothing.
Rect2D UnionRect(const Rect2D& a, const Rect2D& b);

// A rectangle in a notification's user info: a dictionary of "x", "y",
// "width" and "height".
Value RectToValue(const Rect2D& rect);
// False when the value is not such a dictionary.
bool RectFromValue(const Value& value, Rect2D* rect);

// A plain view of the peripheral stand-ins (keyboard inputs, toolbars, movie
// and ad views): frame, hidden state and the view it was added to. The view
// hierarchy itself belongs to the shell's views; a superview here is only an
// identifying address.
class PeripheralView
{
public:
    PeripheralView() = default;
    explicit PeripheralView(const Rect2D& frame) : m_Frame(frame) {}
    virtual ~PeripheralView() = default;
    PeripheralView(const PeripheralView&) = delete;
    PeripheralView& operator=(const PeripheralView&) = delete;

    const Rect2D& Frame() const { return m_Frame; }
    void SetFrame(const Rect2D& frame) { m_Frame = frame; }
    // Bounds: origin zero, the frame's size.
    Size2D BoundsSize() const { return Size2D{m_Frame.width, m_Frame.height}; }
    // Keeps the centre, takes the new size.
    void SetBoundsSize(const Size2D& size);
    Point2D Center() const { return Point2D{m_Frame.x + m_Frame.width / 2, m_Frame.y + m_Frame.height / 2}; }
    void SetCenter(const Point2D& center);

    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }

    const void* Superview() const { return m_Superview; }
    void SetSuperview(const void* superview) { m_Superview = superview; }
    void RemoveFromSuperview() { m_Superview = nullptr; }

    // Lays the subviews out again (counted).
    void LayoutSubviews() { ++m_LayoutCount; }
    int LayoutCount() const { return m_LayoutCount; }

private:
    Rect2D m_Frame;
    bool m_Hidden = false;
    const void* m_Superview = nullptr;
    int m_LayoutCount = 0;
};
}
