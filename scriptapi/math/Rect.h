#pragma once
// QuarnEngine.Rect: x, y (the minimum corner), width, height; four floats, the
// layout of the engine's Rectf.
#include "core/math/Rect.h"
#include "scriptapi/math/Vector2.h"
#include "scriptapi/math/Vector3.h"

namespace QuarnEngine
{
struct Rect
{
    float m_X;
    float m_Y;
    float m_Width;
    float m_Height;

    Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : m_X(x), m_Y(y), m_Width(width), m_Height(height) {}
    void Constructor(float x, float y, float width, float height) { *this = Rect(x, y, width, height); }
    void Set(float x, float y, float width, float height) { *this = Rect(x, y, width, height); }

    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
    {
        return Rect(xmin, ymin, xmax - xmin, ymax - ymin);
    }
    float get_x() const { return m_X; }
    void set_x(float value) { m_X = value; }
    float get_y() const { return m_Y; }
    void set_y(float value) { m_Y = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    float get_xMin() const { return m_X; }
    float get_yMin() const { return m_Y; }
    float get_xMax() const { return m_Width + m_X; }
    float get_yMax() const { return m_Height + m_Y; }
    // Half-open: the minimum edges are inside, the maximum edges are not.
    bool Contains(Vector2 point) const
    {
        return point.x >= get_xMin() && point.x < get_xMax() && point.y >= get_yMin() && point.y < get_yMax();
    }
    bool Contains(Vector3 point) const
    {
        return point.x >= get_xMin() && point.x < get_xMax() && point.y >= get_yMin() && point.y < get_yMax();
    }
    int32_t GetHashCode() const
    {
        return FloatHash(m_X) ^ (FloatHash(m_Width) << 2) ^ (FloatHash(m_Y) >> 2) ^ (FloatHash(m_Height) >> 1);
    }
    bool Equals(mrt::Object* other) const;
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
};

static_assert(sizeof(Rect) == 16 && sizeof(Rect) == sizeof(Rectf));
} // namespace QuarnEngine
