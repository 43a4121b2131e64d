// Adding script components under the script rules: the script asset's state,
// classes of which a game object may hold only one, the components a script
// class requires, and adding by managed type object.
#include "BehaviourTestSupport.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ClassIDs.h"
#include "scene/ComponentRequirement.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/core/AttributeHelper.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/ScriptingObjectWrapper.h"

namespace QE = QuarnEngine;

namespace addscript
{
// The unmarked case: it may be added repeatedly, and it has a script asset only in the tests that
// call ScriptFor for it.
struct Plain : QE::MonoBehaviour {};
// This class and NotABehaviour can both have a script asset and still not be attached, one for
// being abstract, the other for its base class.
struct AbstractScript : QE::MonoBehaviour {};
struct NotABehaviour : QE::ScriptableObject {};
struct Single : QE::MonoBehaviour {};
// Carries no attribute of its own, so the tests show whether the single-component rule follows the
// base class.
struct SingleChild : Single {};
struct Needed : QE::MonoBehaviour {};
struct Needy : QE::MonoBehaviour {};
struct NeedsUnknown : QE::MonoBehaviour {};

MRT_CLASS(Plain, QE::MonoBehaviour, "Game.dll", "AddScriptTests", "Plain") {}
MRT_CLASS(AbstractScript, QE::MonoBehaviour, "Game.dll", "AddScriptTests", "AbstractScript") { c.Abstract(); }
MRT_CLASS(NotABehaviour, QE::ScriptableObject, "Game.dll", "AddScriptTests", "NotABehaviour") {}
MRT_CLASS(Single, QE::MonoBehaviour, "Game.dll", "AddScriptTests", "Single") { c.Attribute<QE::SingleComponentAttribute>(); }
MRT_CLASS(SingleChild, Single, "Game.dll", "AddScriptTests", "SingleChild") {}
MRT_CLASS(Needed, QE::MonoBehaviour, "Game.dll", "AddScriptTests", "Needed") {}
// Needy requires a Camera and Needed; NeedsUnknown requires Plain, which has
// no script asset (its one attribute answers the type and two null entries).
MRT_CLASS(Needy, QE::MonoBehaviour, "Game.dll", "AddScriptTests", "Needy")
{
    // The order of the two attributes shows in the result: the test expects Camera ahead of Needed
    // in the component list.
    c.AttributeWith<QE::RequiredComponentAttribute>({mrt::AttrType<QE::Camera>()});
    c.AttributeWith<QE::RequiredComponentAttribute>({mrt::AttrType<Needed>()});
}
MRT_CLASS(NeedsUnknown, QE::MonoBehaviour, "Game.dll", "AddScriptTests", "NeedsUnknown")
{
    c.AttributeWith<QE::RequiredComponentAttribute>({mrt::AttrType<Plain>()});
}
} // namespace addscript

namespace
{
using namespace addscript;

class AddScriptTest : public bt::BehaviourTest
{
protected:
    // Registering is what lets the manager find the asset by class later. Tests leave this call
    // out for a class that is meant to have no asset.
    static MonoScript* ScriptFor(mrt::Class* klass)
    {
        MonoScript* script = MonoScript::CreateForClass(klass);
        GetMonoManager()->RegisterScript(script);
        return script;
    }

    // The class names of the game object's components in list order (the
    // script class name for script components).
    static std::vector<std::string> Components(Quarn::GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Quarn::Component& component = gameObject.GetComponentAtIndex(i);
            // Script components share one class ID, and GetClassName would not tell them apart, so
            // the script's class name is used. The ID check is also what makes the cast valid.
            names.push_back(component.GetClassIDFromBits() == ClassID::MonoBehaviour
                                ? static_cast<MonoBehaviour&>(component).GetScriptClassName()
                                : std::string(component.GetClassName()));
        }
        return names;
    }

    // The class ID is the same for all scripts and klass picks the one to add. The error text is
    // emptied first, so a message from an earlier refusal cannot satisfy a later check.
    Quarn::Component* Add(Quarn::GameObject& gameObject, mrt::Class* klass, std::string& error)
    {
        error.clear();
        return AddComponentResolvingRequirements(gameObject, ClassID::MonoBehaviour, klass, error);
    }
};

