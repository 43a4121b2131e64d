/*
 * Computes view rectangles and carries them into and out of dictionary values. A view stores its
 * position just as a frame, so the centre is derived and both setters here work by rewriting the
 * frame.
 */
#include "platform/ios/PeripheralView.h"
#include <algorithm>

namespace ios
{
Rect2D UnionRect(const Rect2D& a, const Rect2D& b)
{
    bool aEmpty = a.width <= 0.0 || a.height <= 0.0;
    bool bEmpty = b.width <= 0.0 || b.height <= 0.0;
    // Two empty inputs give all zeros, so the origin of an empty rectangle never reaches the
    // result.
    if (aEmpty)
        return bEmpty ? Rect2D{} : b;
    if (bEmpty)
        return a;
    double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return Rect2D{left, top, right - left, bottom - top};
}

Value RectToValue(const Rect2D& rect)
{
    Value value = Value::MakeDictionary();
    value.Set("x", Value::Real(rect.x));
    value.Set("y", Value::Real(rect.y));
    value.Set("width", Value::Real(rect.width));
    value.Set("height", Value::Real(rect.height));
    return value;
}

bool RectFromValue(const Value& value, Rect2D* rect)
{
    if (!value.IsDictionary())
        return false;
    const Value* x = value.Find("x");
    const Value* y = value.Find("y");
    const Value* w = value.Find("width");
    const Value* h = value.Find("height");
    // All four keys are required; on failure the caller's rectangle is left untouched.
    if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
        return false;
    *rect = Rect2D{x->DoubleValue(), y->DoubleValue(), w->DoubleValue(), h->DoubleValue()};
    return true;
}

void PeripheralView::SetBoundsSize(const Size2D& size)
{
    // Taken before the frame is replaced: {10, 10, 20, 20} has centre (20, 20), so size 40 by 10
    // gives {0, 15, 40, 10}.
    Point2D center = Center();
    m_Frame = Rect2D{center.x - size.width / 2, center.y - size.height / 2, size.width, size.height};
}

void PeripheralView::SetCenter(const Point2D& center)
{
    m_Frame.x = center.x - m_Frame.width / 2;
    m_Frame.y = center.y - m_Frame.height / 2;
}
}
