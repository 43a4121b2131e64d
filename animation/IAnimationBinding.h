#pragma once
#include <string>

class Object;

// The curve record the animation system hands to a binding: the object whose
// property the curve drives.
struct BoundCurve
{
    Object* targetObject = nullptr;
};

// How the animation system reads and writes one kind of property of a class
// of objects. One binding object per kind of property.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}

    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetObjectValue(const BoundCurve& bind, int instanceID) const = 0;
    virtual int GetObjectValue(const BoundCurve& bind) const = 0;
    // Whether the binding handles the attribute (by name) on a float curve
    // or an object-reference curve.
    virtual bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve) const = 0;
    // The engine's type code of the property.
    virtual int GetValueTypeID() const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(const std::string&) const { return std::string(); }
    virtual std::string CurveAttributeToSerializedPath(const std::string&) const { return std::string(); }
};
