// Class lookup, fields, methods and dispatch of registered classes.
#include "RuntimeTestSupport.h"
#include "tests/support/FreshProcess.h"
#include <cstring>

using namespace rtt;

namespace
{
// Checks what the runtime reports and does for registered classes: lookup, field layout, method
// search, invocation, dispatch, static construction, type objects and literals. The tests get a
// class by name through the fixture or from its C++ type with GetClass; the class leads to its
// fields and methods, which then go into Invoke, CallVirtual or the attribute queries. Many
// expectations are exact offsets, counts and declaration orders, so a changed field or method in
// Animal or Dog needs a matching change in the tables here. Static construction happens once per
// process, so its test runs in a process of its own.
class Classes : public RuntimeTest
{
protected:
    const mrt::Image* tests() { return mrt::ImageFromName("Tests.dll"); }
    mrt::Class* animal() { return mrt::ClassFromName(tests(), "Zoo", "Animal"); }
    mrt::Class* dog() { return mrt::ClassFromName(tests(), "Zoo", "Dog"); }
};
} // namespace

TEST_F(Classes, LookUpByImageNamespaceAndName)
{
    ASSERT_NE(tests(), nullptr);
    EXPECT_EQ(mrt::ImageFromName("Tests"), tests()); // without the extension
    // Opening an assembly yields the same image pointer as the lookup by name, and an unknown one
    // gives null instead of raising.
    EXPECT_EQ(mrt::DomainOpenAssembly(mrt::DomainGet(), "Tests.dll"), tests());
    EXPECT_EQ(mrt::DomainOpenAssembly(mrt::DomainGet(), "Missing.dll"), nullptr);
    ASSERT_NE(animal(), nullptr);
    EXPECT_EQ(animal(), mrt::GetClass<Animal>());
    EXPECT_STREQ(animal()->name, "Animal");
    EXPECT_STREQ(animal()->namespaze, "Zoo");
    // Namespace, name and image must each match, and case counts: "animal" does not find Animal.
    EXPECT_EQ(mrt::ClassFromName(tests(), "Other", "Animal"), nullptr);
    EXPECT_EQ(mrt::ClassFromName(tests(), "Zoo", "animal"), nullptr);
    EXPECT_EQ(mrt::ClassFromName(mrt::GetCorlib(), "Zoo", "Animal"), nullptr);
    EXPECT_EQ(mrt::ClassFromName(mrt::GetCorlib(), "System", "Int32"), mrt::GetClass<int32_t>());
    EXPECT_EQ(dog()->parent, animal());
    EXPECT_EQ(animal()->parent, mrt::GetClass<mrt::Object>());
    // Object is the root, so a walk along parent ends at null.
    EXPECT_EQ(mrt::GetClass<mrt::Object>()->parent, nullptr);

    EXPECT_TRUE(mrt::ClassIsSubclassOf(dog(), animal()));
    // The subclass test covers interfaces as well as parents: IGreeter reaches Dog through Animal,
    // while IExtra belongs to Dog alone.
    EXPECT_TRUE(mrt::ClassIsSubclassOf(dog(), mrt::GetClass<IGreeter>())); // inherited interface
    EXPECT_TRUE(mrt::ClassIsSubclassOf(dog(), mrt::GetClass<IExtra>()));
    EXPECT_FALSE(mrt::ClassIsSubclassOf(animal(), dog()));
    EXPECT_FALSE(mrt::ClassIsSubclassOf(animal(), mrt::GetClass<IExtra>()));
    EXPECT_TRUE(mrt::ClassHasAttribute(animal(), mrt::GetClass<Marker>()));
    // Marker sits on Animal; the presence query does not look at parents, so Dog reports none.
    EXPECT_FALSE(mrt::ClassHasAttribute(dog(), mrt::GetClass<Marker>()));

    // The generic list: the open definition is found by name, instances are not.
    mrt::Class* list = mrt::ClassFromName(mrt::GetCorlib(), "System.Collections.Generic", "List`1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->genericKind, mrt::kGenericDefinition);
    mrt::Class* listOfInt = mrt::GetClass<mrt::corlib::List<int32_t>>();
    EXPECT_EQ(listOfInt->genericKind, mrt::kGenericInstance);
    // An instance keeps the arity mark of its definition and adds the argument's full name in
    // brackets.
    EXPECT_STREQ(listOfInt->fullName, "System.Collections.Generic.List`1[System.Int32]");
}

TEST_F(Classes, FieldOffsetsFlagsAndTypes)
{
    struct Expect
    {
        const char* name;
        int32_t offset;
        uint8_t kind;
        mrt::Class* klass;
        uint16_t flags;
    };
    // Instance offsets include the 16-byte object header. The int legs takes 16 to 20, name is
    // aligned up to 24, the 8-byte Point follows at 32 and the Pair at 40. Dog's weight comes
    // after Animal's fields, at 72. The static counter has offset 8, below the header size,
    // because it counts from the start of the static storage.
    const Expect table[] = {
        {"legs", 16, mrt::kTypeI4, mrt::GetClass<int32_t>(), mrt::kFieldPublic},
        {"name", 24, mrt::kTypeString, mrt::GetClass<mrt::String>(), mrt::kFieldPrivate},
        {"where", 32, mrt::kTypeValueType, mrt::GetClass<Point>(), mrt::kFieldPublic},
        {"tag", 40, mrt::kTypeValueType, mrt::GetClass<Pair>(), mrt::kFieldPublic},
        {"numbers", 56, mrt::kTypeSzArray, mrt::GetClass<int32_t>(), mrt::kFieldPublic}, // array: element class
        {"counter", 8, mrt::kTypeI4, mrt::GetClass<int32_t>(), mrt::kFieldPublic | mrt::kFieldStatic},
        {"weight", 72, mrt::kTypeR4, mrt::GetClass<float>(), mrt::kFieldPublic},
    };
    for (const Expect& e : table)
    {
        mrt::FieldInfo* f = mrt::ClassGetFieldFromName(dog(), e.name); // parents are searched too
        ASSERT_NE(f, nullptr) << e.name;
        EXPECT_EQ(f->offset, e.offset) << e.name;
        EXPECT_EQ(f->type->kind, e.kind) << e.name;
        EXPECT_EQ(f->type->klass, e.klass) << e.name;
        EXPECT_EQ(f->flags, e.flags) << e.name;
    }
    // Declaration order, the class's own fields only.
    mrt::Class* a = animal();
    // Must hold before the loop, which reads nine entries. Static fields such as counter are part
    // of the count.
    ASSERT_EQ(a->fieldCount, 9);
    const char* order[] = {"legs", "name", "keeper", "where", "tag", "numbers", "extra", "counter", "pair"};
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(a->fields[i].name, order[i]);
    // Just weight: inherited fields are found by the search by name but are not counted here.
    EXPECT_EQ(dog()->fieldCount, 1);
    EXPECT_TRUE(mrt::FieldHasAttribute(mrt::ClassGetFieldFromName(a, "name"), mrt::GetClass<Marker>()));
    EXPECT_FALSE(mrt::FieldHasAttribute(mrt::ClassGetFieldFromName(a, "legs"), mrt::GetClass<Marker>()));

    // Value-type fields count the header too; sizes and flags of built-in kinds.
    EXPECT_EQ(mrt::ClassGetFieldFromName(mrt::GetClass<Point>(), "y")->offset, 20);
    EXPECT_EQ(a->instanceSize, sizeof(Animal));
    // The value size leaves the header out: two floats make 8.
    EXPECT_EQ(mrt::ClassValueSize(mrt::GetClass<Point>()), 8);
    EXPECT_EQ(mrt::ClassValueSize(mrt::GetClass<double>()), 8);
    // For a reference class this is the size of a reference, not of the instance, which is checked
    // against sizeof(Animal) above.
    EXPECT_EQ(mrt::ClassValueSize(a), 8);
    EXPECT_TRUE(mrt::ClassIsValueType(mrt::GetClass<Point>()));
    EXPECT_TRUE(mrt::ClassIsEnum(mrt::GetClass<Color>()));
    EXPECT_EQ(mrt::ClassEnumBaseClass(mrt::GetClass<Color>()), mrt::GetClass<int32_t>());
    // The value 5 has two bits set, so an enum carries the value-type bit along with the enum bit.
    EXPECT_EQ(mrt::GetClass<Color>()->bitflags & (mrt::kClassBitValueType | mrt::kClassBitEnum), 5);
    EXPECT_TRUE(a->bitflags & mrt::kClassBitHasCctor);
    EXPECT_TRUE(mrt::GetClass<IGreeter>()->typeFlags & mrt::kTypeAttrInterface);

    // The generic list keeps its backing array at field index 1.
    mrt::Class* listOfInt = mrt::GetClass<mrt::corlib::List<int32_t>>();
    EXPECT_STREQ(listOfInt->fields[1].name, "_items");
    // The array reference fills 16 to 24, directly after the header, and the next two fields
    // follow 4 bytes apart.
    EXPECT_EQ(listOfInt->fields[1].offset, 16);
    EXPECT_EQ(listOfInt->fields[2].offset, 24);
    EXPECT_EQ(listOfInt->fields[3].offset, 28);

    // The name is allocated for the caller, who has to release it with mrt::Free.
    char* name = mrt::TypeGetName(mrt::ClassGetFieldFromName(a, "numbers")->type);
    EXPECT_STREQ(name, "System.Int32[]");
    mrt::Free(name);
}

TEST_F(Classes, MethodSearchFollowsFlagsAndHierarchy)
{
    // A count of -1 accepts any number of parameters. The parameters column is compared just for
    // rows that expect a method, so its 0 in the other rows means nothing.
    struct Case
    {
        const char* name;
        int count;
        int flags;
        bool found;
        int parameters;
    };
    // All searches start at Dog, so Animal's methods are reached through the parent unless flag 8
    // stops that. The flags are bits: 1 keeps instance methods, 2 keeps static ones, and 0 filters
    // nothing. Add is static with two parameters, so (2, 2) finds it while (2, 1) and (3, 0) do
    // not. With Overload the declaration order decides, so swapping its two overloads would break
    // the first row.
    const Case cases[] = {
        {"Overload", -1, 0, true, 1},  // first in declaration order
        {"Overload", -1, 4, true, 0},  // flag 4 skips the overload that takes a parameter
        {"Overload", 0, 0, true, 0},
        {"Add", 2, 2, true, 2},        // static only
        {"Add", 2, 1, false, 0},       // instance only
        {"GetLegs", -1, 2, false, 0},
        {"Add", 3, 0, false, 0},
        {"Generic", -1, 0, true, 0},   // the instantiated one, never the open definition
        {"Speak", 0, 8, true, 0},      // Dog's own
        {"GetLegs", 0, 8, false, 0},   // flag 8: not in parents
        {"GetLegs", 0, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        const mrt::MethodInfo* m = mrt::ClassFindMethod(dog(), c.name, c.count, c.flags);
        EXPECT_EQ(m != nullptr, c.found) << c.name << " flags " << c.flags;
        // Without the null check, a missing method would crash the loop instead of failing its
        // row.
        if (m != nullptr && c.found)
        {
            EXPECT_EQ(m->parameterCount, c.parameters) << c.name;
        }
    }
    const mrt::MethodInfo* generic = mrt::ClassFindMethod(animal(), "Generic", -1, 0);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->genericKind, mrt::kGenericInstance);
    EXPECT_EQ(mrt::ClassFindMethod(dog(), "Speak", 0, 8)->klass, dog());
    EXPECT_TRUE(mrt::MethodHasAttribute(mrt::ClassFindMethod(animal(), "Add", 2, 0), mrt::GetClass<Marker>()));
}

TEST_F(Classes, InvokeThroughArgumentPointersBoxesResults)
{
    const mrt::MethodInfo* add = mrt::ClassFindMethod(animal(), "Add", 2, 0);
    int32_t a = 40, b = 2;
    // Each slot points at the argument's storage; the int result comes back as a new boxed object,
    // since Invoke returns an object.
    void* args[] = {&a, &b};
    mrt::Exception* exc = nullptr;
    mrt::Object* result = mrt::Invoke(add, nullptr, args, &exc);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(result->klass, mrt::GetClass<int32_t>());
    EXPECT_EQ(*static_cast<int32_t*>(mrt::Unbox(result)), 42);

    // Boolean results are boxed with the value byte at +16.
    int32_t minusOne = -1;
    void* boolArgs[] = {&minusOne};
    mrt::Object* boxedBool = mrt::Invoke(mrt::ClassFindMethod(animal(), "IsPositive", 1, 0), nullptr, boolArgs, &exc);
    ASSERT_NE(boxedBool, nullptr);
    // IsPositive(-1) is false, so the byte right after the 16-byte header is 0.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(boxedBool)[16], 0);

    // Scalars and values by pointer, references as themselves, a boolean in a 32-bit slot.
    Animal* animalObject = static_cast<Animal*>(mrt::ObjectNew(animal()));
    int32_t legs = 4;
    float x = 1.5f;
    mrt::String* name = mrt::StringNew("Rex");
    Point p{2.0f, 3.0f};
    int32_t flag = 1;
    // The string goes in as the object pointer itself; taking its address, as for the scalars and
    // the Point, would pass a pointer to the local variable instead.
    void* setArgs[] = {&legs, &x, name, &p, &flag};
    // A method without a result returns null even on success, so exc is what tells success from
    // failure.
    EXPECT_EQ(mrt::Invoke(mrt::ClassFindMethod(animal(), "SetAll", 5, 0), animalObject, setArgs, &exc), nullptr);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(animalObject->legs, 4);
    // SetAll adds its float to the point's x: 1.5 + 2.0 = 3.5, which shows that both arguments
    // arrived.
    EXPECT_FLOAT_EQ(animalObject->where.x, 3.5f);
    EXPECT_EQ(animalObject->name, name);

    // By-reference parameters write through the argument pointers.
    int32_t first = 1, second = 2;
    void* swapArgs[] = {&first, &second};
    // Swap receives the two addresses themselves, so the locals first and second change places.
    mrt::Invoke(mrt::ClassFindMethod(animal(), "Swap", 2, 0), animalObject, swapArgs, &exc);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);

    // A value-type result comes back boxed.
    float px = 7.0f, py = 8.0f;
    void* pointArgs[] = {&px, &py};
    mrt::Object* boxedPoint = mrt::Invoke(mrt::ClassFindMethod(animal(), "MakePoint", 2, 0), nullptr, pointArgs, &exc);
    ASSERT_NE(boxedPoint, nullptr);
    EXPECT_EQ(boxedPoint->klass, mrt::GetClass<Point>());
    EXPECT_FLOAT_EQ(static_cast<Point*>(mrt::Unbox(boxedPoint))->y, 8.0f);

    // An instance method without a receiver fails as a managed exception.
    EXPECT_EQ(mrt::Invoke(mrt::ClassFindMethod(animal(), "GetLegs", 0, 0), nullptr, nullptr, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_STREQ(exc->klass->name, "NullReferenceException");
}

TEST_F(Classes, ThrownExceptionGoesToTheOutValue)
{
    mrt::String* message = mrt::StringNew("bad argument");
    void* args[] = {message};
    mrt::Exception* exc = nullptr;
    EXPECT_EQ(mrt::Invoke(mrt::ClassFindMethod(animal(), "Fail", 1, 0), nullptr, args, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_STREQ(exc->klass->name, "ArgumentException");
    EXPECT_EQ(Utf8(mrt::ExceptionGetMessage(exc)), "bad argument");

    // A method without code raises the runtime's own exception.
    const mrt::MethodInfo* greet = mrt::GetClass<IGreeter>()->methods[0];
    Animal* a = static_cast<Animal*>(mrt::ObjectNew(animal()));
    // Invoke runs exactly the method it is given. The interface's own entry has no code, so the
    // call fails although the receiver's class implements Greet; dispatch needs
    // ObjectGetVirtualMethod or CallVirtual.
    EXPECT_EQ(mrt::Invoke(greet, a, args, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(Utf8(exc->message),
              "Attempting to call method 'Zoo.IGreeter::Greet' for which no ahead of time (AOT) code was generated.");
}

TEST_F(Classes, VirtualAndInterfaceDispatch)
{
    Dog* d = static_cast<Dog*>(mrt::ObjectNew(dog()));
    Animal* a = static_cast<Animal*>(mrt::ObjectNew(animal()));
    const mrt::MethodInfo* speak = mrt::ClassFindMethod(animal(), "Speak", 0, 0);
    // The receiver's class decides: Dog replaces Speak with its own method, while for a plain
    // Animal the method passed in comes back unchanged.
    EXPECT_EQ(mrt::ObjectGetVirtualMethod(d, speak)->klass, dog());
    EXPECT_EQ(mrt::ObjectGetVirtualMethod(a, speak), speak);
    EXPECT_EQ(Utf8(mrt::CallVirtual<mrt::String*>(speak, d)), "Woof");
    EXPECT_EQ(Utf8(mrt::CallVirtual<mrt::String*>(speak, a)), "...");

    // Interface methods resolve through the interface's block of the vtable.
    const mrt::MethodInfo* greet = mrt::GetClass<IGreeter>()->methods[0];
    const mrt::MethodInfo* greetImpl = mrt::ObjectGetVirtualMethod(d, greet);
    ASSERT_NE(greetImpl, nullptr);
    // Dog has no Greet of its own here, so its interface slot leads to the one inherited from
    // Animal.
    EXPECT_EQ(greetImpl->klass, animal());
    EXPECT_EQ(Utf8(mrt::CallVirtual<mrt::String*>(greet, d, mrt::StringNew("you"))), "Hello you");
    const mrt::MethodInfo* hello = mrt::GetClass<IExtra>()->methods[0];
    EXPECT_EQ(Utf8(mrt::CallVirtual<mrt::String*>(hello, d)), "explicit hello");
    // Animal does not implement IExtra, and the lookup answers null instead of raising.
    EXPECT_EQ(mrt::ObjectGetVirtualMethod(a, hello), nullptr);

    // System.Object's virtual methods.
    const mrt::MethodInfo* toString = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "ToString", 0, 0);
    // The inherited ToString prints the full name of the object's actual class, not that of the
    // class declaring the method.
    EXPECT_EQ(Utf8(mrt::CallVirtual<mrt::String*>(toString, d)), "Zoo.Dog");
    EXPECT_EQ(mrt::GetClass<Tracked>()->finalizer->klass, mrt::GetClass<Tracked>());
    EXPECT_EQ(dog()->finalizer, nullptr);
}

// A class's static constructor runs once per process.
TEST_F(Classes, StaticConstructorRunsOnceAndFailuresRaiseEveryTime)
{
    // Other tests may already have run Animal's static constructor, and then the initial check for
    // cctorFinished being 0 would fail. The first StaticFields call runs the constructor, which
    // sets counter to 42; the second must leave the run count at 1.
    QUARN_EXPECT_IN_A_FRESH_PROCESS({
        EXPECT_EQ(mrt::GetClass<Animal>()->cctorFinished, 0);
        AnimalStatics* statics = mrt::StaticFields<AnimalStatics>(mrt::GetClass<Animal>());
        EXPECT_EQ(statics->counter, 42);
        mrt::StaticFields<AnimalStatics>(mrt::GetClass<Animal>());
        EXPECT_EQ(g_AnimalStaticConstructorRuns, 1);
        EXPECT_NE(mrt::GetClass<Animal>()->cctorFinished, 0);

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            try
            {
                // Asking for the statics is what starts the initializer. As it fails,
                // cctorFinished stays 0, and the second attempt must raise the same exception type
                // instead of handing out half-built statics.
                mrt::StaticFields<BrokenStatics>(mrt::GetClass<Broken>());
                ADD_FAILURE() << "no exception";
            }
            catch (const mrt::ManagedException& e)
            {
                EXPECT_STREQ(e.Get()->klass->name, "TypeInitializationException");
                EXPECT_EQ(Utf8(e.Get()->message), "The type initializer for 'Zoo.Broken' threw an exception.");
                // The initializer's own exception is kept as the inner one; the outer message
                // names just the class.
                ASSERT_NE(e.Get()->innerException, nullptr);
                EXPECT_EQ(Utf8(e.Get()->innerException->message), "broken initializer");
            }
        }
        EXPECT_EQ(mrt::GetClass<Broken>()->cctorFinished, 0);
    });
}

TEST_F(Classes, ReflectionTypeObjectsAndCasts)
{
    mrt::ReflectionType* t = mrt::ClassGetTypeObject(dog());
    ASSERT_NE(t, nullptr);
    // Type objects are kept per class, so they can be compared by pointer.
    EXPECT_EQ(mrt::ClassGetTypeObject(dog()), t);
    EXPECT_EQ(mrt::ClassFromTypeObject(t), dog());
    // An object that is not a type object gives null, not an exception.
    EXPECT_EQ(mrt::ClassFromTypeObject(mrt::ObjectNew(dog())), nullptr);

    mrt::Object* d = mrt::ObjectNew(dog());
    // IsInstance and CastClass return the object itself when it fits; when it does not, CastClass
    // raises.
    EXPECT_EQ(mrt::IsInstance(d, mrt::GetClass<IGreeter>()), d);
    EXPECT_EQ(mrt::CastClass(d, animal()), d);
    EXPECT_THROW(mrt::CastClass(mrt::ObjectNew(animal()), dog()), mrt::ManagedException);
    EXPECT_EQ(mrt::ObjectNew(mrt::GetClass<IGreeter>()), nullptr); // interfaces have no instances
}

TEST_F(Classes, StringLiteralsComeFromTheMetadata)
{
    mrt::String* s = g_Greeting.Get();
    ASSERT_NE(s, nullptr);
    // The text has letters outside ASCII, so a literal decoded byte by byte would not compare
    // equal.
    EXPECT_EQ(Utf8(s), "Grüß dich");
    // A second Get returns the same string object, so the literal is built once and reused.
    EXPECT_EQ(g_Greeting.Get(), s);
}
