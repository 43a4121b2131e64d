/*
 * Offers by-value drawing and state calls on top of wrappers that take references. Each public
 * method passes its own parameters on, so the wrapper works on copies and the caller's vectors,
 * colours and matrices stay untouched.
 */
#pragma once
// QuarnEngine.Gizmos: debug drawing from the gizmo callbacks. The player draws
// no gizmos: its natives accept every call and keep nothing.
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Matrix4x4.h"
#include "scriptapi/math/Vector3.h"

namespace QuarnEngine
{
struct Gizmos : mrt::Object
{
    static void DrawLine(Vector3 from, Vector3 to) { INTERNAL_CALL_DrawLine(from, to); }
    static void DrawWireSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawWireSphere(center, radius); }
    static void DrawSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawSphere(center, radius); }
    static void DrawWireCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawWireCube(center, size); }
    static void DrawCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawCube(center, size); }
    static Color get_color()
    {
        // Zeroed first so that the value is defined before the wrapper fills it. The player's
        // native stores opaque white.
        Color value{};
        INTERNAL_get_color(value);
        return value;
    }
    // Setting has no effect on a later get_color in the player: after setting red, the getter
    // still returns white.
    static void set_color(Color value) { INTERNAL_set_color(value); }
    static void set_matrix(Matrix4x4 value) { INTERNAL_set_matrix(value); }

    // The extern wrappers.
    static void INTERNAL_CALL_DrawLine(Vector3& from, Vector3& to);
    static void INTERNAL_CALL_DrawWireSphere(Vector3& center, float radius);
    static void INTERNAL_CALL_DrawSphere(Vector3& center, float radius);
    static void INTERNAL_CALL_DrawWireCube(Vector3& center, Vector3& size);
    static void INTERNAL_CALL_DrawCube(Vector3& center, Vector3& size);
    // The reference is written to here, whereas the two setters below use it as input.
    static void INTERNAL_get_color(Color& value);
    static void INTERNAL_set_color(Color& value);
    static void INTERNAL_set_matrix(Matrix4x4& value);
};
} // namespace QuarnEngine
