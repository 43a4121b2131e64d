// Messages by method name, delayed invokes, destruction from scripts, object
// searches by managed type and the enabled binding of script components.
#include "BehaviourTestSupport.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "animation/AnimationClip.h"
#include "scripting/MonoBehaviourPropertyBinding.h"
#include "scripting/ScriptMethodCalls.h"
#include "scripting/ScriptingObjectServices.h"
#include "scripting/ScriptingObjectWrapper.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace QE = QuarnEngine;
using bt::Record;
using bt::TakeEvents;

namespace messages
{
// Declares nothing to call. It exists as a search key: Marked implements it, so a query by this
// type has to match through the interface list instead of the class chain.
struct IMarker : mrt::Interface
{
};

// Goes from the managed object to its native counterpart through m_CachedPtr and reads the name
// there. There is no null check, so it may only run while the native object exists. For a script
// component the name is that of its game object, which is why events read "Root:ping".
std::string NameOf(QE::MonoBehaviour* self)
{
    return static_cast<::Object*>(self->m_CachedPtr)->GetName();
}

// Every method leaves one event, so the event list shows which methods ran, on which object, in
// what order and with what converted value.
struct Receiver : QE::MonoBehaviour
{
    void TakeInt(int32_t value) { Record(NameOf(this) + ":int " + std::to_string(value)); }
    void TakeFloat(float value) { Record(NameOf(this) + ":float " + std::to_string(value)); }
    void NoArguments() { Record(NameOf(this) + ":none"); }
    // No test expects this event. If a call with one argument reached the method, "two" would
    // appear and the check for an empty list would fail.
    void TwoArguments(int32_t, int32_t) { Record("two"); }
    void Ping() { Record(NameOf(this) + ":ping"); }
    void DestroyMine()
    {
        // The event is recorded first because NameOf reads the native object, which the next
        // statement destroys.
        Record(NameOf(this) + ":destroy");
        // Destroys the whole game object, including the component whose method is still running,
        // so nothing may touch this object afterwards.
        DestroyObjectWithChecks(&static_cast<Quarn::Component*>(m_CachedPtr)->GetGameObject(), false);
    }
};
// Has a Ping like Receiver but does not derive from it, so a search for Receiver must leave it out
// even when both sit on the same object.
struct Marked : QE::MonoBehaviour
{
    void Ping() { Record(NameOf(this) + ":marked"); }
};

// A script class derived from another, and one no object carries.
struct LateReceiver : Receiver
{
};
// Registered but never added to an object. A search for it has to return an empty array, which
// differs from the null returned for a type that cannot be searched.
struct Absent : QE::MonoBehaviour
{
};

MRT_INTERFACE(IMarker, "Game.dll", "MessageTests", "IMarker") {}
// Messages find methods by the strings given here, so a C++ method without such an entry cannot be
// reached by name.
MRT_CLASS(Receiver, QE::MonoBehaviour, "Game.dll", "MessageTests", "Receiver")
{
    c.Method<&Receiver::TakeInt>("TakeInt");
    c.Method<&Receiver::TakeFloat>("TakeFloat");
    c.Method<&Receiver::NoArguments>("NoArguments");
    c.Method<&Receiver::TwoArguments>("TwoArguments");
    c.Method<&Receiver::Ping>("Ping");
    c.Method<&Receiver::DestroyMine>("DestroyMine");
}
MRT_CLASS(Marked, QE::MonoBehaviour, "Game.dll", "MessageTests", "Marked")
{
    c.Implements<IMarker>();
    c.Method<&Marked::Ping>("Ping");
}
// Adds no methods of its own. Naming Receiver as the parent is what lets a search for Receiver
// also return objects of this class.
MRT_CLASS(LateReceiver, Receiver, "Game.dll", "MessageTests", "LateReceiver") {}
MRT_CLASS(Absent, QE::MonoBehaviour, "Game.dll", "MessageTests", "Absent") {}
} // namespace messages

