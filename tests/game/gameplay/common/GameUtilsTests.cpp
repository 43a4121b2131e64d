// The generic gameplay utilities: spawning placed as a child of a parent,
// the list shuffle, property accessor delegates and the JSON download
// coroutine, over frames of the behaviour harness.
#include "core/math/Random.h"
#include "game/ManagedList.h"
#include "game/gameplay/common/GameUtils.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "tests/game/gameplay/GameplayFrameSupport.h"
#include "tests/support/HandFedWWW.h"
#include <cmath>

namespace utiltest
{
namespace QE = QuarnEngine;

// A component to place, and a result type read from JSON.
struct Marker : QE::MonoBehaviour
{
};
MRT_CLASS(Marker, QE::MonoBehaviour, "GameTests.dll", "UtilTests", "Marker") {}

// The result type of the downloads. The read flag tells a default object from one that was filled,
// which a best of 0 alone could not.
struct Scores : Game::JsonReadable
{
    int64_t best;
    bool read;
    void ReadJson(QE::JsonObject* json)
    {
        // Set before the lookup, so it records that the method ran even when the JSON has no best
        // entry.
        read = true;
        mrt::Object* value = nullptr;
        // A missing or null entry leaves best as it was. The cast takes the box to hold an int64,
        // as it does for the whole number fed below.
        if (json->TryGetValue(mrt::StringNew("best"), value) && value != nullptr)
            best = *static_cast<int64_t*>(mrt::Unbox(value));
    }
    // Static because the callback delegate is made without a target, so Receive has no instance to
    // store into. SetUp empties it, since it outlives a single test.
    static inline std::vector<Scores*> received;
    static void Receive(Scores* scores) { received.push_back(scores); }
};
MRT_CLASS(Scores, Game::JsonReadable, "GameTests.dll", "UtilTests", "Scores")
{
    c.Field("best", &Scores::best);
    c.Field("read", &Scores::read);
    c.Method<&Scores::ReadJson>("ReadJson", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&Scores::Receive>("Receive");
}
using ScoresCallback = mrt::corlib::Action1<Scores*>;
MRT_ACTION_INSTANCE(utiltest::Scores*)

// A property to reach by name, and the delegate types of its accessors.
struct Dial : mrt::Object
{
    float level;
    float get_Level() { return level; }
    void set_Level(float value) { level = value; }
    void set_Hidden(float value) { level = -value; }
};
MRT_CLASS(Dial, mrt::Object, "GameTests.dll", "UtilTests", "Dial")
{
    c.Field("level", &Dial::level);
    c.Method<&Dial::get_Level>("get_Level");
    c.Method<&Dial::set_Level>("set_Level");
    // Registered as private although its name and signature fit a property called Hidden, so only
    // its visibility can make the lookup refuse it.
    c.Method<&Dial::set_Hidden>("set_Hidden", mrt::kMethodPrivate);
}
struct FloatSetter : mrt::MulticastDelegate
{
    void Invoke(float value)
    {
        // Arguments are passed as an array of pointers to their values. The parameter is a local
        // copy that lives until the call returns, so its address will do.
        void* args[1] = {&value};
        mrt::InvokeDelegate(this, args);
    }
};
MRT_CLASS(FloatSetter, mrt::MulticastDelegate, "GameTests.dll", "UtilTests", "FloatSetter")
{
    c.Method<&FloatSetter::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot);
}
struct FloatGetter : mrt::MulticastDelegate
{
    float Invoke()
    {
        mrt::Exception* thrown = nullptr;
        mrt::Object* result = mrt::DelegateInvokeDynamic(this, nullptr, &thrown);
        // The return value comes back boxed. With no result the getter reads 0, which the test can
        // tell from the 0.75 it expects.
        return result != nullptr ? *static_cast<float*>(mrt::Unbox(result)) : 0.0f;
    }
};
MRT_CLASS(FloatGetter, mrt::MulticastDelegate, "GameTests.dll", "UtilTests", "FloatGetter")
{
    c.Method<&FloatGetter::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot);
}
} // namespace utiltest

namespace
{
using namespace Game;
using namespace utiltest;
using QE::Quaternion;
using QE::Vector3;

// Remembers the instance ids of the objects a test makes or receives from the utilities, and
// destroys them at the end. Objects from the utilities are remembered only if the test passes them
// through Keep.
class GameUtilsTest : public gameplaytest::GameplayFrameTest
{
protected:
    void SetUp() override
    {
        GameplayFrameTest::SetUp();
        // The static reference outlives a test, so it is cleared on both sides. A test that needs
        // a pool adds its own.
        ObjectPool::Statics().Instance = nullptr;
        Scores::received.clear();
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        // Newest first, so what was made from or under an older object goes before it. Looking up
        // by id skips objects that are already gone, where a stored pointer would dangle.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (auto* object = static_cast<Quarn::GameObject*>(FindObjectInInstanceIDMap(*it)))
                DestroyNow(*object);
        ObjectPool::Statics().Instance = nullptr;
        GameplayFrameTest::TearDown();
    }
    template<class T>
    T* Script(const char* name)
    {
        Quarn::GameObject& object = NewGameObject(name);
        m_Objects.push_back(object.GetInstanceID());
        MonoBehaviour* behaviour = AddScript(object, mrt::GetClass<T>());
        return static_cast<T*>(behaviour->GetInstance());
    }
    // Objects the utilities made, destroyed with the test's own.
    template<class T>
    T* Keep(T* component)
    {
        // Null passes straight through, so a spawn can be wrapped directly and its result still be
        // checked by the test.
        if (component != nullptr)
            m_Objects.push_back(component->get_gameObject()->GetInstanceID());
        return component;
    }

