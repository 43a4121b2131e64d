/*
 * Gives the runtime tests a fixture that starts the runtime, helpers for text and attached
 * threads, and a small family of managed types. The structs are laid out as the runtime sees the
 * objects, so changing the order or size of a field moves the offsets noted beside them.
 */
#pragma once
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtCoroutine.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace rtt
{
// Writes the metadata file into a temporary data directory and starts the
// runtime (once per process).
void StartRuntime();

// Returns "<null>" for a null string, so a failed comparison can still be printed.
std::string Utf8(mrt::String* s);

// Runs f on a new thread attached to the runtime; whatever the thread
// allocated is referenced afterwards only where f stored it.
template<class F>
void OnTemporaryThread(F f)
{
    // The join lets f be captured by reference. An exception leaving f would end the process, so f
    // has to catch its own.
    std::thread([&] {
        mrt::ManagedThread* t = mrt::ThreadAttach(mrt::DomainGet());
        f();
        mrt::ThreadDetach(t);
    }).join();
}

class RuntimeTest : public ::testing::Test
{
protected:
    // A fixture that overrides this must call it before using the runtime.
    void SetUp() override { StartRuntime(); }
};

// ---------------------------------------------------------------------------
// Test classes ("Tests.dll")

struct Point
{
    float x;
    float y;
};

struct Pair
{
    int32_t id;
    mrt::String* label;
};

enum class Color : int32_t
{
    Red = 1,
    Green = 2,
};

struct IGreeter : mrt::Interface {};
struct IExtra : mrt::Interface {};
struct Marker : mrt::corlib::Attribute {};

struct Animal : mrt::Object
{
    // Four bytes of padding follow, since the pointer after it needs eight-byte alignment.
    int32_t legs;                   // +16
    mrt::String* name;              // +24
    Point where;                    // +32
    Pair tag;                       // +40
    mrt::ArrayOf<int32_t>* numbers; // +56
    mrt::Object* extra;             // +64

    int32_t GetLegs() { return legs; }
    // Not virtual in C++; overriding works through the flags given at registration.
    mrt::String* Speak();
    mrt::String* Greet(mrt::String* who);
    void SetAll(int32_t newLegs, float x, mrt::String* newName, Point p, bool flag);
    void Swap(int32_t& a, int32_t& b);
    void OverloadWithArgument(int32_t value) { legs = value; }
    void OverloadWithout() { legs = -1; }
    static int32_t Add(int32_t a, int32_t b) { return a + b; }
    static bool IsPositive(int32_t v) { return v > 0; }
    static Point MakePoint(float x, float y) { return Point{x, y}; }
    static void Fail(mrt::String* message);
    static mrt::String* Generic() { return nullptr; }
    static void StaticConstructor();
};

// Static fields live in their own block, reached through mrt::StaticFields.
struct AnimalStatics
{
    Animal* keeper;
    int32_t counter;
    Pair pair;
};

struct Dog : Animal
{
    float weight; // +72
    mrt::String* Speak();
    mrt::String* Hello();
};

struct Broken : mrt::Object
{
    static void StaticConstructor();
};

struct BrokenStatics
{
    int32_t value;
};

struct Tracked : mrt::Object
{
    int32_t id;
    void Finalize();
};

extern int g_AnimalStaticConstructorRuns;
extern int g_TrackedFinalized;
extern bool g_TrackedFinalizedOffMain;
extern mrt::StringLiteral g_Greeting;
} // namespace rtt