TEST_F(AddScriptTest, ScriptAssetsThatCannotBeAttachedAreRefused)
{
    // Both classes get an asset, so the refusals below come from the classes themselves and not
    // from a missing asset.
    ScriptFor(mrt::GetClass<AbstractScript>());
    ScriptFor(mrt::GetClass<NotABehaviour>());
    Quarn::GameObject& gameObject = NewGameObject("Holder");
    std::string error;
    EXPECT_EQ(Add(gameObject, mrt::GetClass<AbstractScript>(), error), nullptr);
    EXPECT_EQ(error, "Can't add script behaviour AbstractScript. The script class can't be abstract!");
    EXPECT_EQ(Add(gameObject, mrt::GetClass<NotABehaviour>(), error), nullptr);
    EXPECT_EQ(error, "Can't add script behaviour NotABehaviour. The script needs to derive from MonoBehaviour!");
    // A refused add leaves nothing behind: only the Transform from the object's creation is there.
    EXPECT_EQ(Components(gameObject), (std::vector<std::string>{"Transform"}));
    DestroyNow(gameObject);
}

TEST_F(AddScriptTest, AClassMarkedSingleAllowsOneOfItsFamilyPerGameObject)
{
    ScriptFor(mrt::GetClass<Single>());
    ScriptFor(mrt::GetClass<SingleChild>());
    ScriptFor(mrt::GetClass<Plain>());
    Quarn::GameObject& first = NewGameObject("First");
    std::string error;
    ASSERT_NE(Add(first, mrt::GetClass<Single>(), error), nullptr) << error;
    // Refused although no SingleChild is present: its base class Single carries the mark and is
    // already on the object.
    EXPECT_EQ(Add(first, mrt::GetClass<SingleChild>(), error), nullptr);
    EXPECT_EQ(error, "Can't add 'SingleChild' to First because a 'Single' is already added to the game object!");
    // Unmarked scripts may be added more than once.
    EXPECT_NE(Add(first, mrt::GetClass<Plain>(), error), nullptr);
    EXPECT_NE(Add(first, mrt::GetClass<Plain>(), error), nullptr);

    Quarn::GameObject& second = NewGameObject("Second");
    ASSERT_NE(Add(second, mrt::GetClass<SingleChild>(), error), nullptr) << error;
    // The reverse order is refused as well, because the SingleChild on the object counts as a
    // Single. The message gains a second line naming the marked class. That line appears here,
    // where the component present is of a derived class, and not above, where it was Single
    // itself.
    EXPECT_EQ(Add(second, mrt::GetClass<Single>(), error), nullptr);
    EXPECT_EQ(error, "Can't add 'Single' to Second because a 'SingleChild' is already added to the game object!\n"
                     "A GameObject can only contain one 'Single' component");
    // Lists the accepted adds in order. Neither refused class shows up, and both Plain components
    // do.
    EXPECT_EQ(Components(first), (std::vector<std::string>{"Transform", "Single", "Plain", "Plain"}));
    EXPECT_EQ(Components(second), (std::vector<std::string>{"Transform", "SingleChild"}));
    DestroyNow(first);
    DestroyNow(second);
}

TEST_F(AddScriptTest, ComponentsAScriptRequiresAreAddedFirst)
{
    // Needed has to have an asset to be added as a requirement. Plain gets none in this test,
    // which sets up the skipped case further down.
    ScriptFor(mrt::GetClass<Needed>());
    ScriptFor(mrt::GetClass<Needy>());
    ScriptFor(mrt::GetClass<NeedsUnknown>());
    Quarn::GameObject& gameObject = NewGameObject("Needs");
    std::string error;
    Quarn::Component* added = Add(gameObject, mrt::GetClass<Needy>(), error);
    ASSERT_NE(added, nullptr) << error;
    // The return value is the component that was asked for, not one of those added on its behalf.
    EXPECT_EQ(static_cast<MonoBehaviour*>(added)->GetClass(), mrt::GetClass<Needy>());
    // One call added three components: the two requirements in attribute order, then Needy itself.
    EXPECT_EQ(Components(gameObject), (std::vector<std::string>{"Transform", "Camera", "Needed", "Needy"}));
    // Met requirements are not added again.
    ASSERT_NE(Add(gameObject, mrt::GetClass<Needy>(), error), nullptr) << error;
    // Needy is not marked single, so a second one is accepted, and it is the only new entry.
    EXPECT_EQ(Components(gameObject), (std::vector<std::string>{"Transform", "Camera", "Needed", "Needy", "Needy"}));
    // A required script class without script asset is skipped.
    ASSERT_NE(Add(gameObject, mrt::GetClass<NeedsUnknown>(), error), nullptr) << error;
    // Five components from before plus NeedsUnknown make six. Had Plain been added for it, there
    // would be seven.
    EXPECT_EQ(gameObject.GetComponentCount(), 6);

    DestroyNow(gameObject);
}

