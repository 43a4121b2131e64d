#pragma once
// Muscle values of a bone to and from its local rotation. A bone with a
// muscle frame (Axes) decomposes its rotation in that frame into three
// angles mapped by the frame's limits; a bone without one uses the plain
// half-angle tangents of its rotation.
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/Skeleton.h"
#include <cstdint>

namespace gaitwork
{
// The fixed approximations of the humanoid code (not the library's
// functions): arc tangent of p / q over the four quadrants, arc sine on
// -1 to 1, and sine and cosine of an angle in radians.
float ApproxAtan2(float p, float q);
float ApproxAsin(float s);
float ApproxSin(float radians);
float ApproxCos(float radians);

// The node's muscle frame; null for a bone without one.
const Axes* NodeAxes(const Skeleton* skeleton, int32_t node);

// Muscle values (x, y, z; w of the result 0) of u, the bone's rotation
// already expressed in its frame (conj(pre)·q·post, normalised).
float4 FrameRotationToMuscles(const Axes& axes, const float4& u);
// The bone's local rotation for muscle values m: pre·t·conj(post), t the
// frame rotation of the values.
float4 MusclesToLocalRotation(const Axes& axes, const float4& m);

// Muscle values of the node's local rotation in the pose.
float4 RotationToMuscles(const Skeleton* skeleton, const SkeletonPose* pose, int32_t node);
// Writes the node's local rotation; position and scale stay.
void MusclesToRotation(const Skeleton* skeleton, SkeletonPose* pose, const float4& muscles, int32_t node);
} // namespace gaitwork
