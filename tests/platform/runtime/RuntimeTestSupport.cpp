/*
 * StartRuntime prepares a metadata file and brings the runtime up once, and the registration
 * blocks describe the C++ test types to it by name, field and method. Tests then reach these types
 * through the runtime's own lookup and call paths. Static constructors and finalizers leave their
 * traces in the global counters, which last for the whole process, so a test has to compare
 * against the values it started from or reset them.
 */
#include "RuntimeTestSupport.h"
#include "tests/support/TempFolder.h"
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace rtt
{
int g_AnimalStaticConstructorRuns = 0;
int g_TrackedFinalized = 0;
bool g_TrackedFinalizedOffMain = false;
mrt::StringLiteral g_Greeting("Grüß dich");

void StartRuntime()
{
    // Each fixture's SetUp comes through here, so later calls must find the running runtime and
    // leave it alone.
    if (mrt::IsInitialized())
        return;
    TempFolder folder;
    const std::string dir = folder.Path();
    // A failed assertion returns only from this function, but as a fatal failure during SetUp it
    // also keeps gtest from running the test body.
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/global-metadata.dat";
    // The file must be in place and the directory set before mrt::Init, which refuses to start
    // without readable metadata.
    ASSERT_TRUE(mrt::WriteMetadataFile(file.c_str()));
    mrt::SetDataDirectory(dir.c_str());
    const bool started = mrt::Init("Test Domain");
    ASSERT_TRUE(started) << mrt::LastError();
}

std::string Utf8(mrt::String* s)
{
    if (s == nullptr)
        return "<null>";
    // Four bytes per unit is more than enough room: a single unit needs at most three, and a
    // surrogate pair needs four for two units. The string is then cut to the count the conversion
    // returns.
    std::string out(static_cast<size_t>(s->length) * 4, '\0');
    out.resize(mrt::Utf16ToUtf8(s->chars, static_cast<size_t>(s->length), out.data()));
    return out;
}

// ---------------------------------------------------------------------------

mrt::String* Animal::Speak() { return mrt::StringNew("..."); }

// A null argument does not fail here: Utf8 turns it into text, giving "Hello <null>".
mrt::String* Animal::Greet(mrt::String* who) { return mrt::StringNew(("Hello " + Utf8(who)).c_str()); }

// Mixes integer, float, reference, struct and bool parameters, so an argument passed in the wrong
// place shows up in a field. For example, (4, 1.5, n, {2, 3}, false) leaves legs at -4 and where
// at {3.5, 3}.
void Animal::SetAll(int32_t newLegs, float x, mrt::String* newName, Point p, bool flag)
{
    legs = flag ? newLegs : -newLegs;
    where = Point{x + p.x, p.y};
    name = newName;
}

void Animal::Swap(int32_t& a, int32_t& b)
{
    int32_t t = a;
    a = b;
    b = t;
}

// The exception is created without text and then given the caller's string object itself, so the
// message keeps its identity, and a null stays null.
void Animal::Fail(mrt::String* message)
{
    mrt::Exception* e = mrt::ExceptionFromName(mrt::GetCorlib(), "System", "ArgumentException", nullptr);
    e->message = message;
    mrt::Raise(e);
}

void Animal::StaticConstructor()
{
    ++g_AnimalStaticConstructorRuns;
    mrt::StaticFields<AnimalStatics>(mrt::GetClass<Animal>())->counter = 42; // re-entry sees the class as ready
}

mrt::String* Dog::Speak() { return mrt::StringNew("Woof"); }
mrt::String* Dog::Hello() { return mrt::StringNew("explicit hello"); }

// Raises on purpose, so that tests can see what a failed class initialization does to users of the
// class.
void Broken::StaticConstructor()
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "broken initializer");
}

void Tracked::Finalize()
{
    ++g_TrackedFinalized;
    // The flag is only ever set, so one finalizer run away from the main thread is enough to leave
    // it true.
    if (!mrt::ThreadIsMain())
        g_TrackedFinalizedOffMain = true;
}

