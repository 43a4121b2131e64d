#pragma once
// QuarnEngine.Color (four floats r, g, b, a) and QuarnEngine.Color32 (four bytes
// r, g, b, a, r first): the layouts of the engine's ColorRGBAf and ColorRGBA32.
#include "core/math/Color.h"
#include "scriptapi/math/Vector4.h"

namespace QuarnEngine
{
struct Color32
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    Color32() = default;
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    void Constructor(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) { *this = Color32(inR, inG, inB, inA); }
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
};

struct Color
{
    float r;
    float g;
    float b;
    float a;

    Color() = default;
    constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {}
    void Constructor(float inR, float inG, float inB, float inA) { *this = Color(inR, inG, inB, inA); }
    void Constructor3(float inR, float inG, float inB) { *this = Color(inR, inG, inB); }

    int32_t GetHashCode() const { return op_Implicit(*this).GetHashCode(); }
    bool Equals(mrt::Object* other) const;
    // The components through QuarnString::Format with the type's fixed format text.
    mrt::String* ToString() const;
    static Color Lerp(Color a, Color b, float t)
    {
        t = Clamp01(t);
        return Color((b.r - a.r) * t + a.r, (b.g - a.g) * t + a.g, (b.b - a.b) * t + a.b, (b.a - a.a) * t + a.a);
    }
    static Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static Color get_blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_yellow() { return Color(1.0f, 0.92156863f, 0.015686275f, 1.0f); }
    static Color get_cyan() { return Color(0.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_magenta() { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static Color get_grey() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static Color op_Subtraction(Color a, Color b) { return Color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a); }
    static Color op_Multiply(Color a, float d) { return Color(a.r * d, a.g * d, a.b * d, a.a * d); }
    static Vector4 op_Implicit(Color c) { return Vector4(c.r, c.g, c.b, c.a); }
    // Each channel clamped to [0, 1], times 255, truncated (no rounding); NaN gives 0.
    static Color32 op_Implicit_Color32(Color c);
};

static_assert(sizeof(Color) == 16 && sizeof(Color) == sizeof(ColorRGBAf));
static_assert(sizeof(Color32) == 4 && sizeof(Color32) == sizeof(ColorRGBA32));

inline Color operator-(Color a, Color b) { return Color::op_Subtraction(a, b); }
inline Color operator*(Color a, float d) { return Color::op_Multiply(a, d); }
} // namespace QuarnEngine
