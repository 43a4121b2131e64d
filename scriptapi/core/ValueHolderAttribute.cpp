/*
 * Creates the attribute object and bases its equality and hash on the value it holds. Equals and
 * GetHashCode share a helper that finds the value's own override at run time and calls it through
 * the runtime, which hands back a boxed result to unpack. The block at the end registers the field
 * and methods with the runtime.
 */
#include "scriptapi/core/ValueHolderAttribute.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
namespace
{
// Runs a System.Object virtual as the object's own class overrides it; the
// method's exception propagates to the caller.
mrt::Object* InvokeOwnOverride(mrt::Object* self, const char* name, int parameterCount, void** args)
{
    const mrt::MethodInfo* base = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), name, parameterCount, 1);
    // The System.Object method only identifies which virtual is meant; this look-up gives the
    // version for the object's class. If it finds none, the base method is called.
    const mrt::MethodInfo* method = mrt::ObjectGetVirtualMethod(self, base);
    mrt::Exception* thrown = nullptr;
    mrt::Object* result = mrt::Invoke(method != nullptr ? method : base, self, args, &thrown);
    if (thrown != nullptr)
        mrt::Raise(thrown);
    return result;
}
} // namespace

ValueHolderAttribute* ValueHolderAttribute::New(mrt::String* value)
{
    ValueHolderAttribute* created =
        static_cast<ValueHolderAttribute*>(mrt::ObjectNew(mrt::GetClass<ValueHolderAttribute>()));
    if (created == nullptr)
        mrt::RaiseNullReference();
    created->Constructor(value);
    return created;
}

bool ValueHolderAttribute::Equals(mrt::Object* obj)
{
    // The classes must match exactly, so an instance of a derived attribute class is not equal
    // even with the same value.
    if (obj == nullptr || obj->klass != klass)
        return false;
    mrt::Object* other = static_cast<ValueHolderAttribute*>(obj)->m_Value;
    if (m_Value == nullptr)
        return other == nullptr;
    // By now m_Value is not null and can receive the call, but the other value may still be null
    // and is passed on as it is.
    void* args[] = {other};
    mrt::Object* result = InvokeOwnOverride(m_Value, "Equals", 1, args);
    return result != nullptr && *static_cast<bool*>(mrt::Unbox(result));
}

int32_t ValueHolderAttribute::GetHashCode()
{
    if (m_Value == nullptr)
        return mrt::Object::GetHashCode();
    mrt::Object* result = InvokeOwnOverride(m_Value, "GetHashCode", 0, nullptr);
    return result != nullptr ? *static_cast<int32_t*>(mrt::Unbox(result)) : 0;
}

MRT_CLASS(ValueHolderAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ValueHolderAttribute")
{
    c.Field("m_Value", &ValueHolderAttribute::m_Value, mrt::kFieldPrivate);
    c.Method<&ValueHolderAttribute::Constructor>(".ctor", kManagedSpecial);
    c.Method<&ValueHolderAttribute::get_value>("get_value", kManagedSpecial);
    c.Method<&ValueHolderAttribute::Equals>("Equals", kManagedOverride);
    c.Method<&ValueHolderAttribute::GetHashCode>("GetHashCode", kManagedOverride);
}
void LinkValueHolderAttribute() {}
} // namespace QuarnEngine