// The new-slot flag opens a fresh virtual slot, as for Animal's Speak; without it, Dog's Speak
// takes over the slot it inherits.
constexpr uint16_t kVirtualNew = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot;
constexpr uint16_t kVirtualOverride = mrt::kMethodPublic | mrt::kMethodVirtual;

MRT_VALUETYPE(Point, "Tests.dll", "Zoo", "Point")
{
    c.Field("x", &Point::x);
    c.Field("y", &Point::y);
}

MRT_VALUETYPE(Pair, "Tests.dll", "Zoo", "Pair")
{
    c.Field("id", &Pair::id);
    c.Field("label", &Pair::label);
}

MRT_ENUM(Color, "Tests.dll", "Zoo", "Color") {}

MRT_INTERFACE(IGreeter, "Tests.dll", "Zoo", "IGreeter") { c.AbstractMethod<mrt::String*(mrt::String*)>("Greet"); }
MRT_INTERFACE(IExtra, "Tests.dll", "Zoo", "IExtra") { c.AbstractMethod<mrt::String*()>("Hello"); }
MRT_CLASS(Marker, mrt::corlib::Attribute, "Tests.dll", "Zoo", "MarkerAttribute") {}

MRT_CLASS(Animal, mrt::Object, "Tests.dll", "Zoo", "Animal")
{
    c.Implements<IGreeter>().Attribute<Marker>();
    c.Statics<AnimalStatics>();
    c.Field("legs", &Animal::legs);
    c.Field("name", &Animal::name, mrt::kFieldPrivate, {mrt::Attr<Marker>()});
    c.StaticField("keeper", &AnimalStatics::keeper);
    c.Field("where", &Animal::where);
    c.Field("tag", &Animal::tag);
    c.Field("numbers", &Animal::numbers);
    c.Field("extra", &Animal::extra);
    c.StaticField("counter", &AnimalStatics::counter);
    c.StaticField("pair", &AnimalStatics::pair);
    c.Method<&Animal::GetLegs>("GetLegs");
    c.Method<&Animal::Speak>("Speak", kVirtualNew);
    c.Method<&Animal::Greet>("Greet", kVirtualNew);
    c.Method<&Animal::SetAll>("SetAll");
    c.Method<&Animal::Swap>("Swap");
    // Both methods share one registered name, so only their parameter lists tell them apart.
    c.Method<&Animal::OverloadWithArgument>("Overload");
    c.Method<&Animal::OverloadWithout>("Overload");
    c.Method<&Animal::Add>("Add", mrt::kMethodPublic, {mrt::Attr<Marker>()});
    c.Method<&Animal::IsPositive>("IsPositive");
    c.Method<&Animal::MakePoint>("MakePoint");
    c.Method<&Animal::Fail>("Fail");
    // One function is entered twice under the same name, first as the generic definition and then
    // as an instance of it.
    c.GenericMethod<&Animal::Generic>("Generic", mrt::kGenericDefinition);
    c.GenericMethod<&Animal::Generic>("Generic", mrt::kGenericInstance);
    c.StaticConstructor<&Animal::StaticConstructor>();
}

MRT_CLASS(Dog, Animal, "Tests.dll", "Zoo", "Dog")
{
    c.Implements<IExtra>();
    c.Field("weight", &Dog::weight);
    c.Method<&Dog::Speak>("Speak", kVirtualOverride);
    // Registered under the interface-qualified name, so it answers IExtra's Hello and is not
    // listed as plain Hello.
    c.ExplicitMethod<&Dog::Hello>("Zoo.IExtra.Hello", "Zoo.IExtra.Hello");
}

MRT_CLASS(Broken, mrt::Object, "Tests.dll", "Zoo", "Broken")
{
    c.Statics<BrokenStatics>();
    c.StaticField("value", &BrokenStatics::value);
    c.StaticConstructor<&Broken::StaticConstructor>();
}

MRT_CLASS(Tracked, mrt::Object, "Tests.dll", "Zoo", "Tracked")
{
    c.Field("id", &Tracked::id);
    // Protected and virtual without a new slot, matching the way .NET classes override Object's
    // finalizer.
    c.Method<&Tracked::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual);
}

MRT_LIST_INSTANCE(int32_t)
} // namespace rtt