    std::vector<int> m_Objects;
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        // Taking the log also empties it, so each call returns only what was logged since the one
        // before.
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }
    // A managed request over a request the test feeds.
    static QE::WWW* Request(HandFedWWW* request)
    {
        auto* handle = static_cast<QE::WWW*>(mrt::ObjectNew(mrt::GetClass<QE::WWW>()));
        // The native request is put straight into the managed object, so the coroutine waits on
        // data the test feeds and not on the network.
        handle->m_Ptr = request;
        return handle;
    }
    // Runs the download coroutine on a behaviour until it delivered.
    Scores* Download(const std::string& body, const char* error = nullptr)
    {
        HandFedWWW* request = HandFedWWW::New("http://localhost/scores.json");
        QE::WWW* handle = Request(request);
        auto* callback = static_cast<ScoresCallback*>(mrt::DelegateNew(
            mrt::GetClass<ScoresCallback>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<Scores>(), "Receive", 1, 2)));
        Marker* runner = Script<Marker>("Runner");
        runner->StartCoroutine(GameUtils::DownloadJson<Scores>(handle, callback));
        // The coroutine gets one frame while the request is still unfinished, to show that it does
        // not deliver early.
        Frame();
        EXPECT_TRUE(Scores::received.empty()) << "waits for the request";
        if (error != nullptr)
            request->SetError(error);
        // The error, if there is one, and the body are both in place before the next frame, so the
        // coroutine meets them together.
        request->FeedWebStream(body.data(), body.size(), true);
        // Delivery may take a few frames, so up to three are run, stopping at the first result.
        for (int i = 0; i < 3 && Scores::received.empty(); ++i)
            Frame();
        // Only after the delivery, as the coroutine reads the outcome from this handle.
        handle->Dispose();
        EXPECT_EQ(Scores::received.size(), 1u);
        return Scores::received.empty() ? nullptr : Scores::received.back();
    }
};

TEST_F(GameUtilsTest, SpawnAttachedPlacesAsAChildOfTheParent)
{
    Marker* prefab = Script<Marker>("Prefab");
    // The prefab's local pose is an offset from the parent. The parent's 90 degree turn takes (1,
    // 0, 0) to (0, 1, 0), and adding its position (1, 2, 0) gives (1, 3, 0). The angles add up to
    // 30 + 90 = 120.
    prefab->get_transform()->set_localPosition(Vector3(1.0f, 0.0f, 0.0f));
    prefab->get_transform()->set_localRotation(Quaternion::AngleAxis(30.0f, Vector3(0.0f, 0.0f, 1.0f)));
    QE::Transform* parent = Script<Marker>("Parent")->get_transform();
    parent->set_position(Vector3(1.0f, 2.0f, 0.0f));
    parent->set_rotation(Quaternion::AngleAxis(90.0f, Vector3(0.0f, 0.0f, 1.0f)));
    ObjectPool* pool = Script<ObjectPool>("Pool");

    struct Row
    {
        bool reparent, usePool;
    };
    for (const Row& row : {Row{false, false}, Row{true, false}, Row{false, true}})
    {
        SCOPED_TRACE(testing::Message() << row.reparent << row.usePool);
        Marker* made = Keep(GameUtils::SpawnAttached(prefab, parent, row.reparent, row.usePool));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made, prefab);
        const Vector3 at = made->get_transform()->get_position();
        EXPECT_NEAR(at.x, 1.0f, 1e-5f);
        EXPECT_NEAR(at.y, 3.0f, 1e-5f);
        EXPECT_NEAR(made->get_transform()->get_eulerAngles().z, 120.0f, 1e-3f);
        // The world pose is the same in every row. Only with reparent does the instance also
        // become a child.
        EXPECT_EQ(made->get_transform()->get_parent() == parent, row.reparent);
    }
    // Just one of the three rows used the pool, so the other two instances are unknown to it.
    EXPECT_EQ(pool->CountSpawned(prefab->get_gameObject()), 1);
    EXPECT_EQ(GameUtils::SpawnAttached<Marker>(nullptr, parent, true, true), nullptr);

    Marker* child = Keep(GameUtils::SpawnChild(prefab, parent));
    EXPECT_EQ(child->get_transform()->get_parent(), parent);
    Marker* pooled = Keep(GameUtils::SpawnPooledAt(prefab, Vector3(5.0f, 0.0f, 0.0f), Quaternion::get_identity()));
    EXPECT_EQ(pooled->get_transform()->get_position().x, 5.0f);
    // SpawnChild did not go through the pool and SpawnPooledAt did, so the count goes from 1 to 2.
    EXPECT_EQ(pool->CountSpawned(prefab->get_gameObject()), 2);
    GameUtils::DespawnComponent(pooled);
    EXPECT_FALSE(pooled->get_gameObject()->get_activeInHierarchy());
}

