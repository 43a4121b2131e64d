#pragma once
#include <cstdint>
#include <string>

class Object;
class IAnimationBinding;
struct GenericBinding;

// The curve record the animation system hands to a binding: the compact
// attribute the binding resolved, the binding itself and the object whose
// property the curve drives.
struct BoundCurve
{
    void* targetPtr = nullptr;
    int customType = 0;
    uint32_t attribute = 0;
    const IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
};

// How the animation system reads and writes one kind of property of a class
// of objects. One binding object per kind of property; other modules install
// theirs in the animation system's binding cache.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}

    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int instanceID) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bound) const = 0;
    // Turns a property path of a float curve or an object-reference curve
    // into the binding's attribute (stored in outBinding); false when the
    // binding does not handle the path.
    virtual bool GenerateBinding(const std::string& path, bool isPPtrCurve, GenericBinding& outBinding) const = 0;
    // Completes the record (kind, binding and target filled in by the
    // caller) for the binding's attribute on the target: the engine's type
    // code of the value, or -1 when the property does not exist, which
    // leaves the curve unbound.
    virtual int Bind(Object* target, const GenericBinding& binding, BoundCurve& record) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(const std::string&) const { return std::string(); }
    virtual std::string CurveAttributeToSerializedPath(const std::string&) const { return std::string(); }
};
