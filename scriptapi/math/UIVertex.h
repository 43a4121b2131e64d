#pragma once
// QuarnEngine.UIVertex: one vertex of generated UI geometry, 60 bytes.
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Vector2.h"
#include "scriptapi/math/Vector3.h"
#include "scriptapi/math/Vector4.h"

namespace QuarnEngine
{
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    static void StaticConstructor();
};

// Set once at class initialisation, in this order.
struct UIVertexStatics
{
    Color32 s_DefaultColor;   // (255, 255, 255, 255)
    Vector4 s_DefaultTangent; // (1, 0, 0, -1)
    UIVertex simpleVert;      // normal (0, 0, -1), the default colour and tangent, the rest zero
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(UIVertex) == 60 && offsetof(UIVertex, color) == 24 && offsetof(UIVertex, uv0) == 28 &&
              offsetof(UIVertex, tangent) == 44);
#pragma GCC diagnostic pop
} // namespace QuarnEngine
