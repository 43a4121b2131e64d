#pragma once
#include "platform/ios/Views.h"

// Orientation codes: 1 portrait, 2 portrait upside down, 3 and 4 the two
// landscape orientations (the engine and the platform use the same numbers).

// The same number for 0-4; 1 for anything else.
int EngineToPlatformOrientation(int orientation);
int PlatformToEngineOrientation(int orientation);
// 1: identity; 2: half a turn; 3: a quarter turn; 4: minus a quarter turn;
// anything else: identity.
ios::AffineTransform RotationForOrientation(int orientation);
// The inverse of the rotation of from followed by the rotation of to.
ios::AffineTransform RelativeRotation(int from, int to);
// The orientation a view in orientation o ends up in after the transform.
// An angle that is not a multiple of a quarter turn is an assertion failure;
// o outside 1-4 with a turn prints "rotation unhandled: %d\n" and is answered.
int OrientationAfterTransform(int orientation, const ios::AffineTransform& transform);
// Turns the view to orientation o relative to the controller's orientation
// and gives it the bounds that the turn makes of its current ones.
void ApplyOrientationToView(const ios::ViewController* controller, ios::View* view, int orientation);
