/*
 * Takes a managed exception that reached the domain's unhandled-exception event, logs it together
 * with its inner exceptions, and then hands control to a native step that may end the process.
 * RegisterUECatcher has to run first, because it connects HandleUnhandledException to the event;
 * from there the path leads through PrintException and on to the internal call. The native step
 * reads one shared atomic function pointer, which takes the place of CrashNow when it is set.
 */
#include "scriptapi/app/UnhandledExceptionHandler.h"
#include "core/threads/ThreadID.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Debug.h"
#include "scripting/ScriptingExceptions.h"
#include "playerservices/CrashReporting.h"
#include <atomic>

namespace
{
std::atomic<QuarnEngine::UnhandledExceptionTerminator> s_Terminator{nullptr};

// Joins two managed strings into a new one, with null counting as empty. Lengths are passed
// explicitly, so embedded zero units survive.
mrt::String* Concat(mrt::String* a, mrt::String* b)
{
    const int32_t la = a != nullptr ? a->length : 0;
    const int32_t lb = b != nullptr ? b->length : 0;
    std::u16string units;
    units.reserve(static_cast<size_t>(la + lb));
    if (la > 0)
        units.append(a->chars, static_cast<size_t>(la));
    if (lb > 0)
        units.append(b->chars, static_cast<size_t>(lb));
    return mrt::StringNewUtf16(units.data(), static_cast<int32_t>(units.size()));
}

mrt::String* ExceptionText(mrt::Exception* exception)
{
    // Looked up once, on the first call. The virtual call then picks the override of the
    // exception's own class, so a class with its own ToString decides the logged text.
    static const mrt::MethodInfo* toString = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "ToString", 0, 1);
    return mrt::CallVirtual<mrt::String*>(toString, exception);
}
} // namespace

namespace icall
{
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    // An exception an engine invocation caught has been logged; the
    // invocation returns null and the frame goes on.
    if (!CurrentThreadIsMainThread() || IsReportingCaughtScriptException())
        return;
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread stores a new one in between.
    QuarnEngine::UnhandledExceptionTerminator terminator = s_Terminator.load();
    if (terminator == nullptr)
        CrashNow();
    terminator();
}
} // namespace icall

namespace QuarnEngine
{
void SetUnhandledExceptionTerminator(UnhandledExceptionTerminator terminator) { s_Terminator.store(terminator); }

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // The handler is a static method, which is why the delegate below is created with a null
    // target.
    const mrt::MethodInfo* handler =
        mrt::ClassFindMethod(mrt::GetClass<UnhandledExceptionHandler>(), "HandleUnhandledException", 2, 2);
    mrt::DomainAddUnhandledExceptionHandler(
        mrt::DelegateNew(mrt::GetClass<mrt::corlib::UnhandledExceptionEventHandler>(), nullptr, handler));
}

void UnhandledExceptionHandler::HandleUnhandledException(mrt::Object*, mrt::corlib::UnhandledExceptionEventArgs* args)
{
    mrt::Object* thrown = args != nullptr ? args->exception : nullptr;
    if (mrt::IsInstance(thrown, mrt::GetClass<mrt::Exception>()) != nullptr)
        PrintException(mrt::StringNew(kUnhandledExceptionTitle), static_cast<mrt::Exception*>(thrown));
    // Runs after the logging because it may not return, and also for a thrown object that is not
    // an Exception and so was not logged.
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::PrintException(mrt::String* title, mrt::Exception* exception)
{
    Debug::LogError(Concat(title, ExceptionText(exception)));
    mrt::String* innerTitle = nullptr;
    // An exception A that wraps B, which wraps C, gives three entries: the given title with A,
    // then the inner title with B and with C. The inner title is created on the first pass and
    // reused.
    for (mrt::Exception* inner = exception->innerException; inner != nullptr; inner = inner->innerException)
    {
        if (innerTitle == nullptr)
            innerTitle = mrt::StringNew(kInnerExceptionTitle);
        Debug::LogError(Concat(innerTitle, ExceptionText(inner)));
    }
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler()
{
    QUARN_ICALL(UnhandledExceptionHandler_NativeUnhandledExceptionHandler)();
}

MRT_CLASS(UnhandledExceptionHandler, mrt::Object, kQuarnEngineImage, "QuarnEngine", "UnhandledExceptionHandler")
{
    c.Method<&UnhandledExceptionHandler::Constructor>(".ctor", kManagedSpecial);
    c.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
    c.Method<&UnhandledExceptionHandler::HandleUnhandledException>("HandleUnhandledException", kManagedPrivate);
    c.Method<&UnhandledExceptionHandler::PrintException>("PrintException", kManagedPrivate);
    c.Method<&UnhandledExceptionHandler::NativeUnhandledExceptionHandler>("NativeUnhandledExceptionHandler",
                                                                          kManagedPrivate);
}
} // namespace QuarnEngine

void RegisterUnhandledExceptionInternalCalls() { QUARN_UNHANDLED_EXCEPTION_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
