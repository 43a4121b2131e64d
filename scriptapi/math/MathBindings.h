/*
 * Works as an X-macro: the list holds only data, and whoever expands it passes a macro X that says
 * what each entry turns into. Here it becomes string constants. A wrapper such as
 * Matrix4x4::INTERNAL_CALL_Inverse builds a static InternalCallSlot from its constant, takes a
 * function pointer from the slot and calls the native through it. RegisterMathInternalCalls covers
 * the other end by putting the natives under their keys. The list carries no C++ types, so the
 * pointer type in each wrapper has to be kept in step with its native by hand.
 */
#pragma once
// The internal calls of the API value types and Gizmos: one list gives both the
// names the managed wrappers resolve and the registrations of the natives, so
// the two cannot drift apart. Each entry: identifier, full managed name,
// native function (defined in MathBindings.cpp).
#define QUARN_MATH_INTERNAL_CALLS(X)                                                                                   \
    X(Vector3Slerp, "QuarnEngine.Vector3::INTERNAL_CALL_Slerp(QuarnEngine.Vector3&,QuarnEngine.Vector3&,System.Single)", \
      Vector3_INTERNAL_CALL_Slerp)                                                                                     \
    X(QuaternionAngleAxis, "QuarnEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,QuarnEngine.Vector3&)",        \
      Quaternion_INTERNAL_CALL_AngleAxis)                                                                              \
    X(QuaternionLookRotation,                                                                                          \
      "QuarnEngine.Quaternion::INTERNAL_CALL_LookRotation(QuarnEngine.Vector3&,QuarnEngine.Vector3&)",                 \
      Quaternion_INTERNAL_CALL_LookRotation)                                                                           \
    X(QuaternionSlerp,                                                                                                 \
      "QuarnEngine.Quaternion::INTERNAL_CALL_Slerp(QuarnEngine.Quaternion&,QuarnEngine.Quaternion&,System.Single)",    \
      Quaternion_INTERNAL_CALL_Slerp)                                                                                  \
    X(QuaternionLerp,                                                                                                  \
      "QuarnEngine.Quaternion::INTERNAL_CALL_Lerp(QuarnEngine.Quaternion&,QuarnEngine.Quaternion&,System.Single)",     \
      Quaternion_INTERNAL_CALL_Lerp)                                                                                   \
    X(QuaternionToEulerRad, "QuarnEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(QuarnEngine.Quaternion&)",      \
      Quaternion_INTERNAL_CALL_Internal_ToEulerRad)                                                                    \
    X(QuaternionFromEulerRad, "QuarnEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(QuarnEngine.Vector3&)",     \
      Quaternion_INTERNAL_CALL_Internal_FromEulerRad)                                                                  \
    X(Matrix4x4Inverse, "QuarnEngine.Matrix4x4::INTERNAL_CALL_Inverse(QuarnEngine.Matrix4x4&)",                        \
      Matrix4x4_INTERNAL_CALL_Inverse)                                                                                 \
    X(Matrix4x4Transpose, "QuarnEngine.Matrix4x4::INTERNAL_CALL_Transpose(QuarnEngine.Matrix4x4&)",                    \
      Matrix4x4_INTERNAL_CALL_Transpose)                                                                               \
    X(Matrix4x4Invert, "QuarnEngine.Matrix4x4::INTERNAL_CALL_Invert(QuarnEngine.Matrix4x4&,QuarnEngine.Matrix4x4&)",   \
      Matrix4x4_INTERNAL_CALL_Invert)                                                                                  \
    X(Matrix4x4IsIdentity, "QuarnEngine.Matrix4x4::get_isIdentity()", Matrix4x4_get_isIdentity)                        \
    X(Matrix4x4TRS,                                                                                                    \
      "QuarnEngine.Matrix4x4::INTERNAL_CALL_TRS(QuarnEngine.Vector3&,QuarnEngine.Quaternion&,QuarnEngine.Vector3&)",   \
      Matrix4x4_INTERNAL_CALL_TRS)                                                                                     \
    X(Matrix4x4Ortho,                                                                                                  \
      "QuarnEngine.Matrix4x4::Ortho(System.Single,System.Single,System.Single,System.Single,System.Single,System.Single)", \
      Matrix4x4_Ortho)                                                                                                 \
    X(Matrix4x4Perspective, "QuarnEngine.Matrix4x4::Perspective(System.Single,System.Single,System.Single,System.Single)", \
      Matrix4x4_Perspective)                                                                                           \
    X(BoundsContains, "QuarnEngine.Bounds::INTERNAL_CALL_Internal_Contains(QuarnEngine.Bounds&,QuarnEngine.Vector3&)", \
      Bounds_INTERNAL_CALL_Internal_Contains)                                                                          \
    X(BoundsSqrDistance,                                                                                               \
      "QuarnEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance(QuarnEngine.Bounds&,QuarnEngine.Vector3&)",              \
      Bounds_INTERNAL_CALL_Internal_SqrDistance)                                                                       \
    X(BoundsIntersectRay,                                                                                              \
      "QuarnEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay(QuarnEngine.Ray&,QuarnEngine.Bounds&,System.Single&)",  \
      Bounds_INTERNAL_CALL_Internal_IntersectRay)                                                                      \
    X(BoundsGetClosestPoint,                                                                                           \
      "QuarnEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint(QuarnEngine.Bounds&,QuarnEngine.Vector3&)",          \
      Bounds_INTERNAL_CALL_Internal_GetClosestPoint)                                                                   \
    X(GizmosDrawLine, "QuarnEngine.Gizmos::INTERNAL_CALL_DrawLine(QuarnEngine.Vector3&,QuarnEngine.Vector3&)",         \
      Gizmos_INTERNAL_CALL_DrawLine)                                                                                   \
    X(GizmosDrawWireSphere, "QuarnEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(QuarnEngine.Vector3&,System.Single)",    \
      Gizmos_INTERNAL_CALL_DrawWireSphere)                                                                             \
    X(GizmosDrawSphere, "QuarnEngine.Gizmos::INTERNAL_CALL_DrawSphere(QuarnEngine.Vector3&,System.Single)",            \
      Gizmos_INTERNAL_CALL_DrawSphere)                                                                                 \
    X(GizmosDrawWireCube, "QuarnEngine.Gizmos::INTERNAL_CALL_DrawWireCube(QuarnEngine.Vector3&,QuarnEngine.Vector3&)", \
      Gizmos_INTERNAL_CALL_DrawWireCube)                                                                               \
    X(GizmosDrawCube, "QuarnEngine.Gizmos::INTERNAL_CALL_DrawCube(QuarnEngine.Vector3&,QuarnEngine.Vector3&)",         \
      Gizmos_INTERNAL_CALL_DrawCube)                                                                                   \
    X(GizmosGetColor, "QuarnEngine.Gizmos::INTERNAL_get_color(QuarnEngine.Color&)", Gizmos_INTERNAL_get_color)         \
    X(GizmosSetColor, "QuarnEngine.Gizmos::INTERNAL_set_color(QuarnEngine.Color&)", Gizmos_INTERNAL_set_color)         \
    X(GizmosSetMatrix, "QuarnEngine.Gizmos::INTERNAL_set_matrix(QuarnEngine.Matrix4x4&)", Gizmos_INTERNAL_set_matrix)

// kIcall<Identifier>: the full managed name the wrapper resolves.
#define QUARN_MATH_ICALL_NAME(id, name, native) inline constexpr const char* kIcall##id = name;
// For example, the entry Matrix4x4Ortho yields kIcallMatrix4x4Ortho, holding
// "QuarnEngine.Matrix4x4::Ortho(System.Single,...)". The identifier becomes part of a constant's
// name, so it must be unique in the list. The native argument is dropped in this expansion, so
// including the header needs no declaration of the natives, and inline lets many source files
// share one definition. Only the helper macro is undefined afterwards; the list stays available
// for further expansions. Keys lose the argument list, so two overloads of one managed method
// would end up with the same key; the entries above all differ in class or method name.
QUARN_MATH_INTERNAL_CALLS(QUARN_MATH_ICALL_NAME)
#undef QUARN_MATH_ICALL_NAME

// Registers every native of the list under its key (the name less its
// argument list).
void RegisterMathInternalCalls();
