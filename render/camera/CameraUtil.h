#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "render/camera/RenderManager.h"

// Point projection through a camera's matrices and viewport rounding, shared
// by the camera's conversions and the render set-up.

// The float rectangle rounded to device pixels: left and bottom to the
// nearest integer, the right and top edges likewise, the size between them.
RenderViewport RectfToViewport(const Rectf& rect);

// The world point projected into the viewport: x, y in pixels, z the distance
// in front of the camera. False and (0, 0, 0) when the point lies on the
// camera plane (clip w within 1e-7 of 0).
bool ProjectPoint(const Vector3f& world, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                  const Rectf& viewport, Vector3f& out);
// The screen point (x, y in pixels, z the distance in front of the camera)
// back in world space. False and (0, 0, 0) when it cannot be unprojected.
bool UnprojectPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                    const Rectf& viewport, Vector3f& out);
