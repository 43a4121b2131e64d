// Invocation through invokers, managed exceptions and the domain's
// unhandled-exception event.
#include "platform/runtime/MrtInternal.h"
#include "platform/runtime/MrtStackTrace.h"
#include <cstdio>
#include <cstring>

namespace mrt
{
// Carries managed exceptions through C++ throw and catch, and calls managed methods through their
// invokers. Raising by name builds the exception object, records its stack trace and throws a
// ManagedException, whose handle keeps the object alive during unwinding. Invoke is the boundary
// where that is caught and turned into an out parameter and a null result. Unhandled exceptions
// are reported by invoking the domain's handler delegate, which the last two functions grow and
// shrink.
ManagedException::ManagedException(Exception* exception) : m_Handle(GCHandleNew(exception, false)) {}

// Each copy takes its own handle, since the destructor frees it; sharing one would free it twice
// when C++ copies the thrown object.
ManagedException::ManagedException(const ManagedException& other) : m_Handle(GCHandleNew(other.Get(), false)) {}

ManagedException::~ManagedException() { GCHandleFree(m_Handle); }

Exception* ManagedException::Get() const { return static_cast<Exception*>(GCHandleGetTarget(m_Handle)); }

void Raise(Exception* exception)
{
    // A null argument becomes a new NullReferenceException without a message. This is also the
    // last resort when RaiseFromName could build nothing.
    if (exception == nullptr)
    {
        Class* k = GetClass<corlib::NullReferenceException>();
        exception = reinterpret_cast<Exception*>(detail::AllocateInstance(k));
    }
    // Recorded before the throw, while the frames to be unwound are still in place.
    detail::RecordStackTrace(exception);
    throw ManagedException(exception);
}

// Returns null if the name is unknown or the class does not derive from Exception. Without a
// message the field is left alone.
Exception* ExceptionFromName(const Image* image, const char* namespaze, const char* name, const char* message)
{
    Class* k = ClassFromName(image, namespaze, name);
    Class* base = GetClass<Exception>();
    if (k == nullptr || base == nullptr || !ClassIsSubclassOf(k, base, false))
        return nullptr;
    Exception* e = reinterpret_cast<Exception*>(detail::AllocateInstance(k));
    if (e != nullptr && message != nullptr)
    {
        // Built without the attachment check so that raising never fails for
        // want of it; the thread raising is running managed code anyway.
        size_t length = std::strlen(message);
        char16_t small[512];
        // UTF-8 text has at least as many bytes as its UTF-16 form has units, so length units are
        // enough. Up to 512 fit on the stack; longer text uses the heap.
        char16_t* units = length <= 512 ? small : new char16_t[length];
        size_t count = Utf8ToUtf16(message, length, units);
        String* s = detail::AllocateString(static_cast<int32_t>(count));
        if (s != nullptr)
            std::memcpy(s->chars, units, count * 2);
        if (units != small)
            delete[] units;
        e->message = s;
    }
    return e;
}

void RaiseFromName(const Image* image, const char* namespaze, const char* name, const char* message)
{
    Exception* e = ExceptionFromName(image, namespaze, name, message);
    if (e == nullptr)
    {
        // An unknown class is reported as a MissingMethodException that keeps the wanted name and
        // original message. The text is converted into a managed string before this local goes
        // away.
        std::string text = std::string("Exception class ") + (namespaze != nullptr ? namespaze : "") + "." +
                           (name != nullptr ? name : "") + " does not exist: " + (message != nullptr ? message : "");
        e = ExceptionFromName(GetCorlib(), "System", "MissingMethodException", text.c_str());
    }
    Raise(e);
}

String* ExceptionGetMessage(Exception* exception) { return exception != nullptr ? exception->message : nullptr; }

void RaiseNullReference()
{
    RaiseFromName(GetCorlib(), "System", "NullReferenceException", "Object reference not set to an instance of an object.");
}

void RaiseIndexOutOfRange()
{
    RaiseFromName(GetCorlib(), "System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

void RaiseMissingCode(const MethodInfo* method)
{
    std::string name;
    detail::MethodFullName(method, name);
    std::string message = "Attempting to call method '" + name + "' for which no ahead of time (AOT) code was generated.";
    RaiseFromName(GetCorlib(), "System", "ExecutionEngineException", message.c_str());
}

// With exc null a managed exception is dropped, and the null result looks like that of a method
// returning nothing. C++ exceptions of other types pass through.
Object* Invoke(const MethodInfo* method, void* obj, void** args, Exception** exc)
{
    if (exc != nullptr)
        *exc = nullptr;
    if (!detail::IsAttached())
    {
        Domain* d = detail::CurrentDomain();
        // An unattached thread gets the domain's ready-made exception, so nothing is allocated
        // here.
        if (exc != nullptr && d != nullptr)
            *exc = d->notAttached;
        return nullptr;
    }
    try
    {
        // These checks sit inside the try block, so a bad call reaches the caller through exc like
        // an exception from the method itself.
        if (method == nullptr)
            RaiseNullReference();
        if (method->invoker == nullptr || method->methodPointer == nullptr)
            RaiseMissingCode(method);
        if (method->parameterCount > 0 && args == nullptr)
            RaiseFromName(GetCorlib(), "System", "ArgumentException", "Parameter count mismatch.");
        if (!(method->flags & kMethodStatic))
        {
            if (obj == nullptr)
                RaiseNullReference();
            // obj is a boxed object, but a value type's method expects the address of the value,
            // which lies 16 bytes in. Enum classes are excluded and get the object.
            if ((method->klass->bitflags & (kClassBitValueType | kClassBitEnum)) == kClassBitValueType)
                obj = static_cast<char*>(obj) + 16;
        }
        FrameScope frame(method);
        return method->invoker(method, obj, args);
    }
    catch (const ManagedException& e)
    {
        if (exc != nullptr)
            *exc = e.Get();
        return nullptr;
    }
}

void ReportUnhandledException(Exception* exception)
{
    Domain* d = detail::CurrentDomain();
    if (d == nullptr || exception == nullptr || d->unhandledHandlers == nullptr)
        return;
    Class* argsClass = GetClass<corlib::UnhandledExceptionEventArgs>();
    auto* eventArgs = static_cast<corlib::UnhandledExceptionEventArgs*>(ObjectNew(argsClass));
    if (eventArgs == nullptr)
        return;
    eventArgs->exception = exception;
    eventArgs->isTerminating = false;
    // One slot for each handler parameter: the sender and the event arguments.
    void* args[2] = {d->appDomain, eventArgs};
    Exception* thrown = nullptr;
    DelegateInvokeDynamic(d->unhandledHandlers, args, &thrown);
    // A handler's own exception is printed and not reported again, which would call the handlers
    // recursively.
    if (thrown != nullptr)
        std::fprintf(stderr, "mrt: an unhandled-exception handler threw %s\n", thrown->klass->fullName);
}

void DomainAddUnhandledExceptionHandler(Delegate* handler)
{
    Domain* d = detail::CurrentDomain();
    if (d != nullptr && handler != nullptr)
        d->unhandledHandlers = DelegateCombine(d->unhandledHandlers, handler);
}

void DomainRemoveUnhandledExceptionHandler(Delegate* handler)
{
    Domain* d = detail::CurrentDomain();
    // Removing the last handler leaves null, which ReportUnhandledException takes as nothing to
    // do.
    if (d != nullptr && handler != nullptr)
        d->unhandledHandlers = DelegateRemove(d->unhandledHandlers, handler);
}
} // namespace mrt
