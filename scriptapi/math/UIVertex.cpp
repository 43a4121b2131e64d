/*
 * Fills the static defaults of UIVertex and registers its fields and class initialiser. The
 * defaults live in UIVertexStatics, in storage that the runtime provides for the class, not in C++
 * globals.
 */
#include "scriptapi/math/UIVertex.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
void UIVertex::StaticConstructor()
{
    UIVertexStatics* s = mrt::StaticFields<UIVertexStatics>(mrt::GetClass<UIVertex>());
    // The colour and tangent must be stored before the template vertex is built, because it reads
    // both back from the statics.
    s->s_DefaultColor = Color32(255, 255, 255, 255);
    s->s_DefaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    UIVertex v{};
    v.position = Vector3::get_zero();
    v.normal = Vector3(0.0f, 0.0f, -1.0f);
    v.color = s->s_DefaultColor;
    v.uv0 = Vector2::get_zero();
    v.uv1 = Vector2::get_zero();
    v.tangent = s->s_DefaultTangent;
    // Stored last and as a whole, once every field of the local vertex is set.
    s->simpleVert = v;
}

MRT_VALUETYPE(UIVertex, kQuarnEngineImage, "QuarnEngine", "UIVertex")
{
    c.Field("position", &UIVertex::position);
    c.Field("normal", &UIVertex::normal);
    c.Field("color", &UIVertex::color);
    c.Field("uv0", &UIVertex::uv0);
    c.Field("uv1", &UIVertex::uv1);
    c.Field("tangent", &UIVertex::tangent);
    c.StaticField("s_DefaultColor", &UIVertexStatics::s_DefaultColor, mrt::kFieldPrivate);
    c.StaticField("s_DefaultTangent", &UIVertexStatics::s_DefaultTangent, mrt::kFieldPrivate);
    c.StaticField("simpleVert", &UIVertexStatics::simpleVert);
    c.StaticConstructor<&UIVertex::StaticConstructor>();
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkUIVertexClass() {}
} // namespace QuarnEngine
