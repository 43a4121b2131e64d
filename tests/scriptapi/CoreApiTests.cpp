/*
 * Drives the script API's methods through their native bindings and checks what comes back in
 * managed values, engine objects and the log. The tests sit on three fixtures of growing size: one
 * with the managed runtime alone, one with a scene, a virtual clock and delayed calls, and one
 * that adds input, screen and touch state. Objects are mostly made through the managed side and
 * destroyed through the native side, so wrappers outlive their engine objects and both states can
 * be tested. Refused calls show up either as a managed exception, caught by Raised, or as a
 * counted log message.
 */
#include "CoreApiTestSupport.h"
#include "core/math/Random.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/core/CoreBindings.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "input/TouchInput.h"
#include "playerservices/LevelLoading.h"
#include <memory>
#include <thread>
#include <cmath>
#include <cstring>

namespace QE = QuarnEngine;
using QuarnEngine::GameObject;
using QuarnEngine::Input;
using QuarnEngine::kSpaceWorld;
using QuarnEngine::Quaternion;
using QuarnEngine::Random;
using QuarnEngine::Time;
using QuarnEngine::TransformEnumerator;
using QuarnEngine::Vector3;
using sat::Raised;
using sat::Str;
using sat::Text;
using sat::TypeOf;

namespace
{
// Compares component by component with a strict limit, so a NaN in either vector makes the result
// false.
bool Near(Vector3 a, Vector3 b, float eps = 1e-4f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1 and
// its absolute value is compared. Both inputs must have unit length: a zero quaternion gives a dot
// of 0 and never matches.
bool SameRotation(Quaternion a, Quaternion b, float eps = 1e-4f)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::fabs(std::fabs(dot) - 1.0f) < eps;
}

// Takes the script runtime fixture as it is, for tests that need no scene or managers.
class FrameTest : public ScriptApiTest
{
};
} // namespace

// Gives the runtime a list class for component pointers, which the test that fills a result list
// asks for by type.
MRT_LIST_INSTANCE(QuarnEngine::Component*)

