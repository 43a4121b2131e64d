#pragma once
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Sphere.h"
#include "core/math/Vector3.h"
#include "gfx/device/LabelledAllocator.h"
#include <cstdint>

// Geometry shared by culling and shadow set-up: frustum corners, polygon
// clipping, projected bounds, extrusion along a light direction, bounding
// spheres of frustum slices, and box, sphere and plane tests.

// Corner k is the transform of the cube corner with signs (x, y, z):
// 0 (-,-,-), 1 (+,-,-), 2 (+,+,-), 3 (-,+,-), then 4 to 7 the same with +z.
// Corners 0-3 are the near face, 4-7 the far face in the same order. A corner
// whose w is within 1e-7 of zero becomes (0, 0, 0). With the inverse of a
// view-projection matrix these are the world-space frustum corners.
void GetFrustumCorners(const Matrix4x4f& matrix, Vector3f outCorners[8]);

// The corners of the slice between the fractions nearT and farT of the
// frustum's depth.
void LerpFrustumCorners(const Vector3f corners[8], Vector3f outCorners[8], float nearT, float farT);

// The apex (the matrix translation) and the four base corners of a pyramid
// along the matrix's z axis at distance d, half-width d / divisor.
void GetPyramidPoints(const Matrix4x4f& matrix, float distance, float divisor, Vector3f outPoints[5]);

// Clips a polygon against the inner side of the plane. Each edge crossing
// the plane emits its intersection, which is also appended to the cap points
// (capCount is read and advanced). outPoints must hold count + 1 points and
// capPoints two more than capCount per crossing pair. Fewer than 3 points give
// an empty result; the answer is whether any point was emitted.
bool ClipPolygonAgainstPlane(const Vector3f* points, int count, const Plane& plane, Vector3f* outPoints, int& outCount,
                             Vector3f* capPoints, int& capCount);

// Where the segment a-b meets the plane; false when it is parallel to it
// (|n·(b - a)| <= 1e-6) or meets it outside the segment.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint);

// Clips each polygon (runs of points with per-polygon counts) against the
// plane, projects every resulting point with the matrix (divided by w, or the
// origin when |w| <= 1e-7) into the box, then limits the box's x and y to -1..1.
void CalculateProjectedClippedBounds(const Vector3f* points, const int* polygonCounts, int polygonCount, const Plane& plane,
                                     const Matrix4x4f& matrix, AABBMinMax& box);

// Clips the solid of the eight frustum corners by the scene box and appends
// every vertex of the clipped solid, each followed by the point where the ray
// from it against the light direction leaves the box.
void CalculateExtrudedFrustumPoints(const Vector3f corners[8], const Vector3f& lightDirection, const AABBMinMax& sceneBox,
                                    LabelledVector<Vector3f>& outPoints);

// Bounding sphere of a frustum slice given by two opposite corners of its near
// side (points 0 and 1) and two opposite corners of its far side (2 and 3).
// When the sphere with one pair as diameter holds the other two points it is
// taken (the near pair first); otherwise the sphere through the four points.
void CalculateBoundingSphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius);

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Slab test of a ray (origin, direction and its per-axis reciprocals) against
// the box; the entry and exit distances when it hits.
bool IntersectRayAABB(const Vector3f& origin, const Vector3f& direction, const Vector3f& inverseDirection, const AABB& box,
                      float& outNear, float& outFar);
bool IntersectRayAABB(const Vector3f& origin, const Vector3f& direction, const Vector3f& inverseDirection, const AABB& box,
                      float& outNear);

// Sphere against a box placed by a matrix. flags bit 1: the matrix scales
// non-uniformly; any other bit: it scales uniformly.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, uint32_t flags, const Sphere& sphere);

// Writes the planes four at a time, component-wise, repeating the last plane
// to fill the final block; answers count rounded up to a multiple of 4.
int TransposePlanesForSimd(const Plane* planes, int count, PlaneBlock4* outBlocks);

// How far the point lies outside the planes: of the planes it is outside of
// (n·p + d < 0), the nearest one gives -(n·p + d); 0 inside all of them.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);