namespace
{
using Events = std::vector<std::string>;

class ScriptMessageTest : public bt::BehaviourTest
{
protected:
    // Root > Child > Grandchild, each with a Receiver.
    void BuildHierarchy()
    {
        m_Root = &NewGameObject("Root");
        m_Child = &NewGameObject("Child");
        m_Grandchild = &NewGameObject("Grandchild");
        m_Child->GetTransformPtr()->SetParent(m_Root->GetTransformPtr());
        m_Grandchild->GetTransformPtr()->SetParent(m_Child->GetTransformPtr());
        // A failed ASSERT_NE returns from this helper only, and it needs a void function. The
        // calling test carries on after such a failure.
        for (Quarn::GameObject* gameObject : {m_Root, m_Child, m_Grandchild})
            ASSERT_NE(AddScript(*gameObject, mrt::GetClass<messages::Receiver>()), nullptr);
        // Runs one frame and throws away its events, so that each test starts with an empty list
        // and start-up activity cannot mix with what it expects.
        RunFrame();
        TakeEvents();
    }
    // Asks for the native MonoBehaviour class, not for Receiver, so the tests call it while the
    // Receiver is the object's only script. The result is dereferenced without a check, so the
    // object must have a script.
    MonoBehaviour& ReceiverOf(Quarn::GameObject& gameObject)
    {
        return *static_cast<MonoBehaviour*>(gameObject.QueryComponentByClass(ClassID::MonoBehaviour));
    }
    // The pointer must refer to a value of exactly the type that klass describes, such as a double
    // for the class of double, since nothing here can check it.
    ScriptingObjectPtr Box(ScriptingClassPtr klass, const void* value) { return ScriptingObjectBox(klass, value); }