TEST_F(GameUtilsTest, ShufflingTwoElementsSwapsThemAboutHalfTheTime)
{
    // A fixed seed makes the count of swaps the same on each run of the test.
    GetGlobalRandom()->Seed(20261218);
    mrt::corlib::List<mrt::Object*>* list = NewList<mrt::Object>();
    mrt::Object* first = mrt::ObjectNew(mrt::GetClass<mrt::Object>());
    mrt::Object* second = mrt::ObjectNew(mrt::GetClass<mrt::Object>());
    ListAdd(list, first);
    ListAdd(list, second);
    // A fair shuffle swaps about 2000 times in 4000, with a standard deviation of sqrt(1000),
    // about 31.6. The check therefore accepts counts within about 126 of 2000.
    constexpr int kRuns = 4000;
    int swapped = 0;
    for (int i = 0; i < kRuns; ++i)
    {
        GameUtils::ListShuffle(list);
        swapped += ListAt(list, 0) == second ? 1 : 0;
        // The starting order is restored, so every run asks the same question: did this one
        // shuffle swap the pair?
        ListClear(list);
        ListAdd(list, first);
        ListAdd(list, second);
    }
    // Four standard deviations of a fair coin over the runs.
    EXPECT_NEAR(swapped, kRuns / 2, 4.0 * std::sqrt(kRuns * 0.25));

    // With one element left there is nothing to swap, and the shuffle must leave it in place.
    ListRemoveAt(list, 1);
    GameUtils::ListShuffle(list);
    EXPECT_EQ(ListAt(list, 0), first);
}

TEST_F(GameUtilsTest, PropertyAccessorsBindToTheTargetsPublicProperty)
{
    auto* dial = static_cast<Dial*>(mrt::ObjectNew(mrt::GetClass<Dial>()));
    // The name given is that of the property. The accessor behind it is the method set_Level, and
    // the delegate is bound to this dial.
    FloatSetter* setter = GameUtils::PropertySetter<FloatSetter>(dial, mrt::StringNew("Level"));
    ASSERT_NE(setter, nullptr);
    setter->Invoke(0.75f);
    EXPECT_EQ(dial->level, 0.75f);
    FloatGetter* getter = GameUtils::PropertyGetter<FloatGetter>(dial, mrt::StringNew("Level"));
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(getter->Invoke(), 0.75f);
    EXPECT_TRUE(Messages().empty());

    EXPECT_EQ(GameUtils::PropertySetter<FloatSetter>(dial, mrt::StringNew("Volume")), nullptr);
    // A private accessor is treated like a missing one: a null delegate and the same message.
    EXPECT_EQ(GameUtils::PropertySetter<FloatSetter>(dial, mrt::StringNew("Hidden")), nullptr) << "not public";
    EXPECT_EQ(Messages(), (std::vector<std::string>{"No public property named Volume", "No public property named Hidden"}));
}

TEST_F(GameUtilsTest, ADownloadedObjectIsReadIntoTheResult)
{
    Scores* scores = Download("{\"best\": 42}");
    ASSERT_NE(scores, nullptr);
    EXPECT_TRUE(scores->read);
    EXPECT_EQ(scores->best, 42);
    EXPECT_EQ(Messages(), std::vector<std::string>{"JSON download read: UtilTests.Scores"});
}

TEST_F(GameUtilsTest, AFailedRequestGivesADefaultResultTwoErrorsAndTheCallback)
{
    Scores* scores = Download("Not Found", "404 Not Found");
    ASSERT_NE(scores, nullptr);
    EXPECT_FALSE(scores->read);
    // The result object is made even though the request failed, but ReadJson never runs on it, so
    // its fields keep their zeros. The callback still gets an object and not null.
    EXPECT_EQ(scores->best, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"JSON download failed: 404 Not Found",
                                                    "JSON download response: Not Found"}));
}

TEST_F(GameUtilsTest, AJsonListGivesADefaultResultAnErrorAndTheCallback)
{
    // Well-formed JSON, but a list at the top level, so it passes the request's error check and
    // fails only at reading.
    Scores* scores = Download("[1, 2]");
    ASSERT_NE(scores, nullptr);
    EXPECT_FALSE(scores->read);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"JSON text refused: the text is not a JSON object",
                                                    "JSON download is not an object: [1, 2]"}));
}

TEST_F(GameUtilsTest, ADownloadWithoutACallbackIsRefusedAtTheCall)
{
    HandFedWWW* request = HandFedWWW::New("http://localhost/scores.json");
    QE::WWW* handle = Request(request);
    // The refusal is a null return with the message already logged. No coroutine is started and no
    // frame is needed to see it.
    EXPECT_EQ(GameUtils::DownloadJson<Scores>(handle, nullptr), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{GameLiterals::kJsonNoCallback});
    handle->Dispose();
}
} // namespace