namespace coretest
{
struct Settings : QuarnEngine::ScriptableObject
{
    // Set to 1 by the constructor and nowhere else, so a test can tell whether creation ran it.
    int32_t constructed;
    void Constructor()
    {
        ScriptableObject::Constructor();
        constructed = 1;
    }
};
// Derives from MonoBehaviour, not ScriptableObject, which makes it the type that CreateInstance
// has to turn down.
struct Mover : QuarnEngine::MonoBehaviour {};
MRT_CLASS(Settings, QuarnEngine::ScriptableObject, "Game.dll", "Game", "Settings")
{
    c.Field("constructed", &Settings::constructed);
    // Registering the constructor under this name is what lets CreateInstance reach it without a
    // C++ call to Constructor.
    c.Method<&Settings::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(Mover, QuarnEngine::MonoBehaviour, "Game.dll", "Game", "Mover") {}
} // namespace coretest

namespace
{

// A native for the registration tests.
int32_t First() { return 1; }
// Returns a different number from First, so the result of a call tells which registration was
// reached.
int32_t Second() { return 2; }
} // namespace

// ---------------------------------------------------------------------------
// Binding frame

TEST_F(FrameTest, EveryInternalCallResolvesByItsFullNameToItsNative)
{
    int count = 0;
    // The macro applies the check to each entry of the list, and the entries add up in count. The
    // sum below is 76; adding or removing an internal call means changing it too.
    QUARN_CORE_INTERNAL_CALLS(SAT_CHECK_ICALL)
    EXPECT_EQ(count, 2 + 4 + 14 + 12 + 9 + 3 + 3 + 7 + 22);
}

TEST_F(FrameTest, KeysResolveFromFullNamesAndTheLaterRegistrationWins)
{
    // The parameter list is no part of the key. These two registrations share the name Twice, so
    // the second replaces the first, and a slot asking for the String form still finds Second and
    // returns 2.
    RegisterInternalCallByKey("Tests.Frame::Twice(System.Int32)", reinterpret_cast<const void*>(&First));
    RegisterInternalCallByKey("Tests.Frame::Twice()", reinterpret_cast<const void*>(&Second));
    InternalCallSlot slot("Tests.Frame::Twice(System.String)");
    EXPECT_EQ(InternalCallFunction<int32_t (*)()>(slot)(), 2);
    // Resolved once: a later registration does not reach a filled slot.
    RegisterInternalCallByKey("Tests.Frame::Twice", reinterpret_cast<const void*>(&First));
    EXPECT_EQ(InternalCallFunction<int32_t (*)()>(slot)(), 2);

    EXPECT_EQ(mrt::ResolveInternalCall("Tests.Frame::Missing"), nullptr);
    InternalCallSlot missing("Tests.Frame::Missing(System.Single)");
    // Building the slot for an unknown name does no harm; the exception comes when the function is
    // asked for. Its message keeps the full name with the parameter list, and the slot stays
    // empty.
    auto raised = Raised([&] { InternalCallFunction<int32_t (*)()>(missing)(); });
    EXPECT_EQ(raised.first, "MissingMethodException");
    EXPECT_NE(raised.second.find("Tests.Frame::Missing(System.Single)"), std::string::npos) << raised.second;
    EXPECT_EQ(missing.function.load(), nullptr);
}

// ---------------------------------------------------------------------------
// Object identity and the object model

class ObjectApiTest : public sat::CoreApiTest
{
};

TEST_F(ObjectApiTest, DeadWrappersCompareEqualToNullAndRaiseWhenUsed)
{
    GameObject* a = GameObject::New(Str("a"));
    GameObject* b = GameObject::New(Str("b"));
    // Zero is the ID of a dead wrapper, as checked further down, so a live object must have
    // another one.
    ASSERT_NE(a->GetInstanceID(), 0);
    EXPECT_TRUE(QE::Object::op_Implicit(a));
    EXPECT_FALSE(QE::Object::op_Equality(a, nullptr));
    EXPECT_FALSE(QE::Object::op_Equality(a, b));
    // The hash is the instance ID itself, so it changes to that of a dead wrapper once the engine
    // object is gone.
    EXPECT_EQ(a->GetHashCode(), a->GetInstanceID());
    mrt::String* text = Str("a");
    EXPECT_FALSE(a->Equals(text));

    // Only the engine objects go here. The managed wrappers a and b stay valid memory, and the
    // checks below are about wrappers in that state.
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(a), false);
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(b), false);
    EXPECT_EQ(a->GetInstanceID(), 0);
    EXPECT_FALSE(QE::Object::op_Implicit(a));
    EXPECT_TRUE(QE::Object::op_Equality(a, nullptr));
    EXPECT_TRUE(QE::Object::op_Equality(nullptr, a));
    // Two different dead wrappers are equal to each other because both count as null.
    EXPECT_TRUE(QE::Object::op_Equality(a, b));
    // The same call was false while a was alive. A string is no engine object and counts as null
    // in this comparison, which a dead wrapper equals.
    EXPECT_TRUE(a->Equals(text));
    EXPECT_EQ(Text(a->ToString()), "null");
    // The exception carries an empty message, so the pair is compared whole.
    EXPECT_EQ(Raised([&] { a->get_name(); }), std::make_pair(std::string("NullReferenceException"), std::string()));
    EXPECT_EQ(Raised([&] { a->get_transform(); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([&] { a->GetComponent<QE::Transform>(); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([] { QE::Object::HasNativeObject(nullptr); }).first, "NullReferenceException");
}

TEST_F(ObjectApiTest, CreationNamesAndComponentLookups)
{
    // A null name selects the default name, while an empty string is kept as it is.
    GameObject* unnamed = GameObject::New(nullptr);
    EXPECT_EQ(Text(unnamed->get_name()), "New Game Object");
    EXPECT_EQ(Text(GameObject::New(Str(""))->get_name()), "");

    GameObject* root = GameObject::New(Str("root"));
    GameObject* childA = GameObject::New(Str("childA"));
    GameObject* childB = GameObject::New(Str("childB"));
    GameObject* grandChild = GameObject::New(Str("grandChild"));
    // The tree becomes root with childA and childB, and grandChild under childA. With childB
    // inactive, a search from root sees three transforms, or four when inactive ones are asked
    // for.
    childA->get_transform()->set_parent(root->get_transform());
    childB->get_transform()->set_parent(root->get_transform());
    grandChild->get_transform()->set_parent(childA->get_transform());
    childB->SetActive(false);

    QE::Transform* transform = root->GetComponent<QE::Transform>();
    // Pointers are compared on purpose: the same engine component must come back as the same
    // wrapper whichever way it is reached.
    EXPECT_EQ(transform, root->get_transform());
    EXPECT_EQ(transform->get_gameObject(), root);
    EXPECT_EQ(transform->GetComponent<QE::Transform>(), transform);
    EXPECT_EQ(root->GetComponent<QE::Behaviour>(), nullptr);
    EXPECT_EQ(Text(transform->ToString()), "root (QuarnEngine.Transform)");

    // Depth first; inactive children only on request.
    mrt::ArrayOf<QE::Transform*>* active = root->GetComponentsInChildren<QE::Transform>();
    ASSERT_EQ(active->Length(), 3);
    // The array is typed by the class that was asked for, not by a common base such as Component.
    EXPECT_EQ(active->klass->elementClass, mrt::GetClass<QE::Transform>());
    EXPECT_EQ(active->Items()[1], childA->get_transform());
    EXPECT_EQ(active->Items()[2], grandChild->get_transform());
    EXPECT_EQ(transform->GetComponentsInChildren<QE::Transform>(true)->Length(), 4);
    EXPECT_EQ(root->GetComponentInChildren<QE::Transform>(), transform);
    EXPECT_EQ(Raised([&] { root->GetComponent(nullptr); }),
              std::make_pair(std::string("ArgumentException"), std::string("Type cannot be null.")));

    // A result list is filled in place, its backing array grown.
    auto* list = static_cast<mrt::corlib::List<mrt::Object*>*>(
        mrt::ObjectNew(mrt::GetClass<mrt::corlib::List<QuarnEngine::Component*>>()));
    // With a list passed in, the return value is null and the results are in the list. Its
    // elements are Component pointers; the cast to a list of Object pointers just gives the test
    // access to its fields.
    EXPECT_EQ(root->GetComponentsInternal(TypeOf<QE::Component>(), false, true, true, true, list), nullptr);
    ASSERT_EQ(list->size, 4);
    EXPECT_EQ(list->items->Items()[0], childB->get_transform()); // reversed
    // Four elements were written but the version moved once, so the fill counts as a single change
    // for the list.
    EXPECT_EQ(list->version, 1);

    EXPECT_EQ(GameObject::Find(Str("root")), root);
    // An object with an empty name is alive at this point, made near the top of this test, and yet
    // an empty search name finds nothing.
    EXPECT_EQ(GameObject::Find(Str("")), nullptr);
    EXPECT_EQ(GameObject::Find(Str("/")), nullptr);

    // A second transform is refused by the engine and logged.
    scenetest::ClearLog();
    // The refusal gives null instead of an exception, so a caller has to check the result.
    EXPECT_EQ(root->AddComponent<QE::Transform>(), nullptr);
    EXPECT_EQ(scenetest::TakeLog().size(), 1u);
    EXPECT_EQ(root->AddComponent(nullptr), nullptr);
    EXPECT_EQ(scenetest::CountLog("AddComponent asking for invalid type"), 1);

    // Layers run from 0 to 31. The values 32 and -1 are each logged and dropped, so the layer
    // stays 5 and the message is counted twice.
    root->set_layer(5);
    root->set_layer(32);
    root->set_layer(-1);
    EXPECT_EQ(root->get_layer(), 5);
    EXPECT_EQ(scenetest::CountLog("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 2);
    EXPECT_FALSE(root->get_isStatic());

    // Messages nobody receives are dropped; a null name raises.
    root->SendMessage(Str("NoSuchMethod"), nullptr, 1);
    transform->BroadcastMessage(Str("NoSuchMethod"));
    // Raised gives an empty class name when nothing was thrown, so this expects the call to come
    // back without a managed exception.
    EXPECT_EQ(Raised([&] { root->SendMessage(nullptr); }).first, "");

    const int rootID = root->GetInstanceID();
    // The lookup by ID reaches the engine object without going through the wrapper.
    DestroyObjectWithChecks(FindObjectInInstanceIDMap(rootID), false);
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(unnamed), false);
}

TEST_F(ObjectApiTest, MainCameraIsTheEnabledCameraOfTheFirstObjectTaggedMainCamera)
{
    EXPECT_EQ(QE::Camera::get_main(), nullptr);
    GameObject* player = GameObject::New(Str("player"));
    GameObject* view = GameObject::New(Str("view"));
    QE::Camera* playerCamera = player->AddComponent<QE::Camera>();
    QE::Camera* viewCamera = view->AddComponent<QE::Camera>();
    ASSERT_NE(viewCamera, nullptr);
    // Both cameras exist and are enabled, but neither object has a tag yet.
    EXPECT_EQ(QE::Camera::get_main(), nullptr);

    // Only the "MainCamera" tag (5) counts, and only an enabled camera.
    UnwrapSelfOrRaise<Quarn::GameObject>(player)->SetTag(6);
    // The player was made first, but its tag 6 does not count, so the view's camera is chosen.
    UnwrapSelfOrRaise<Quarn::GameObject>(view)->SetTag(5);
    EXPECT_EQ(QE::Camera::get_main(), viewCamera);
    viewCamera->set_enabled(false);
    // There is no fallback to the player's camera, although that one is still enabled.
    EXPECT_EQ(QE::Camera::get_main(), nullptr);
    (void)playerCamera;
}

TEST_F(ObjectApiTest, DestroyDeactivatesNowAndDestroysAtTheDelayedCallStep)
{
    GameObject* parent = GameObject::New(Str("parent"));
    GameObject* child = GameObject::New(Str("child"));
    child->get_transform()->set_parent(parent->get_transform());

    // The engine object survives this call. What changes at once is the active state, and the
    // child's own flag is cleared too, not just its state in the hierarchy.
    QE::Object::Destroy(parent);
    EXPECT_FALSE(parent->get_activeInHierarchy());
    EXPECT_FALSE(UnwrapOrNull<Quarn::GameObject>(child)->IsSelfActive());
    // The wrapper still counts as alive until the delayed calls have run, so script code later in
    // the same frame can go on using the object.
    EXPECT_TRUE(QE::Object::op_Implicit(parent));

    // The queued destruction runs here and takes the child along with the parent.
    RunDelayedCalls();
    EXPECT_FALSE(QE::Object::op_Implicit(parent));
    EXPECT_FALSE(QE::Object::op_Implicit(child));

    // Null and dead wrappers are ignored.
    QE::Object::Destroy(nullptr);
    QE::Object::Destroy(parent);
    RunDelayedCalls();
}

TEST_F(ObjectApiTest, CloneFindAndKeepAcrossLoads)
{
    GameObject* source = GameObject::New(Str("thing"));
    source->get_transform()->set_position(Vector3(1, 2, 3));
    // The position passed in replaces the one copied from the source, (1, 2, 3), so a result at
    // (4, 5, 6) shows that the argument was used.
    GameObject* clone = static_cast<GameObject*>(QE::Object::Instantiate(source, Vector3(4, 5, 6), Quaternion::get_identity()));
    ASSERT_TRUE(QE::Object::op_Implicit(clone));
    EXPECT_EQ(Text(clone->get_name()), "thing(Clone)");
    EXPECT_TRUE(Near(clone->get_transform()->get_position(), Vector3(4, 5, 6)));
    EXPECT_EQ(Raised([] { QE::Object::Instantiate(nullptr); }).first, "ArgumentException");

    GameObject* hidden = GameObject::New(Str("hidden"));
    hidden->SetActive(false);
    // The inactive object is left out, which leaves the source and its clone. The result is
    // ordered by rising instance ID, which the comparison below relies on.
    mrt::Array* found = QE::Object::FindObjectsOfType(TypeOf<GameObject>());
    ASSERT_NE(found, nullptr);
    auto* items = static_cast<mrt::ArrayOf<GameObject*>*>(found);
    ASSERT_EQ(found->Length(), 2);
    EXPECT_LT(items->Items()[0]->GetInstanceID(), items->Items()[1]->GetInstanceID());
    EXPECT_EQ(found->klass->elementClass, mrt::GetClass<GameObject>());
    // A type that is no engine class gives null, not an empty array, so callers must test the
    // pointer before the length.
    EXPECT_EQ(QE::Object::FindObjectsOfType(TypeOf<mrt::String>()), nullptr);

    // The list belongs to the level state that outlives this test, so its size is noted first and
    // the checks are relative to it.
    const size_t kept = GetLoadedLevelState().keepList.size();
    QE::Object::DontDestroyOnLoad(source);
    QE::Object::DontDestroyOnLoad(source);
    QE::Object::DontDestroyOnLoad(nullptr);
    // The list does not merge duplicates: two calls with the same object add two entries, and the
    // null adds none.
    ASSERT_EQ(GetLoadedLevelState().keepList.size(), kept + 2);
    EXPECT_EQ(GetLoadedLevelState().keepList[kept], source->GetInstanceID());
    // Cuts the two entries off again before the source is destroyed, so no ID of a dead object
    // stays in the shared list.
    GetLoadedLevelState().keepList.resize_uninitialized(kept);

    for (GameObject* o : {source, clone, hidden})
        DestroyObjectWithChecks(UnwrapOrNull<::Object>(o), false);
}

TEST_F(ObjectApiTest, ScriptObjectsFromCreateInstanceAndFromNew)
{
    using coretest::Settings;
    Settings* made = QE::ScriptableObject::CreateInstance<Settings>();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetInstanceID(), 0);
    EXPECT_EQ(made->constructed, 1);
    // Creation this way must be silent, so each logged line is reported as a failure with its
    // text.
    for (const auto& line : scenetest::TakeLog()) ADD_FAILURE() << line.message;
    // A null type, a type with the wrong base and an unknown name each give null instead of
    // raising. The log text is checked for the unknown name alone.
    EXPECT_EQ(QE::ScriptableObject::CreateInstance(static_cast<mrt::SystemType*>(nullptr)), nullptr);
    EXPECT_EQ(QE::ScriptableObject::CreateInstance(TypeOf<coretest::Mover>()), nullptr);
    EXPECT_EQ(QE::ScriptableObject::CreateInstance(Str("NoSuchScript")), nullptr);
    EXPECT_EQ(scenetest::CountLog("Instance of NoSuchScript couldn't be created because there is no script with that name."), 1);

    // Found by type among the live objects without a game object.
    mrt::Array* found = QE::Object::FindObjectsOfType(TypeOf<Settings>());
    ASSERT_NE(found, nullptr);
    // Just one is alive, since the second Settings is made further down.
    EXPECT_EQ(found->Length(), 1);

    // ObjectNew allocates without running a constructor, so the two lines together stand for a
    // script's plain new. The object still gets a working engine side and an ID, but a message is
    // logged.
    Settings* fresh = static_cast<Settings*>(mrt::ObjectNew(mrt::GetClass<Settings>()));
    fresh->Constructor();
    EXPECT_NE(fresh->GetInstanceID(), 0);
    EXPECT_TRUE(QE::Object::op_Implicit(fresh));
    EXPECT_EQ(scenetest::CountLog("Game.Settings must be instantiated using the ScriptableObject.CreateInstance method "
                                  "instead of new Settings."),
              1);
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(made), false);
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(fresh), false);
    EXPECT_FALSE(QE::Object::op_Implicit(made));
}

// ---------------------------------------------------------------------------
// Transform

TEST_F(ObjectApiTest, TransformWorldAndLocalRoundTrips)
{
    GameObject* parentObject = GameObject::New(Str("parent"));
    GameObject* childObject = GameObject::New(Str("child"));
    QE::Transform* parent = parentObject->get_transform();
    QE::Transform* child = childObject->get_transform();
    // The parent is placed, scaled by 2 and turned by 90 degrees before the child is attached.
    // Attaching keeps the child's world pose, so its local scale becomes 1 / 2 = 0.5.
    parent->set_position(Vector3(10, 0, 0));
    parent->set_localScale(Vector3(2, 2, 2));
    parent->set_rotation(Quaternion::Euler(0, 90, 0));
    child->set_parent(parent);
    EXPECT_EQ(child->get_parent(), parent);
    EXPECT_EQ(parent->get_childCount(), 1);

    // The child lies (0, 0, -4) from the parent. The 90 degree turn maps the parent's +x onto
    // world -z, so that is 4 units along local +x, and dividing by the scale of 2 gives a local
    // position of (2, 0, 0).
    child->set_position(Vector3(10, 0, -4));
    EXPECT_TRUE(Near(child->get_position(), Vector3(10, 0, -4)));
    EXPECT_TRUE(Near(child->get_localPosition(), Vector3(2, 0, 0)));
    EXPECT_TRUE(Near(parent->TransformPoint(Vector3(2, 0, 0)), Vector3(10, 0, -4)));
    // Directions are turned but not scaled: the result has length 1 although the parent's scale is
    // 2.
    EXPECT_TRUE(Near(parent->TransformDirection(Vector3(1, 0, 0)), Vector3(0, 0, -1)));
    EXPECT_TRUE(Near(child->get_lossyScale(), Vector3(1, 1, 1)));
    EXPECT_TRUE(Near(child->get_localScale(), Vector3(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(Near(parent->get_right(), Vector3(0, 0, -1)));

    child->set_localEulerAngles(Vector3(0, 45, 0));
    EXPECT_TRUE(Near(child->get_localEulerAngles(), Vector3(0, 45, 0)));
    // The parent's 90 degrees and the local 45 add up to 135 because both turn about the y axis.
    EXPECT_TRUE(SameRotation(child->get_rotation(), Quaternion::Euler(0, 135, 0)));
    // A zero quaternion is no rotation and cannot be normalised; the setter takes it as identity.
    child->set_localRotation(Quaternion(0, 0, 0, 0));
    EXPECT_TRUE(SameRotation(child->get_localRotation(), Quaternion::get_identity()));

    // Leaving the parent keeps the world pose.
    child->set_parent(nullptr);
    EXPECT_EQ(child->get_parent(), nullptr);
    EXPECT_TRUE(Near(child->get_position(), Vector3(10, 0, -4)));
    EXPECT_TRUE(Near(child->get_localScale(), Vector3(1, 1, 1)));

    // The parent has no children at this point, so even index 0 is out of bounds.
    EXPECT_EQ(Raised([&] { parent->GetChild(0); }),
              std::make_pair(std::string("QuarnException"), std::string("Transform child out of bounds")));

    // The enumerator reads the child count at every step.
    child->set_parent(parent);
    auto* children = static_cast<TransformEnumerator*>(parent->GetEnumerator());
    ASSERT_TRUE(children->MoveNext());
    EXPECT_EQ(children->get_Current(), child);
    // Detaching the child in the middle of the walk lowers the count to 0, so the next step ends
    // instead of returning a child that has left.
    child->set_parent(nullptr);
    EXPECT_FALSE(children->MoveNext());

    parent->Rotate(Vector3(0, 1, 0), 90, kSpaceWorld);
    // The parent was already turned by 90 degrees, and another 90 about the world's y axis makes
    // 180.
    EXPECT_TRUE(SameRotation(parent->get_rotation(), Quaternion::Euler(0, 180, 0)));

    DestroyObjectWithChecks(UnwrapOrNull<::Object>(parentObject), false);
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(childObject), false);
}

TEST_F(ObjectApiTest, LookAtTurnsTowardsTheTargetAndFallsBack)
{
    GameObject* object = GameObject::New(Str("looker"));
    GameObject* targetObject = GameObject::New(Str("target"));
    QE::Transform* t = object->get_transform();
    t->set_position(Vector3(1, 1, 1));

    // The target is 4 units away along +z with x and y unchanged, so the expected forward is
    // exactly +z.
    t->LookAt(Vector3(1, 1, 5));
    EXPECT_TRUE(Near(t->get_forward(), Vector3(0, 0, 1)));

    // Own position: unchanged.
    t->set_rotation(Quaternion::Euler(0, 30, 0));
    t->LookAt(Vector3(1, 1, 1));
    EXPECT_TRUE(SameRotation(t->get_rotation(), Quaternion::Euler(0, 30, 0)));

    // Up parallel to the direction: the rotation that turns +z onto it.
    t->LookAt(Vector3(1, 5, 1), Vector3(0, 1, 0));
    EXPECT_TRUE(Near(t->get_forward(), Vector3(0, 1, 0)));

    QE::Transform* target = targetObject->get_transform();
    target->set_position(Vector3(-3, 1, 1));
    t->LookAt(target);
    // From (1, 1, 1) to (-3, 1, 1) the offset is (-4, 0, 0), so forward becomes -x.
    EXPECT_TRUE(Near(t->get_forward(), Vector3(-1, 0, 0)));

    const Quaternion before = t->get_rotation();
    // The wrapper stays but its engine object is gone. LookAt must take it as no target and leave
    // the rotation alone, without raising.
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(targetObject), false);
    t->LookAt(target);
    EXPECT_TRUE(SameRotation(t->get_rotation(), before));
    DestroyObjectWithChecks(UnwrapOrNull<::Object>(object), false);
}

// ---------------------------------------------------------------------------
// Time and Random

TEST_F(ObjectApiTest, TimeFollowsTheFramesOfTheInjectedClock)
{
    // The clock need not start at zero, so the expected time is relative to this reading.
    const float start = Time::get_time();
    AdvanceFrame(*m_Time, 0.05);
    EXPECT_FLOAT_EQ(Time::get_deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::get_time(), start + 0.05f);
    Time::set_timeScale(0.5f);
    // A frame of 0.1 seconds at a scale of 0.5 gives a delta of 0.05, the same number as before
    // from twice the real time.
    AdvanceFrame(*m_Time, 0.1);
    EXPECT_FLOAT_EQ(Time::get_deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::get_timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(Time::get_fixedDeltaTime(), m_Time->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(Time::get_smoothDeltaTime(), m_Time->GetSmoothDeltaTime());
    EXPECT_FLOAT_EQ(Time::get_realtimeSinceStartup(), static_cast<float>(m_Time->GetRealtimeSinceStartup()));

    const char* kRange = "Time.timeScale is out of range. Needs to be between 0 and 100.";
    // The upper limit itself is allowed. The three values after it, 100.5, -0.1 and NaN, are each
    // refused with a message, and the scale keeps its last good value.
    Time::set_timeScale(100.0f);
    EXPECT_EQ(Time::get_timeScale(), 100.0f);
    Time::set_timeScale(100.5f);
    Time::set_timeScale(-0.1f);
    Time::set_timeScale(std::nanf(""));
    EXPECT_EQ(Time::get_timeScale(), 100.0f);
    EXPECT_EQ(scenetest::CountLog(kRange), 3);
}

TEST_F(FrameTest, RandomDrawsTheExactXorshiftSequence)
{
    // This is a reference to the engine's global generator, so assigning to it sets the state that
    // the API draws from.
    Xorshift128& random = *GetGlobalRandom();
    random = Xorshift128{1, 2, 3, 4};
    const uint32_t word = Xorshift128{1, 2, 3, 4}.Next();
    // Worked through: 1 ^ (1 << 11) is 2049, then 4 ^ 2049 ^ (2049 >> 8) is 4 ^ 2049 ^ 8 = 2061.
    // The term w >> 19 is 0 for w = 4.
    EXPECT_EQ(word, 2061u);

    // Equal bounds return at once, which also avoids a remainder by a span of zero.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(random.x, 1u); // no draw
    // One word is drawn and reduced by the span: 2061 % 10 = 1. The newest word then sits in w.
    EXPECT_EQ(Random::Range(0, 10), static_cast<int32_t>(2061u % 10u));
    EXPECT_EQ(random.w, 2061u);

    // The unit float reaches 1 exactly; the float range mirrors its draw.
    random = Xorshift128{5, 6, 7, 8};
    // The copy makes the same draw as the API will, without moving the global state.
    Xorshift128 copy = random;
    const float f = static_cast<float>(copy.Next() & 0x7FFFFFu) * 1.1920930e-7f;
    // The draw f weights the first bound and 1 - f the second. A draw of 0 therefore gives the
    // second bound, here 1, and a draw of 1 gives the first, here 2.
    EXPECT_EQ(Random::Range(2.0f, 1.0f), f * 2.0f + (1.0f - f) * 1.0f);
    EXPECT_EQ(static_cast<float>(0x7FFFFFu) * 1.1920930e-7f, 1.0f);

    bool sawMax = false, sawMin = false;
    for (int i = 0; i < 2000; ++i)
    {
        // With the bounds reversed the first bound is still included and the second is still left
        // out: 10 down to 1 here, 0 up to 9 below.
        const int32_t down = Random::Range(10, 0);
        EXPECT_TRUE(down >= 1 && down <= 10);
        sawMax |= down == 10;
        const int32_t up = Random::Range(0, 10);
        EXPECT_TRUE(up >= 0 && up <= 9);
        sawMin |= up == 0;
    }
    // Guards against a range check that passes because an end is never reached. The seed is fixed,
    // so the outcome is the same on every run.
    EXPECT_TRUE(sawMax && sawMin);

    // Another thread is refused without touching the state.
    random = Xorshift128{1, 2, 3, 4};
    // Starts at a value the call must overwrite, so a 0 afterwards shows that the call returned 0.
    float offThread = -1.0f;
    std::thread([&] { offThread = Random::get_value(); }).join();
    EXPECT_EQ(offThread, 0.0f);
    EXPECT_EQ(random.w, 4u);
    // The extreme span does not overflow.
    const int32_t wide = Random::Range(INT32_MIN, INT32_MAX);
    // The span is 4294967295, which fits an unsigned 32-bit number but not a signed one. The upper
    // bound stays excluded.
    EXPECT_LT(wide, INT32_MAX);
}

// ---------------------------------------------------------------------------
// Input

namespace
{
// Adds an input manager, a screen of 640 by 960 in portrait and the touch state to the scene
// fixture.
class InputApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        // The base must come first, because it starts the runtime and sets up the managers this
        // fixture joins. The screen gets its size before the touch state is initialised.
        CoreApiTest::SetUp();
        m_Input = Produce<InputManager>();
        SetManagerInTable(kInputManagerSlot, m_Input);
        CreateScreenManager();
        UpdateScreenSizeAndOrientation(640, 960, kPortrait);
        InitTouches();
    }
    void TearDown() override
    {
        // Undone in reverse order, touches before the screen manager and both before the base
        // takes down the runtime.
        ShutdownTouches();
        ReleaseScreenManager();
        CoreApiTest::TearDown();
    }
    // Kept so that tests can feed key and mouse state in at the engine side and read it back
    // through the script API.
    InputManager* m_Input = nullptr;
};
} // namespace

TEST_F(InputApiTest, KeysAndMouseButtonsCheckTheirRanges)
{
    EXPECT_FALSE(Input::GetKey(0));
    // The values lie on both sides of the valid range, so the upper and the lower limit are each
    // checked; code 0 above is accepted and reads as not pressed.
    for (int bad : {570, -1})
        EXPECT_EQ(Raised([&] { Input::GetKey(bad); }),
                  std::make_pair(std::string("ArgumentException"), std::string("Invalid KeyCode enum.")));
    for (int bad : {7, -1})
        EXPECT_EQ(Raised([&] { Input::GetMouseButtonDown(bad); }),
                  std::make_pair(std::string("ArgumentException"), std::string("Invalid mouse button index.")));
    EXPECT_EQ(Raised([] { Input::GetKey(Str("no such key")); }).second, "Input Key named: no such key is unknown");

    // Key code 323 is the first mouse button. One change of state must show through three routes:
    // the button index, the button's down state and the key name.
    m_Input->SetKeyState(323, true);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKey(Str("mouse 0")));
    m_Input->SetMousePosition(12.0f, 34.0f);
    // The engine side takes two coordinates; the script vector's z is filled with 0.
    EXPECT_TRUE(Near(Input::get_mousePosition(), Vector3(12, 34, 0)));
    EXPECT_EQ(Input::GetJoystickNames()->Length(), 0);
    EXPECT_EQ(Text(Input::get_compositionString()), "");
}

TEST_F(InputApiTest, PlatformTouchesComeBackThroughGetTouch)
{
    EXPECT_EQ(Input::get_touches()->Length(), 0);
    auto touch = std::make_shared<ios::Touch>();
    touch->phase = ios::TouchPhase::Began;
    // The previous location equals the current one, so the touch starts without movement.
    touch->location = touch->previousLocation = ios::Point{0.25, 0.5};
    touch->timestamp = 1.0;
    touch->tapCount = 2;
    ProcessTouchEvent({touch}, {touch});
    // The event by itself is not what scripts read; the touches are counted after this step has
    // run.
    UpdateTouchFrame();

    ASSERT_EQ(Input::get_touchCount(), 1);
    const QE::Touch t = Input::GetTouch(0);
    ::Touch native;
    ASSERT_TRUE(GetTouches(0, native));
    // The script struct and the engine's struct must agree byte for byte, in field order and
    // padding too. A field added to just one of them breaks this.
    EXPECT_EQ(std::memcmp(&t, &native, sizeof(t)), 0);
    EXPECT_EQ(t.get_phase(), 0);
    EXPECT_EQ(t.m_TapCount, 2);
    EXPECT_EQ(t.get_position().x, native.positionX);
    mrt::ArrayOf<QE::Touch>* all = Input::get_touches();
    ASSERT_EQ(all->Length(), 1);
    EXPECT_EQ(all->Items()[0].get_fingerId(), t.get_fingerId());
    // With one touch present, index 1 is the first that is out of bounds, and it raises instead of
    // returning an empty touch.
    EXPECT_EQ(Raised([] { Input::GetTouch(1); }).second, "Index out of bounds.");
}