    Quarn::GameObject* m_Root = nullptr;
    Quarn::GameObject* m_Child = nullptr;
    Quarn::GameObject* m_Grandchild = nullptr;
};

TEST_F(ScriptMessageTest, SendMessageConvertsItsArgument)
{
    BuildHierarchy();
    // These two values tell truncation from other conversions: 3.9 becomes 3 where rounding gives
    // 4, and -3.9 becomes -3 where flooring gives -4.
    const double d = 3.9, negative = -3.9;
    const int32_t i = 7;
    EXPECT_TRUE(SendMessageToBehaviours(*m_Root, "TakeInt", Box(mrt::GetClass<double>(), &d)));
    EXPECT_TRUE(SendMessageToBehaviours(*m_Root, "TakeInt", Box(mrt::GetClass<double>(), &negative)));
    EXPECT_TRUE(SendMessageToBehaviours(*m_Root, "TakeFloat", Box(mrt::GetClass<int32_t>(), &i)));
    // A parameterless method drops the argument.
    EXPECT_TRUE(SendMessageToBehaviours(*m_Root, "NoArguments", Box(mrt::GetClass<int32_t>(), &i)));
    EXPECT_EQ(TakeEvents(), (Events{"Root:int 3", "Root:int -3", "Root:float 7.000000", "Root:none"}));

    // Parameter-count mismatches call nothing.
    EXPECT_TRUE(SendMessageToBehaviours(*m_Root, "TakeInt", nullptr));
    // The result is true although nothing runs: it says that a method of that name was found, not
    // that the call succeeded. The failure shows up only in the log.
    EXPECT_TRUE(SendMessageToBehaviours(*m_Root, "TwoArguments", Box(mrt::GetClass<int32_t>(), &i)));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(scenetest::CountLog("Failed to call function TakeInt of class Receiver\n"
                                  "Calling function TakeInt with no parameters but the function requires 1."),
              1);
    EXPECT_EQ(scenetest::CountLog("Failed to call function TwoArguments of class Receiver\n"
                                  "Calling function TwoArguments with 1 parameter but the function requires 2."),
              1);
    // No receiver (only methods registered for the script class count), or
    // an inactive game object.
    EXPECT_FALSE(SendMessageToBehaviours(*m_Root, "Missing", nullptr));
    // DestroyObjectWithChecks is a native function that DestroyMine calls, but no script class
    // registers it, so the name finds no receiver.
    EXPECT_FALSE(SendMessageToBehaviours(*m_Root, "DestroyObjectWithChecks", nullptr));
    // The child's Receiver still exists and has a Ping, so a false result here can only come from
    // the inactive state.
    m_Child->SetActive(false);
    EXPECT_FALSE(SendMessageToBehaviours(*m_Child, "Ping", nullptr));
    DestroyNow(*m_Root);
}

TEST_F(ScriptMessageTest, BroadcastGoesDownAndUpwardsGoesUp)
{
    BuildHierarchy();
    EXPECT_TRUE(BroadcastMessageToBehaviours(*m_Root, "Ping", nullptr));
    // A parent is served before its children. The upward send below begins with the object it was
    // called on and ends at the root.
    EXPECT_EQ(TakeEvents(), (Events{"Root:ping", "Child:ping", "Grandchild:ping"}));
    EXPECT_TRUE(SendMessageUpwardsToBehaviours(*m_Grandchild, "Ping", nullptr));
    EXPECT_EQ(TakeEvents(), (Events{"Grandchild:ping", "Child:ping", "Root:ping"}));
    // A receiver that destroys its own game object ends the send there.
    AddScript(*m_Child, mrt::GetClass<messages::Receiver>());
    EXPECT_TRUE(SendMessageToBehaviours(*m_Child, "DestroyMine", nullptr));
    // The child carries two Receivers at this point. A single event proves that the second was not
    // called once the first had destroyed their game object, and the send still returns true.
    EXPECT_EQ(TakeEvents(), (Events{"Child:destroy"}));
    DestroyNow(*m_Root);
}

TEST_F(ScriptMessageTest, InvokeRepeatAndCancel)
{
    BuildHierarchy();
    MonoBehaviour& root = ReceiverOf(*m_Root);
    // A repeat rate of 0 means a single call. Four frames of 0.02 add up to 0.08 seconds, which
    // passes the 0.05 delay, so exactly one ping is expected.
    MonoBehaviour::InvokeDelayed(&root, ScriptingStringNew("Ping"), 0.05f, 0.0f);
    MonoBehaviour::InvokeDelayed(&root, ScriptingStringNew("NoArguments"), 0.0f, 0.02f);
    for (int frame = 0; frame < 4; ++frame)
        RunFrame(0.02);
    Events events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Root:ping"), 1);
    // Only a minimum is checked, so the test does not depend on which frame makes the first call
    // or on how the float times round.
    EXPECT_GE(std::count(events.begin(), events.end(), "Root:none"), 3);
    // Names are compared with case, so this cancels nothing and the next frame still records one
    // call. The correctly spelled name below stops it.
    MonoBehaviour::CancelInvokeNamed(&root, ScriptingStringNew("noarguments"));
    RunFrame(0.02);
    EXPECT_EQ(TakeEvents(), (Events{"Root:none"}));
    MonoBehaviour::CancelInvokeNamed(&root, ScriptingStringNew("NoArguments"));
    RunFrame(0.02);
    EXPECT_TRUE(TakeEvents().empty());

    // Repeat rates: exactly 0 and above 0.00001 are accepted.
    for (float rate : {-1.0f, 0.00001f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_ANY_THROW(MonoBehaviour::InvokeDelayed(&root, ScriptingStringNew("Ping"), 1.0f, rate)) << rate;
    // Lies just above the limit, so it is accepted. No frame runs during its one-second delay,
    // which leaves the call pending for the cancel that follows.
    MonoBehaviour::InvokeDelayed(&root, ScriptingStringNew("Ping"), 1.0f, 0.0000101f);
    MonoBehaviour::CancelInvokeAllDelayed(&root);
    EXPECT_TRUE(m_Calls->GetCalls().empty());
    DestroyNow(*m_Root);
}

TEST_F(ScriptMessageTest, DestroyDisablesEarlyOneLevelDownAndDestroysLater)
{
    BuildHierarchy();
    // The ID is kept because m_Root must not be followed once the object is gone. Looking the ID
    // up shows whether the object exists without touching it.
    const int rootID = m_Root->GetInstanceID();
    DestroyObjectFromScripting(rootID, 0.0f);
    EXPECT_FALSE(ReceiverOf(*m_Root).GetEnabled());
    EXPECT_FALSE(ReceiverOf(*m_Child).GetEnabled());
    // The immediate disabling covers the object and its direct children only. The grandchild stays
    // enabled until the whole tree is destroyed in the next frame.
    EXPECT_TRUE(ReceiverOf(*m_Grandchild).GetEnabled());
    EXPECT_NE(FindObjectInInstanceIDMap(rootID), nullptr);
    RunFrame();
    EXPECT_EQ(FindObjectInInstanceIDMap(rootID), nullptr);

    BuildHierarchy();
    const int laterID = m_Root->GetInstanceID();
    DestroyObjectFromScripting(laterID, 2.0f);
    EXPECT_TRUE(ReceiverOf(*m_Root).GetEnabled());
    // Nine frames of 0.2 reach about 1.8 seconds, short of the delay of 2. Three more reach about
    // 2.4. Neither check sits on the 2.0 mark, where float rounding could decide the outcome.
    for (int frame = 0; frame < 9; ++frame)
        RunFrame(0.2);
    EXPECT_NE(FindObjectInInstanceIDMap(laterID), nullptr);
    for (int frame = 0; frame < 3; ++frame)
        RunFrame(0.2);
    EXPECT_EQ(FindObjectInInstanceIDMap(laterID), nullptr);

    // A delay that is not a number counts as 0.
    BuildHierarchy();
    const int nanID = m_Root->GetInstanceID();
    DestroyObjectFromScripting(nanID, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(ReceiverOf(*m_Root).GetEnabled());
    RunFrame();
    EXPECT_EQ(FindObjectInInstanceIDMap(nanID), nullptr);
}

TEST_F(ScriptMessageTest, FindObjectsAndComponentsByManagedType)
{
    BuildHierarchy();
    AddScript(*m_Child, mrt::GetClass<messages::Marked>());
    m_Grandchild->SetActive(false);
    ScriptingObjectPtr receiverType = ScriptingClassGetTypeObject(mrt::GetClass<messages::Receiver>());
    // Mode 1 leaves out inactive objects, so the grandchild is missing and two remain. Mode 2
    // below includes it and finds three.
    ScriptingArrayPtr scene = FindObjectsOfTypeAll(receiverType, 1);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(ScriptingArrayGetLength(scene), 2u);
    ScriptingArrayPtr all = FindObjectsOfTypeAll(receiverType, 2);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(ScriptingArrayGetLength(all), 3u);
    // mrt::Object itself is refused with null, not answered with an empty array.
    EXPECT_EQ(FindObjectsOfTypeAll(ScriptingClassGetTypeObject(mrt::GetClass<mrt::Object>()), 1), nullptr);

    // An interface matches the script components that implement it.
    ComponentQuery query;
    query.gameObject = m_Root;
    query.type = ScriptingClassGetTypeObject(mrt::GetClass<messages::IMarker>());
    // Marked sits on the child while the query starts at the root, so without recursion it would
    // not be found. The setting stays in force for the queries below, which reuse the same object.
    query.recursive = true;
    ScriptingArrayPtr marked = ScriptingArrayFromObject(FindComponentsForScripting(query));
    ASSERT_NE(marked, nullptr);
    ASSERT_EQ(ScriptingArrayGetLength(marked), 1u);
    EXPECT_EQ(ScriptingObjectGetClass(ScriptingArrayGetRef(marked, 0)), mrt::GetClass<messages::Marked>());
    // Receivers below the root, inactive ones included on request.
    query.type = receiverType;
    EXPECT_EQ(ScriptingArrayGetLength(ScriptingArrayFromObject(FindComponentsForScripting(query))), 2u);
    query.includeInactive = true;
    EXPECT_EQ(ScriptingArrayGetLength(ScriptingArrayFromObject(FindComponentsForScripting(query))), 3u);
    // With this set the query returns the component itself and not an array, so the result is
    // compared directly. The root's own Receiver comes before those of its children.
    query.singleResult = true;
    EXPECT_EQ(FindComponentsForScripting(query), ReceiverOf(*m_Root).GetInstance());
    DestroyNow(*m_Root);
}

namespace
{
// The instance IDs of what a look-up by the class finds, in its order.
std::vector<int> FoundIDs(mrt::Class* klass, int mode)
{
    ScriptingArrayPtr found = FindObjectsOfTypeAll(ScriptingClassGetTypeObject(klass), mode);
    std::vector<int> ids;
    // A null result becomes an ID list that no test expects, so it cannot pass for an empty array
    // when compared with {}.
    if (found == nullptr)
        return {-999};
    for (size_t i = 0; i < ScriptingArrayGetLength(found); ++i)
        ids.push_back(ScriptingObjectGetInstanceID(ScriptingArrayGetRef(found, int(i))));
    return ids;
}

// Null becomes 0, which lets the ASSERT_NE checks against 0 catch a script that could not be
// added.
int IDOf(MonoBehaviour* behaviour) { return behaviour != nullptr ? behaviour->GetInstanceID() : 0; }
} // namespace

TEST_F(ScriptMessageTest, FindObjectsByScriptClassFollowTheLiveBehaviours)
{
    BuildHierarchy();
    const int root = IDOf(&ReceiverOf(*m_Root));
    const int child = IDOf(&ReceiverOf(*m_Child));
    const int grandchild = IDOf(&ReceiverOf(*m_Grandchild));
    const int marked = IDOf(static_cast<MonoBehaviour*>(AddScript(*m_Child, mrt::GetClass<messages::Marked>())));
    // Stands outside the Root tree, so it can be destroyed separately and has to be at the end of
    // the class checks.
    Quarn::GameObject& late = NewGameObject("Late");
    const int lateReceiver = IDOf(static_cast<MonoBehaviour*>(AddScript(late, mrt::GetClass<messages::LateReceiver>())));
    ASSERT_NE(marked, 0);
    ASSERT_NE(lateReceiver, 0);
    // Makes the two modes differ: mode 1 must drop the grandchild and mode 2 must keep it.
    m_Grandchild->SetActive(false);
    RunFrame();

    // Applied to the expected lists only. FoundIDs keeps the order of the look-up, so the
    // comparison also requires the look-up to return ascending instance IDs.
    auto sorted = [](std::vector<int> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    struct Case
    {
        const char* name;
        mrt::Class* klass;
        int mode;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"a class and its subclass, active only", mrt::GetClass<messages::Receiver>(), 1,
         sorted({root, child, lateReceiver})},
        {"a class and its subclass, inactive too", mrt::GetClass<messages::Receiver>(), 2,
         sorted({root, child, grandchild, lateReceiver})},
        {"the subclass alone", mrt::GetClass<messages::LateReceiver>(), 1, {lateReceiver}},
        {"another class", mrt::GetClass<messages::Marked>(), 1, {marked}},
        {"a class with no live object", mrt::GetClass<messages::Absent>(), 2, {}},
        {"every script behaviour", mrt::GetClass<QE::MonoBehaviour>(), 2,
         sorted({root, child, grandchild, marked, lateReceiver})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoundIDs(c.klass, c.mode), c.expected) << c.name;

    // Found again after destruction: the destroyed behaviours are gone.
    DestroyNow(late);
    // The class was found a moment ago, so an ID still remembered from that earlier search would
    // show up here.
    EXPECT_EQ(FoundIDs(mrt::GetClass<messages::LateReceiver>(), 2), std::vector<int>{});
    EXPECT_EQ(FoundIDs(mrt::GetClass<messages::Receiver>(), 2), sorted({root, child, grandchild}));
    // Takes the grandchild along, and with it both Receivers and the Marked on the child. Only the
    // root's Receiver is left.
    DestroyNow(*m_Child);
    EXPECT_EQ(FoundIDs(mrt::GetClass<messages::Marked>(), 2), std::vector<int>{});
    EXPECT_EQ(FoundIDs(mrt::GetClass<messages::Receiver>(), 2), std::vector<int>{root});
    // A behaviour added later is found.
    const int again = IDOf(static_cast<MonoBehaviour*>(AddScript(*m_Root, mrt::GetClass<messages::Marked>())));
    EXPECT_EQ(FoundIDs(mrt::GetClass<messages::Marked>(), 2), std::vector<int>{again});
    DestroyNow(*m_Root);
    EXPECT_EQ(FoundIDs(mrt::GetClass<messages::Receiver>(), 2), std::vector<int>{});
}

TEST_F(ScriptMessageTest, EnabledBindingFollowsTheCurveValue)
{
    BuildHierarchy();
    MonoBehaviour& root = ReceiverOf(*m_Root);
    MonoBehaviourPropertyBinding binding;
    BoundCurve curve;
    curve.targetObject = &root;
    // The threshold lies between 0.0005 and 0.0011 and applies to the magnitude, so -0.0011
    // enables too. NaN follows an enabled state, so it has to switch the script off actively to
    // pass.
    const struct
    {
        float value;
        bool enabled;
    } cases[] = {{0.0005f, false}, {0.0011f, true}, {-0.0011f, true}, {std::nanf(""), false}, {1.0f, true}};
    for (const auto& c : cases)
    {
        binding.SetFloatValue(curve, c.value);
        EXPECT_EQ(root.GetEnabled(), c.enabled) << c.value;
        // Reading back gives the state and not the number written: after 0.0011 the result is 1.
        EXPECT_EQ(binding.GetFloatValue(curve), c.enabled ? 1.0f : 0.0f);
    }
    // Only the attribute of "m_Enabled" (its CRC-32) binds, as the boolean
    // value code; any other script curve is refused with -1.
    GenericBinding generated;
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", false, generated));
    EXPECT_EQ(generated.attribute, 0xC50BCE51u);
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", true, generated));
    EXPECT_FALSE(binding.GenerateBinding("m_Other", false, generated));
    GenericBinding enabled;
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", false, enabled));
    EXPECT_EQ(binding.Bind(&root, enabled, curve), 100001);
    // A copy that differs in one bit of the attribute, so the refusal can only come from the
    // attribute and not from another field.
    GenericBinding other = enabled;
    other.attribute ^= 1u;
    EXPECT_EQ(binding.Bind(&root, other, curve), -1);
    other.attribute = 0;
    EXPECT_EQ(binding.Bind(&root, other, curve), -1);
    DestroyNow(*m_Root);
}
} // namespace
