#pragma once
// State shared by the runtime's own sources.
#include "platform/runtime/MrtCorlib.h"
#include <mutex>
#include <string>
#include <vector>

namespace mrt
{
struct Image
{
    std::string name;          // "Game.dll"
    std::string nameNoExtension;
    std::vector<Class*> classes;
};

struct Domain
{
    // Allocated uncollectable: the references below are roots.
    corlib::AppDomain* appDomain;
    Delegate* unhandledHandlers;
    Exception* notAttached; // answered by Invoke on a thread that is not attached
    String** literals;      // one shared string per metadata literal, created on first use
    const char* name;
    uint32_t literalCount;
};

namespace detail
{
// Collector set-up (once, from the thread that starts the runtime).
void EnsureCollector();

// Builds every class of the registry once; false with the reason in error.
bool BuildRegistry(std::string& error);
const std::vector<Image*>& Images();
const std::vector<std::string>& LiteralTexts();
ClassDecl* DeclOf(const Class* klass);
void RememberClass(Class* klass);
std::recursive_mutex& ClassLock();

Domain* CurrentDomain();
bool IsAttached();
void AttachMainThread(Domain* domain);

// Allocation without the attachment check (runtime start-up, thread objects).
Object* AllocateInstance(Class* klass);
String* AllocateString(int32_t length);

const char* MethodFullName(const MethodInfo* method, std::string& storage);
bool SameSignature(const MethodInfo* a, const MethodInfo* b);

// A string made without the attachment check (exception texts).
String* StringForException(const std::string& utf8);
// Writes the calling thread's frames into an exception without a stack trace.
void RecordStackTrace(Exception* exception);
// False (with the reason) when an attribute recorded with constructor
// arguments has no constructor that takes them.
bool CheckAttributeData(const ClassDecl* d, std::string& error);
} // namespace detail
} // namespace mrt
