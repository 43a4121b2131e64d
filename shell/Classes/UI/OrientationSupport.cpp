/*
 * Does the arithmetic that links orientation codes to rotation transforms. RotationForOrientation
 * gives each code its absolute turn, RelativeRotation joins two of these, and
 * OrientationAfterTransform goes the other way, from a transform back to a code.
 * ApplyOrientationToView uses the same turns on a real view and resizes its bounds to match.
 */
#include "shell/Classes/UI/OrientationSupport.h"
#include "core/log/LogOutput.h"
#include "platform/ios/Device.h"
#include <cmath>

int EngineToPlatformOrientation(int orientation)
{
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

int PlatformToEngineOrientation(int orientation)
{
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

ios::AffineTransform RotationForOrientation(int orientation)
{
    switch (orientation)
    {
        case 2: return ios::AffineTransform::Rotation(M_PI);
        case 3: return ios::AffineTransform::Rotation(M_PI / 2);
        case 4: return ios::AffineTransform::Rotation(-M_PI / 2);
        default: return ios::AffineTransform();
    }
}

ios::AffineTransform RelativeRotation(int from, int to)
{
    // Going from 3 to 2 gives -90 + 180 = 90 degrees, which OrientationAfterTransform(3, ...) maps
    // back to 2.
    return RotationForOrientation(from).Inverted().Concat(RotationForOrientation(to));
}

int OrientationAfterTransform(int orientation, const ios::AffineTransform& transform)
{
    const float degrees = atan2f(float(transform.b), float(transform.a)) * float(57.29577951308232);
    // Rounding to whole degrees absorbs the small errors of the float sines and cosines. A half
    // turn may come out as 180 or -180, so both are accepted.
    const int rotDeg = int(std::lround(degrees));
    if (rotDeg != 0 && rotDeg != 90 && rotDeg != -90 && rotDeg != 180 && rotDeg != -180)
    {
        ReportError(LogModeAssert, __LINE__, "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (rotDeg == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        PrintConsole("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Indexed by the starting orientation; entry 0 is a filler, as codes outside 1-4 have already
    // returned. The tables must agree with RotationForOrientation: a quarter turn runs 1, 3, 2, 4
    // and back to 1.
    static const int kQuarter[5] = {0, 3, 4, 2, 1};
    static const int kMinusQuarter[5] = {0, 4, 3, 1, 2};
    static const int kHalf[5] = {0, 2, 1, 4, 3};
    if (rotDeg == 90)
        return kQuarter[orientation];
    if (rotDeg == -90)
        return kMinusQuarter[orientation];
    return kHalf[orientation];
}

void ApplyOrientationToView(const ios::ViewController* controller, ios::View* view, int orientation)
{
    if (view == nullptr)
        return;
    const int current = controller != nullptr ? PlatformToEngineOrientation(controller->InterfaceOrientation()) : 1;
    const ios::Device* device = ios::Device::Current();
    const bool from8 = device != nullptr && device->SystemVersionAtLeast("8.0");
    // From system 8.0 the turn is relative to the controller's current orientation; before that,
    // or without a device, it is absolute.
    const ios::AffineTransform turn = from8 ? RelativeRotation(current, orientation) : RotationForOrientation(orientation);
    // Must be read before SetTransform: it is the change from the old transform to the new one. A
    // quarter turn makes 320x480 bounds 480x320, while applying the same turn again gives the
    // identity and keeps the size.
    const ios::AffineTransform m = view->Transform().Inverted().Concat(turn);
    const double w = view->Width(), h = view->Height();
    view->SetTransform(turn);
    view->SetBounds(std::fabs(w * m.a + h * m.c), std::fabs(w * m.b + h * m.d));
}