TEST_F(AddScriptTest, AddingByManagedType)
{
    Quarn::GameObject& gameObject = NewGameObject("Typed");
    // Kept for the log check below, where the entry must point to this game object.
    const int id = gameObject.GetInstanceID();
    // A script class without script asset gets one.
    EXPECT_EQ(GetMonoManager()->FindScriptByClass(mrt::GetClass<Plain>()), nullptr);
    // This path creates and registers the asset itself, while a required class without one is
    // passed over. The test relies on Plain having no asset at this point, so it does not call
    // ScriptFor.
    ScriptingObjectPtr wrapper = AddComponentFromManagedType(gameObject, mrt::ClassGetTypeObject(mrt::GetClass<Plain>()));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(GetMonoManager()->FindScriptByClass(mrt::GetClass<Plain>()), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), mrt::GetClass<Plain>());

    // An engine class resolves its requirements too.
    wrapper = AddComponentFromManagedType(gameObject, mrt::ClassGetTypeObject(mrt::GetClass<QE::Camera>()));
    ASSERT_NE(wrapper, nullptr);
    // The wrapper must belong to the very component that the game object lists, not to a second
    // Camera.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), gameObject.QueryComponentByClass(ClassID::Camera));
    // Drops the messages of the successful adds, so that exactly the three refusals below are
    // counted.
    scenetest::ClearLog();

    // Three refusals in the order in which log[0] to log[2] are read: a second Camera, a null
    // type, and a managed class that is no engine type.
    EXPECT_EQ(AddComponentFromManagedType(gameObject, mrt::ClassGetTypeObject(mrt::GetClass<QE::Camera>())), nullptr);
    EXPECT_EQ(AddComponentFromManagedType(gameObject, nullptr), nullptr);
    EXPECT_EQ(AddComponentFromManagedType(gameObject, mrt::ClassGetTypeObject(mrt::GetClass<mrt::String>())), nullptr);
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].message,
              "Can't add component 'Camera' to Typed because such a component is already added to the game object!");
    // The mode is a set of bits, so only the one of interest is compared. A duplicate component is
    // an ordinary log entry, while the invalid type below is a warning.
    EXPECT_EQ(log[0].mode & LogModeLog, LogModeLog);
    EXPECT_EQ(log[0].instanceID, id);
    EXPECT_EQ(log[1].message, "AddComponent asking for invalid type");
    EXPECT_EQ(log[1].mode & LogModeWarning, LogModeWarning);
    EXPECT_EQ(log[2].message, "AddComponent asking for \"String\" which is not a Quarn engine type.");
    // The three refused calls changed nothing: Plain and Camera are still the only additions.
    EXPECT_EQ(Components(gameObject), (std::vector<std::string>{"Transform", "Plain", "Camera"}));
    DestroyNow(gameObject);
}
} // namespace

namespace
{
TEST_F(AddScriptTest, ScriptComponentsAreFoundByScriptAndDescribedByFullName)
{
    // The lookups below take script assets instead of classes, so each class needs one, even
    // Single, of which no component is added.
    MonoScript* single = ScriptFor(mrt::GetClass<Single>());
    MonoScript* child = ScriptFor(mrt::GetClass<SingleChild>());
    MonoScript* plain = ScriptFor(mrt::GetClass<Plain>());
    Quarn::GameObject& gameObject = NewGameObject("Found");
    std::string error;
    Quarn::Component* plainComponent = Add(gameObject, mrt::GetClass<Plain>(), error);
    Quarn::Component* childComponent = Add(gameObject, mrt::GetClass<SingleChild>(), error);
    ASSERT_NE(childComponent, nullptr) << error;
    // Asking for Single's script finds the SingleChild component, because the match follows class
    // derivation and not the identity of the asset.
    EXPECT_EQ(gameObject.GetComponentByClassAndScript(ClassID::MonoBehaviour, single), childComponent);
    EXPECT_EQ(gameObject.GetComponentByClassAndScript(ClassID::MonoBehaviour, child), childComponent);
    EXPECT_EQ(gameObject.GetComponentByClassAndScript(ClassID::MonoBehaviour, plain), plainComponent);
    // Two script components are present, yet without a script the MonoBehaviour ID matches
    // neither. An engine class such as Transform needs no script to be found.
    EXPECT_EQ(gameObject.GetComponentByClassAndScript(ClassID::MonoBehaviour, nullptr), nullptr);
    EXPECT_EQ(gameObject.GetComponentByClassAndScript(ClassID::Transform, nullptr),
              static_cast<Quarn::Component*>(gameObject.GetTransformPtr()));
    // The text is the game object's name, then the class with its namespace in brackets. A script
    // component shows its own managed namespace, an engine component that of the engine.
    EXPECT_EQ(Quarn::ObjectToString(childComponent), "Found (AddScriptTests.SingleChild)");
    EXPECT_EQ(Quarn::ObjectToString(gameObject.GetTransformPtr()), "Found (QuarnEngine.Transform)");
    DestroyNow(gameObject);
}
} // namespace
