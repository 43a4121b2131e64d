#pragma once
#include "core/math/Matrix3x3.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

// Conversions between rotation forms, spherical interpolation and two vector
// helpers. Angles are radians; Euler angles (x, y, z) mean Ry(y)·Rx(x)·Rz(z).

// A unit vector perpendicular to v (v need not be unit length; zero is not guarded).
Vector3f PerpendicularUnitVector(const Vector3f& v);
// Normalises with care for tiny components (at most 1e-5 count as 0); gives
// the inverse length too (0 for a zero vector, which yields (0, 1, 0)).
Vector3f NormalizeStable(const Vector3f& v, float& invLength);
// Spherical interpolation of direction with linear interpolation of length.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);

// Unit quaternion of a rotation matrix.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Angles in [0, 2π); the gimbal-lock flag of MatrixToEulerAngles is dropped.
Vector3f QuaternionToEuler(const Quaternionf& q);
// False (q untouched) when the directions are degenerate.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf& q);
// t is not clamped; the shorter arc is taken.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);

// Angles wrapped into [0, 2π); false in the gimbal cases (angles still given).
bool MatrixToEulerAngles(const Matrix3x3f& m, Vector3f& euler);
// Identity and false for a degenerate view or right axis; false and nothing
// written when the resulting up axis is not unit length.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f& m);
