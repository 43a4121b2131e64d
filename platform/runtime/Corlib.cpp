// Registration of the core class library's classes.
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtCoroutine.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRandom.h"
#include "platform/runtime/MrtStackTrace.h"

namespace mrt
{
namespace
{
// Describes the core library's types to the runtime. Each registration ties a C++ type to a
// managed namespace and name, and its body adds flags, fields and methods under their managed
// names. Other code then finds a type through GetClass by its C++ type or through ClassFromName by
// these strings, so a changed string breaks lookups such as those made by RaiseFromName. The flag
// constants below are shared by the bodies that follow.
constexpr uint16_t kVirtualNew = kMethodPublic | kMethodVirtual | kMethodNewSlot | kMethodHideBySig;
// Without kMethodNewSlot a method takes over the inherited virtual slot of the same signature,
// where kVirtualNew opens a new one. This is what lets a virtual call through Object's ToString
// reach the texts of the primitive types.
constexpr uint16_t kOverride = kMethodPublic | kMethodVirtual | kMethodHideBySig;
constexpr uint16_t kPublic = kMethodPublic | kMethodHideBySig;
// kMethodSpecialName marks names with a meaning to the runtime, here ".ctor".
constexpr uint16_t kConstructor = kMethodPublic | kMethodHideBySig | kMethodSpecialName;
} // namespace

// The text members of a primitive value type: ToString () and, for numbers,
// ToString (format).
#define MRT_PRIMITIVE_TEXT(T)                                                                                          \
    c.Method<&corlib::PrimitiveText<T>::ToString>("ToString", kOverride);
// Expands to statements on the registration's c, so it can stand only inside a registration body.
// Both methods are named ToString and differ in their parameters; the one taking a format is not
// virtual.
#define MRT_NUMBER_TEXT(T)                                                                                             \
    MRT_PRIMITIVE_TEXT(T)                                                                                              \
    c.Method<&corlib::PrimitiveText<T>::ToStringFormat>("ToString", kPublic);

// Object has no parent, so its virtual methods open new slots that derived classes override.
// Format.cpp looks up ToString on this class by name and dispatches through it, so the name and
// its virtual flag must stay.
MRT_ROOT_CLASS(Object, kCorlibImage, "System", "Object")
{
    c.Method<&Object::Equals>("Equals", kVirtualNew);
    // kMethodFamily makes this visible to derived classes only, unlike the public methods around
    // it.
    c.Method<&Object::Finalize>("Finalize", kMethodFamily | kMethodVirtual | kMethodNewSlot | kMethodHideBySig);
    c.Method<&Object::GetHashCode>("GetHashCode", kVirtualNew);
    c.Method<&Object::ToString>("ToString", kVirtualNew);
}

MRT_CLASS(ValueType, Object, kCorlibImage, "System", "ValueType") { c.Abstract(); }
MRT_CLASS(EnumBase, ValueType, kCorlibImage, "System", "Enum") { c.Abstract(); }

MRT_VALUETYPE(VoidType, kCorlibImage, "System", "Void") { c.Kind(kTypeVoid); }
// Boolean and Char get the plain ToString alone; the overload with a format is registered for the
// number types.
MRT_VALUETYPE(bool, kCorlibImage, "System", "Boolean") { MRT_PRIMITIVE_TEXT(bool) }
MRT_VALUETYPE(char16_t, kCorlibImage, "System", "Char") { MRT_PRIMITIVE_TEXT(char16_t) }
MRT_VALUETYPE(int8_t, kCorlibImage, "System", "SByte") { MRT_NUMBER_TEXT(int8_t) }
MRT_VALUETYPE(uint8_t, kCorlibImage, "System", "Byte") { MRT_NUMBER_TEXT(uint8_t) }
MRT_VALUETYPE(int16_t, kCorlibImage, "System", "Int16") { MRT_NUMBER_TEXT(int16_t) }
MRT_VALUETYPE(uint16_t, kCorlibImage, "System", "UInt16") { MRT_NUMBER_TEXT(uint16_t) }
MRT_VALUETYPE(int32_t, kCorlibImage, "System", "Int32") { MRT_NUMBER_TEXT(int32_t) }
MRT_VALUETYPE(uint32_t, kCorlibImage, "System", "UInt32") { MRT_NUMBER_TEXT(uint32_t) }
MRT_VALUETYPE(int64_t, kCorlibImage, "System", "Int64") { MRT_NUMBER_TEXT(int64_t) }
MRT_VALUETYPE(uint64_t, kCorlibImage, "System", "UInt64") { MRT_NUMBER_TEXT(uint64_t) }
MRT_VALUETYPE(float, kCorlibImage, "System", "Single") { MRT_NUMBER_TEXT(float) }
MRT_VALUETYPE(double, kCorlibImage, "System", "Double") { MRT_NUMBER_TEXT(double) }
// Registers no text method, so ToString on a boxed IntPtr resolves to an inherited one.
MRT_VALUETYPE(void*, kCorlibImage, "System", "IntPtr") {}

// A string's text is the string itself.
struct StringText : String
{
    // No copy is made: the caller receives the same object.
    String* ToString() { return this; }
};

MRT_CLASS(String, Object, kCorlibImage, "System", "String")
{
    c.TypeFlags(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    c.Field("m_stringLength", &String::length, kFieldPrivate);
    // Four overloads share the name Format. The first three pack their one, two or three arguments
    // into an array and call the last, which does the formatting.
    c.Method<&StringFormat1>("Format", kPublic);
    c.Method<&StringFormat2>("Format", kPublic);
    c.Method<&StringFormat3>("Format", kPublic);
    c.Method<&StringFormat>("Format", kPublic);
    // StringText adds no fields to String, so its member function can run on a plain String
    // object.
    c.Method<&StringText::ToString>("ToString", kMethodPublic | kMethodVirtual | kMethodHideBySig);
}

MRT_CLASS(corlib::Random, Object, kCorlibImage, "System", "Random")
{
    c.TypeFlags(kTypeAttrPublic | kTypeAttrSerializable);
    c.Field("inext", &corlib::Random::inext, kFieldPrivate);
    c.Field("inextp", &corlib::Random::inextp, kFieldPrivate);
    c.Field("SeedArray", &corlib::Random::SeedArray, kFieldPrivate);
    // Two constructors share the name .ctor, and three Next overloads follow; parameters alone
    // tell them apart, so a lookup by name needs more than the name.
    c.Method<&corlib::Random::Constructor>(".ctor", kConstructor);
    c.Method<&corlib::Random::ConstructorSeed>(".ctor", kConstructor);
    c.Method<&corlib::Random::Next>("Next", kVirtualNew);
    c.Method<&corlib::Random::NextMax>("Next", kVirtualNew);
    c.Method<&corlib::Random::NextRange>("Next", kVirtualNew);
    c.Method<&corlib::Random::NextDouble>("NextDouble", kVirtualNew);
    c.Method<&corlib::Random::NextBytes>("NextBytes", kVirtualNew);
    c.Method<&corlib::Random::Sample>("Sample", kMethodFamily | kMethodVirtual | kMethodNewSlot | kMethodHideBySig);
}

MRT_CLASS(Array, Object, kCorlibImage, "System", "Array")
{
    c.Abstract();
    // The managed name and the C++ member name are independent: max_length here is the maxLength
    // that Stack::Push compares with its size.
    c.Field("bounds", &Array::bounds, kFieldPrivate);
    c.Field("max_length", &Array::maxLength, kFieldPrivate);
}

MRT_CLASS(SystemType, Object, kCorlibImage, "System", "Type") { c.Abstract(); }
MRT_CLASS(ReflectionType, SystemType, kCorlibImage, "System", "RuntimeType")
{
    c.Field("_impl", &ReflectionType::impl, kFieldPrivate);
}

MRT_CLASS(Delegate, Object, kCorlibImage, "System", "Delegate")
{
    c.Abstract();
    // DelegateNew sets these three together: the code to call, the receiver and the method's
    // description. In a multicast delegate they repeat the values of the last entry.
    c.Field("method_ptr", &Delegate::methodPointer, kFieldPrivate);
    c.Field("m_target", &Delegate::target, kFieldPrivate);
    c.Field("method", &Delegate::method, kFieldPrivate);
}

MRT_CLASS(MulticastDelegate, Delegate, kCorlibImage, "System", "MulticastDelegate")
{
    c.Abstract();
    // Null for a delegate with a single entry; with two or more entries it holds their list in
    // call order.
    c.Field("delegates", &MulticastDelegate::invocationList, kFieldPrivate);
}

MRT_CLASS(corlib::Action, MulticastDelegate, kCorlibImage, "System", "Action") {}
// The name follows the metadata form for generic types, a backtick and the number of type
// parameters, so Action`1 is distinct from the plain Action above. GenericDefinition marks the
// open type, as for List`1 and Dictionary`2.
MRT_CLASS(corlib::ActionDefinition, MulticastDelegate, kCorlibImage, "System", "Action`1") { c.GenericDefinition(); }
MRT_CLASS(corlib::UnhandledExceptionEventHandler, MulticastDelegate, kCorlibImage, "System",
          "UnhandledExceptionEventHandler") {}

MRT_CLASS(corlib::EventArgs, Object, kCorlibImage, "System", "EventArgs") {}
MRT_CLASS(corlib::UnhandledExceptionEventArgs, corlib::EventArgs, kCorlibImage, "System", "UnhandledExceptionEventArgs")
{
    // ReportUnhandledException writes both fields directly after allocating the object; no
    // constructor is registered here for it to run.
    c.Field("exception", &corlib::UnhandledExceptionEventArgs::exception, kFieldPrivate);
    c.Field("isTerminating", &corlib::UnhandledExceptionEventArgs::isTerminating, kFieldPrivate);
}

MRT_CLASS(corlib::AppDomain, Object, kCorlibImage, "System", "AppDomain")
{
    c.TypeFlags(kTypeAttrPublic | kTypeAttrSealed);
    c.Field("_mono_app_domain", &corlib::AppDomain::domain, kFieldPrivate);
}

MRT_CLASS(ManagedThread, Object, kCorlibImage, "System.Threading", "Thread")
{
    c.TypeFlags(kTypeAttrPublic | kTypeAttrSealed);
    c.Field("managed_id", &ManagedThread::managedThreadId, kFieldPrivate);
    c.Field("name", &ManagedThread::name, kFieldPrivate);
}

MRT_CLASS(corlib::Attribute, Object, kCorlibImage, "System", "Attribute") { c.Abstract(); }

// Gives name and signature without code. An implementing class such as the coroutine enumerator
// registers its own Dispose under the same name.
MRT_INTERFACE(corlib::IDisposable, kCorlibImage, "System", "IDisposable") { c.AbstractMethod<void()>("Dispose"); }

MRT_INTERFACE(corlib::IList, kCorlibImage, "System.Collections", "IList") {}
MRT_INTERFACE(corlib::IDictionary, kCorlibImage, "System.Collections", "IDictionary") {}
// IList has no methods registered, so implementing it adds nothing more to this class than the
// relation itself, which a type test can see. Hashtable and IDictionary work the same way.
MRT_CLASS(corlib::ArrayList, Object, kCorlibImage, "System.Collections", "ArrayList") { c.Implements<corlib::IList>(); }
MRT_CLASS(corlib::Hashtable, Object, kCorlibImage, "System.Collections", "Hashtable") { c.Implements<corlib::IDictionary>(); }
MRT_VALUETYPE(corlib::DateTime, kCorlibImage, "System", "DateTime") { c.Field("ticks", &corlib::DateTime::ticks, kFieldPrivate); }

MRT_INTERFACE(corlib::IEnumerator, kCorlibImage, "System.Collections", "IEnumerator")
{
    // The coroutine enumerator registers these three names with matching signatures; a change on
    // one side must be made on the other.
    c.AbstractMethod<bool()>("MoveNext");
    c.AbstractMethod<Object*()>("get_Current");
    c.AbstractMethod<void()>("Reset");
}

MRT_CLASS(corlib::ListDefinition, Object, kCorlibImage, "System.Collections.Generic", "List`1") { c.GenericDefinition(); }

// Exceptions.
MRT_CLASS(Exception, Object, kCorlibImage, "System", "Exception")
{
    c.TypeFlags(kTypeAttrPublic | kTypeAttrSerializable);
    // ExceptionFromName fills the message natively, without running a managed constructor, so the
    // other fields keep what the allocation gave them until something sets them.
    c.Field("_message", &Exception::message, kFieldPrivate);
    c.Field("_innerException", &Exception::innerException, kFieldPrivate);
    c.Field("_stackTraceString", &Exception::stackTrace, kFieldPrivate);
    c.Field("_HResult", &Exception::hresult, kFieldPrivate);
    // Overrides Object's ToString, so formatting an exception as an argument of String.Format
    // yields this text.
    c.Method<&ExceptionText::ToString>("ToString", kMethodPublic | kMethodVirtual | kMethodHideBySig);
}

// T gets the corlib prefix here while Parent is used as passed, because Exception itself lives
// outside corlib; a parent from this list must be written with its prefix.
#define MRT_CORLIB_EXCEPTION(T, Parent, ns, name) \
    MRT_CLASS(corlib::T, Parent, kCorlibImage, ns, name) {}

// Native code raises these by namespace and name, so a class missing here cannot be raised:
// RaiseFromName would substitute MissingMethodException. That class in turn must stay registered,
// or the substitute is missing too and Raise falls back to NullReferenceException.
MRT_CORLIB_EXCEPTION(SystemException, Exception, "System", "SystemException")
MRT_CORLIB_EXCEPTION(NullReferenceException, corlib::SystemException, "System", "NullReferenceException")
MRT_CORLIB_EXCEPTION(ArgumentException, corlib::SystemException, "System", "ArgumentException")
MRT_CORLIB_EXCEPTION(ArgumentNullException, corlib::ArgumentException, "System", "ArgumentNullException")
MRT_CORLIB_EXCEPTION(ArgumentOutOfRangeException, corlib::ArgumentException, "System", "ArgumentOutOfRangeException")
MRT_CORLIB_EXCEPTION(FormatException, corlib::SystemException, "System", "FormatException")
MRT_CORLIB_EXCEPTION(IndexOutOfRangeException, corlib::SystemException, "System", "IndexOutOfRangeException")
MRT_CORLIB_EXCEPTION(ArithmeticException, corlib::SystemException, "System", "ArithmeticException")
MRT_CORLIB_EXCEPTION(OverflowException, corlib::ArithmeticException, "System", "OverflowException")
MRT_CORLIB_EXCEPTION(InvalidCastException, corlib::SystemException, "System", "InvalidCastException")
MRT_CORLIB_EXCEPTION(InvalidOperationException, corlib::SystemException, "System", "InvalidOperationException")
MRT_CORLIB_EXCEPTION(NotSupportedException, corlib::SystemException, "System", "NotSupportedException")
MRT_CORLIB_EXCEPTION(NotImplementedException, corlib::SystemException, "System", "NotImplementedException")
MRT_CORLIB_EXCEPTION(MissingMethodException, corlib::SystemException, "System", "MissingMethodException")
MRT_CORLIB_EXCEPTION(TypeInitializationException, corlib::SystemException, "System", "TypeInitializationException")
MRT_CORLIB_EXCEPTION(ExecutionEngineException, corlib::SystemException, "System", "ExecutionEngineException")
MRT_CORLIB_EXCEPTION(OutOfMemoryException, corlib::SystemException, "System", "OutOfMemoryException")
MRT_CORLIB_EXCEPTION(SecurityException, corlib::SystemException, "System.Security", "SecurityException")

#undef MRT_CORLIB_EXCEPTION

// Referenced by the start-up code so that these registrations are always
// linked in with the runtime.
void CorlibLinkAnchor() {}
void CoroutineLinkAnchor();
} // namespace mrt
