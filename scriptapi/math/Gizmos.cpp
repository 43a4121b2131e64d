/*
 * Forwards gizmo drawing and state calls to natives found through internal-call slots, and
 * registers the class with the runtime. Each wrapper follows the same path: a function-local
 * static slot built from its own kIcall constant, then a call through a pointer of the native's
 * type. The public methods in the header are the usual way in.
 */
#include "scriptapi/math/Gizmos.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/InternalCallSlot.h"
#include "scriptapi/math/MathBindings.h"

namespace QuarnEngine
{
void Gizmos::INTERNAL_CALL_DrawLine(Vector3& from, Vector3& to)
{
    // Being static, the slot is constructed on the first call and shared by later ones.
    static InternalCallSlot slot(kIcallGizmosDrawLine);
    // The pointer type must match the native's signature exactly. Natives are registered as
    // untyped addresses, so the compiler can't catch a mismatch here.
    InternalCallFunction<void (*)(Vector3&, Vector3&)>(slot)(from, to);
}

void Gizmos::INTERNAL_CALL_DrawWireSphere(Vector3& center, float radius)
{
    static InternalCallSlot slot(kIcallGizmosDrawWireSphere);
    // The radius travels by value and the centre by reference, the same split as in the native's
    // parameters.
    InternalCallFunction<void (*)(Vector3&, float)>(slot)(center, radius);
}

void Gizmos::INTERNAL_CALL_DrawSphere(Vector3& center, float radius)
{
    static InternalCallSlot slot(kIcallGizmosDrawSphere);
    InternalCallFunction<void (*)(Vector3&, float)>(slot)(center, radius);
}

void Gizmos::INTERNAL_CALL_DrawWireCube(Vector3& center, Vector3& size)
{
    static InternalCallSlot slot(kIcallGizmosDrawWireCube);
    InternalCallFunction<void (*)(Vector3&, Vector3&)>(slot)(center, size);
}

void Gizmos::INTERNAL_CALL_DrawCube(Vector3& center, Vector3& size)
{
    static InternalCallSlot slot(kIcallGizmosDrawCube);
    InternalCallFunction<void (*)(Vector3&, Vector3&)>(slot)(center, size);
}

// Here value is an output: the native writes the colour into the caller's variable.
void Gizmos::INTERNAL_get_color(Color& value)
{
    static InternalCallSlot slot(kIcallGizmosGetColor);
    InternalCallFunction<void (*)(Color&)>(slot)(value);
}

void Gizmos::INTERNAL_set_color(Color& value)
{
    static InternalCallSlot slot(kIcallGizmosSetColor);
    InternalCallFunction<void (*)(Color&)>(slot)(value);
}

// The matrix can be set but not read back through this class, which has no matching getter.
void Gizmos::INTERNAL_set_matrix(Matrix4x4& value)
{
    static InternalCallSlot slot(kIcallGizmosSetMatrix);
    InternalCallFunction<void (*)(Matrix4x4&)>(slot)(value);
}

MRT_CLASS(Gizmos, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Gizmos")
{
    // Abstract and sealed together are how a C# static class appears in metadata: it can be
    // neither instantiated nor derived from.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrAbstract | mrt::kTypeAttrSealed);
    c.Method<&Gizmos::DrawLine>("DrawLine");
    c.Method<&Gizmos::DrawWireSphere>("DrawWireSphere");
    c.Method<&Gizmos::DrawSphere>("DrawSphere");
    c.Method<&Gizmos::DrawWireCube>("DrawWireCube");
    c.Method<&Gizmos::DrawCube>("DrawCube");
    // Property accessors carry the special-name flag, unlike the plain drawing methods above.
    c.Method<&Gizmos::get_color>("get_color", kManagedSpecial);
    c.Method<&Gizmos::set_color>("set_color", kManagedSpecial);
    c.Method<&Gizmos::set_matrix>("set_matrix", kManagedSpecial);
    // The wrappers are registered as private, so script code is meant to come in through the
    // public methods, while the runtime still knows them by name.
    c.Method<&Gizmos::INTERNAL_CALL_DrawLine>("INTERNAL_CALL_DrawLine", kManagedPrivate);
    c.Method<&Gizmos::INTERNAL_CALL_DrawWireSphere>("INTERNAL_CALL_DrawWireSphere", kManagedPrivate);
    c.Method<&Gizmos::INTERNAL_CALL_DrawSphere>("INTERNAL_CALL_DrawSphere", kManagedPrivate);
    c.Method<&Gizmos::INTERNAL_CALL_DrawWireCube>("INTERNAL_CALL_DrawWireCube", kManagedPrivate);
    c.Method<&Gizmos::INTERNAL_CALL_DrawCube>("INTERNAL_CALL_DrawCube", kManagedPrivate);
    c.Method<&Gizmos::INTERNAL_get_color>("INTERNAL_get_color", kManagedPrivate);
    c.Method<&Gizmos::INTERNAL_set_color>("INTERNAL_set_color", kManagedPrivate);
    c.Method<&Gizmos::INTERNAL_set_matrix>("INTERNAL_set_matrix", kManagedPrivate);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkGizmosClass() {}
} // namespace QuarnEngine
