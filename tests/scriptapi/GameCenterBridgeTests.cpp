// The game-service bridge over the framework stand-in, driven through the
// managed GameCenterPlatform: answers at once or through the per-frame queue,
// photos, achievements, scores, leaderboards and the views.
#include "CoreApiTestSupport.h"
#include "core/threads/ThreadID.h"
#include "net/GameCenter.h"
#include "platform/ios/Host.h"
#include "platform/ios/RunLoop.h"
#include "platform/ios/Views.h"
#include "platform/plugins/gamekit/GameKit.h"
#include "render/textures/Texture2D.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scriptapi/social/GameCenterPlatform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include <fstream>

namespace gctest
{
using namespace QuarnEngine::SocialPlatforms;
using namespace QuarnEngine::SocialPlatforms::GameCenter;
// Every listener call lands here in the order it happened, and the tests compare the whole vector,
// so a missing, extra or reordered answer fails. The listeners are static and share this one log,
// so a test that goes through several steps clears it between them or lists the full history.
std::vector<std::string> g_Calls;
// Once a call arrives off the main thread this stays false until SetUp resets it, so one check at
// a test's end covers all its calls.
bool g_AllOnMain = true;

// The thread is examined on every call, even in tests that never read the flag.
void Note(const std::string& call)
{
    g_AllOnMain = g_AllOnMain && CurrentThreadIsMainThread();
    g_Calls.push_back(call);
}

// Target of all the callbacks in these tests. A bool answer is written as a name and a digit, so
// OnAuth(true) gives "auth 1"; an array answer is written as a name followed by what the array
// holds.
struct Listener : mrt::Object
{
    static void OnAuth(bool ok) { Note(std::string("auth ") + (ok ? "1" : "0")); }
    static void OnFriends(bool ok) { Note(std::string("friends ") + (ok ? "1" : "0")); }
    static void OnProgress(bool ok) { Note(std::string("progress ") + (ok ? "1" : "0")); }
    static void OnScore(bool ok) { Note(std::string("score ") + (ok ? "1" : "0")); }
    static void OnReset(bool ok) { Note(std::string("reset ") + (ok ? "1" : "0")); }
    static void OnBoard(bool ok) { Note(std::string("board ") + (ok ? "1" : "0")); }
    // An empty array gives the bare word "scores", while a null one would crash here. The tests
    // that expect "scores" therefore also show that a real, empty array was handed over.
    static void OnScores(mrt::ArrayOf<SocialScore*>* scores)
    {
        std::string text = "scores";
        for (int32_t i = 0; i < scores->Length(); ++i)
            text += " " + std::to_string(scores->Items()[i]->get_value());
        Note(text);
    }
    // User names follow in array order, which lets a test check the order of the users as well as
    // their number.
    static void OnUsers(mrt::ArrayOf<SocialUserProfile*>* users)
    {
        std::string text = "users";
        for (int32_t i = 0; i < users->Length(); ++i)
            text += " " + sat::Text(users->Items()[i]->get_userName());
        Note(text);
    }
    // Writes the identifiers and not the progress; the percentages are read from the service's
    // store instead.
    static void OnAchievements(mrt::ArrayOf<SocialAchievement*>* list)
    {
        std::string text = "achievements";
        for (int32_t i = 0; i < list->Length(); ++i)
            text += " " + sat::Text(list->Items()[i]->get_id());
        Note(text);
    }
    // Only the count goes into the log. The test looks at the single descriptions through the
    // platform's cache.
    static void OnDescriptions(mrt::ArrayOf<SocialAchievementDescription*>* list)
    {
        Note("descriptions " + std::to_string(list->Length()));
    }
};

// Registers the listener with the managed runtime. Bind finds the methods by these strings, so a
// new callback needs an entry here as well as a function above.
MRT_CLASS(Listener, mrt::Object, "Tests.dll", "ScriptApiTests", "GameCenterListener")
{
    c.Method<&Listener::OnAuth>("OnAuth");
    c.Method<&Listener::OnFriends>("OnFriends");
    c.Method<&Listener::OnProgress>("OnProgress");
    c.Method<&Listener::OnScore>("OnScore");
    c.Method<&Listener::OnReset>("OnReset");
    c.Method<&Listener::OnBoard>("OnBoard");
    c.Method<&Listener::OnScores>("OnScores");
    c.Method<&Listener::OnUsers>("OnUsers");
    c.Method<&Listener::OnAchievements>("OnAchievements");
    c.Method<&Listener::OnDescriptions>("OnDescriptions");
}

// Makes a managed delegate of type D on a listener method looked up by name. The target is null
// because the methods are static. D must fit the method's parameter, for example BoolCallback with
// OnAuth and ScoresCallback with OnScores.
template<class D>
D* Bind(const char* name)
{
    const mrt::MethodInfo* m = mrt::ClassFindMethod(mrt::GetClass<Listener>(), name, -1, 0);
    return static_cast<D*>(mrt::DelegateNew(mrt::GetClass<D>(), nullptr, m));
}

// A 4 x 2 PNG.
const uint8_t kPhoto[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                          0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x7f,
                          0xa8, 0x7d, 0x63, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                          0xcf, 0xc0, 0xf0, 0x1f, 0x19, 0x33, 0xa0, 0x0b, 0x00, 0x00, 0x0f, 0x21, 0x0f, 0xf1, 0x04,
                          0x37, 0xc6, 0x9f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

::Texture2D* EngineTexture(mrt::Object* managed)
{
    // Null passes through, so that a test can report a missing image with an assertion on the
    // result instead of crashing in the cast.
    return managed != nullptr ? reinterpret_cast<::Texture2D*>(ScriptingObjectGetCachedPtr(managed)) : nullptr;
}

// Gives each test fresh bridge state, fresh managed statics and its own folder. A test normally
// calls Start, fills the service, calls SignIn, makes a request, then Settle to let the service
// answer and DeliverAll to play the frames that pass the answers to scripts.
class GameCenterBridgeTest : public sat::CoreApiTest
{
protected:
    // The bridge and the platform keep their state in statics, which outlive a test. They are
    // reset here and again in TearDown, so neither an earlier test nor a later one sees leftovers.
    void SetUp() override
    {
        CoreApiTest::SetUp();
        GameCenterBridgeResetForTests();
        ResetPlatform();
        g_Calls.clear();
        g_AllOnMain = true;
    }
    // The service is closed before the host goes down, and the managed side is torn down last
    // because ResetPlatform still works on it.
    void TearDown() override
    {
        gk::service::Close();
        GameCenterBridgeResetForTests();
        ResetPlatform();
        // Not every test starts a host; the one on friend records outside the list works on the
        // managed statics alone.
        if (ios::Host::Current() != nullptr)
            ios::Host::Shutdown();
        CoreApiTest::TearDown();
    }

    // Overwrites all statics with an empty value, which drops stored callbacks and cached arrays,
    // and then runs the static constructor by hand to fill in the starting values again.
    static void ResetPlatform()
    {
        *GetGameCenterPlatformStatics() = GameCenterPlatformStatics{};
        GameCenterPlatform::StaticConstructor();
    }

    // A host of that OS version with the framework on or off, and the
    // service's store in the data home with a signed-up local player.
    void Start(const char* version, bool framework = true)
    {
        // The profile is text with one setting per line. Start("9.0", false) gives "system.version
        // = 9.0" followed by "gamekit.framework = false".
        const std::string profile = std::string("system.version = ") + version +
                                    "\ngamekit.framework = " + (framework ? "true" : "false") + "\n";
        std::string error;
        // A failed ASSERT returns from the function it stands in, which is why the helpers using
        // it return void.
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder, profile), &error), nullptr) << error;
        // The folder has to exist before the photos are written, since an ofstream creates a file
        // but no directories.
        std::filesystem::create_directories(std::filesystem::path(m_Folder / "home") / "gameservice");
        WritePhoto("me.png");
        WritePhoto("ann.png");
        WritePhoto("bob.png");
        OpenStore();
        // The player's photo is given by file name and lies beside the store, written a few lines
        // earlier.
        gk::service::SetLocalPlayer("G:me", "Me", false, "me.png");
    }
    // Kept apart from Start so that a test can close the service and open the same file again.
    void OpenStore() { gk::service::Open((std::filesystem::path(m_Folder / "home") / "gameservice" / "store.json").string()); }
    void WritePhoto(const char* name)
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // photo is complete on return. Binary mode keeps the 0x0a bytes in the PNG from being
        // changed where newlines are translated.
        std::ofstream(std::filesystem::path(m_Folder / "home") / "gameservice" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(kPhoto), sizeof kPhoto);
    }

    // Lets the service answer and the main thread run what it posted.
    void Settle()
    {
        // One round is not enough, because an answer handled on the main thread may send the next
        // request: loading friends asks for the list, then the players, then their photos. Eight
        // rounds cover the chains used here and still end if something keeps posting work.
        for (int i = 0; i < 8; ++i)
        {
            // Must also succeed while an answer is held back or never given, since several tests
            // call Settle in exactly that state.
            ASSERT_TRUE(gk::service::WaitIdle());
            ios::Host::Current()->MainRunLoop().RunUntilIdle();
        }
    }
    // One frame's end for each queued answer.
    void DeliverAll()
    {
        // A delivery hands out one answer, so the loop runs until the count is zero. Tests about
        // the timing of single frames call DeliverQueuedCallbacks themselves.
        while (::GameCenter::QueuedCallbackCount() > 0)
            ::GameCenter::DeliverQueuedCallbacks();
    }

    // Goes through the whole sign-in and clears the log, so later checks do not start with "auth
    // 1". Answers set with SetNextAnswer are used up in the order of the requests; set them after
    // this call, or the sign-in and its photo will take them.
    void SignIn()
    {
        GameCenterPlatform* platform = ActiveSocialPlatform::get_Instance();
        platform->Authenticate(platform->get_localUser(), Bind<BoolCallback>("OnAuth"));
        Settle();
        DeliverAll();
        ASSERT_TRUE(::GameCenter::IsAuthenticated());
        g_Calls.clear();
    }

    GameCenterPlatform* Platform() { return ActiveSocialPlatform::get_Instance(); }

    // A member of the fixture is destroyed after TearDown, so the store and the photos are still
    // there while the service closes.
    TempFolder m_Folder;
};

// With the framework off, each callback runs inside the call that was given it. That is why this
// test never calls Settle or DeliverAll: an answer that went through the queue would be missing
// from the log.
TEST_F(GameCenterBridgeTest, WithoutTheFrameworkTheServiceAnswersAtOnceAndEmpty)
{
    Start("9.0", false);
    Platform()->Authenticate(Platform()->get_localUser(), Bind<BoolCallback>("OnAuth"));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"auth 0"})) << "at once";
    EXPECT_EQ(::GameCenter::QueuedCallbackCount(), 0u);
    EXPECT_EQ(::GameCenter::GetUserName(), "");
    EXPECT_EQ(::GameCenter::GetUserID(), "");
    EXPECT_FALSE(::GameCenter::IsUnderage());

    ::Texture2D* image = EngineTexture(GameCenterPlatform::Internal_UserImage());
    ASSERT_NE(image, nullptr);
    // The default image is 76 by 76 and the test photo 4 by 2. The tests below use the width to
    // tell which of the two they got.
    EXPECT_EQ(image->GetDataWidth(), 76);
    EXPECT_EQ(image->GetDataHeight(), 76);
    EXPECT_EQ(GameCenterPlatform::Internal_UserImage(), GameCenterPlatform::Internal_UserImage())
        << "the default image is kept, not made again";

    g_Calls.clear();
    Platform()->LoadFriends(Platform()->get_localUser(), Bind<BoolCallback>("OnFriends"));
    // The friends request is also answered with false, again before LoadFriends returns.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"friends 0"}));

    // Everything that needs a signed-in user answers at once.
    g_Calls.clear();
    Platform()->ReportScore(5, sat::Str("board"), Bind<BoolCallback>("OnScore"));
    Platform()->LoadScores(sat::Str("board"), Bind<ScoresCallback>("OnScores"));
    // The score report answers false and the load hands over an empty array, in the order of the
    // calls.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"score 0", "scores"}));
}

// Follows one sign-in through its stages: request, photo, queue, frame end. Holding the photo back
// makes visible that the answer is queued only after the photo has arrived.
TEST_F(GameCenterBridgeTest, SigningInAnswersThroughTheQueueAfterThePhoto)
{
    Start("9.0");
    SocialLocalUser* before = Platform()->get_localUser();
    // The local user exists before sign-in and can be passed to Authenticate, but it carries the
    // default identifier.
    EXPECT_EQ(sat::Text(before->get_id()), kDefaultUserID) << "placeholder, not populated";
    EXPECT_FALSE(before->get_authenticated());

    // Answers are matched to requests by order alone: the first goes to the sign-in, the second to
    // the photo request that the sign-in causes.
    gk::service::SetNextAnswer(gk::service::Answer::kAnswer);   // sign-in
    gk::service::SetNextAnswer(gk::service::Answer::kHoldBack); // photo
    Platform()->Authenticate(before, Bind<BoolCallback>("OnAuth"));
    Settle();
    EXPECT_EQ(::GameCenter::QueuedCallbackCount(), 0u) << "waits for the photo";
    gk::service::Release();
    Settle();
    // The photo's arrival puts exactly one answer in the queue, and Settle alone does not deliver
    // it.
    ASSERT_EQ(::GameCenter::QueuedCallbackCount(), 1u);
    EXPECT_TRUE(g_Calls.empty()) << "nothing reaches scripts before the frame's end";
    ::GameCenter::DeliverQueuedCallbacks();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"auth 1"}));
    EXPECT_TRUE(g_AllOnMain);

    // Fetched again after delivery, since this is where the populated user is expected.
    SocialLocalUser* user = Platform()->get_localUser();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(sat::Text(user->get_id()), "G:me");
    EXPECT_EQ(sat::Text(user->get_userName()), "Me");
    ::Texture2D* photo = EngineTexture(user->get_image());
    ASSERT_NE(photo, nullptr);
    // A width of 4 shows that the photo of the player was decoded and used, not the 76 wide
    // default.
    EXPECT_EQ(photo->GetDataWidth(), 4);
    EXPECT_EQ(GameCenterPlatform::Internal_UserImage(), GameCenterPlatform::Internal_UserImage());

    // Signed in already: at once.
    g_Calls.clear();
    Platform()->Authenticate(user, Bind<BoolCallback>("OnAuth"));
    // Checked without Settle or DeliverAll, so a repeated sign-in that went through the service
    // would fail here.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"auth 1"}));
}

// Two sign-ins on system version 4.3: the first is refused, the second succeeds. A failure takes
// the same route through the queue as a success.
TEST_F(GameCenterBridgeTest, AFailedSignInQueuesZeroAndAnOldSystemGetsTheDefaultPhoto)
{
    Start("4.3");
    // Used up by the first sign-in, so the second one below gets the service's normal answer
    // without further setup.
    gk::service::SetNextAnswer(gk::service::Answer::kFail);
    Platform()->Authenticate(Platform()->get_localUser(), Bind<BoolCallback>("OnAuth"));
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"auth 0"}));

    g_Calls.clear();
    Platform()->Authenticate(Platform()->get_localUser(), Bind<BoolCallback>("OnAuth"));
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"auth 1"}));
    ::Texture2D* image = EngineTexture(Platform()->get_localUser()->get_image());
    ASSERT_NE(image, nullptr);
    // The player's photo file exists in this test too, so the default width of 76 comes from the
    // system version and not from a missing file.
    EXPECT_EQ(image->GetDataWidth(), 76);
}

// Fills the queue by hand, without the service, to test delivery alone: one answer for each frame,
// in the order they were queued, whatever kind they are.
TEST_F(GameCenterBridgeTest, QueuedAnswersReachScriptsOnePerFrameOldestFirst)
{
    Start("9.0");
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    // A queued entry holds only a method name and a number. The delegate is found in these statics
    // at delivery, so the four fields must be set first, each with a different listener to show
    // which one was called.
    s->progressCallback = Bind<BoolCallback>("OnProgress");
    s->scoreCallback = Bind<BoolCallback>("OnScore");
    s->resetAchievementsCallback = Bind<BoolCallback>("OnReset");
    s->usersCallback = Bind<ProfilesCallback>("OnUsers");
    ::GameCenter::QueueCallback("ProgressCallbackWrapper", 1);
    ::GameCenter::QueueCallback("ScoreCallbackWrapper", 0);
    ::GameCenter::QueueCallback("TriggerUsersCallbackWrapper", kCallbackNoArgument);
    ::GameCenter::QueueCallback("TriggerResetAchievementCallback", 1);
    // The "users" entry lists no names because no users were loaded before the trigger.
    const std::vector<std::string> expected = {"progress 1", "score 0", "users", "reset 1"};
    for (size_t frame = 0; frame < expected.size(); ++frame)
    {
        ::GameCenter::DeliverQueuedCallbacks();
        // Compares with a growing front part of the list: after the first frame {"progress 1"},
        // after the second {"progress 1", "score 0"}. Two answers in one frame or a frame without
        // one would both fail.
        EXPECT_EQ(g_Calls, std::vector<std::string>(expected.begin(), expected.begin() + frame + 1));
    }
    ::GameCenter::DeliverQueuedCallbacks();
    EXPECT_EQ(g_Calls.size(), expected.size()) << "an empty queue delivers nothing";
}

// The friend records are filled in before their photos arrive, and the script's callback waits for
// the last photo. Ann's photo is held back while Bob's goes through, so the photos also arrive out
// of order.
TEST_F(GameCenterBridgeTest, FriendsArriveWithPhotosAndTheTriggerComesAfterTheLastOne)
{
    Start("9.0");
    gk::service::AddPlayer("G:ann", "Ann", true, "ann.png");
    gk::service::AddPlayer("G:bob", "Bob", true, "bob.png");
    // Cid is known to the service but is no friend, so the list below has two entries and not
    // three.
    gk::service::AddPlayer("G:cid", "Cid", false, "");
    SignIn();

    // The order of these four follows the requests: list, players, then one photo for each friend
    // in list order. Another request in between would shift them all.
    gk::service::SetNextAnswer(gk::service::Answer::kAnswer);   // friend list
    gk::service::SetNextAnswer(gk::service::Answer::kAnswer);   // players
    gk::service::SetNextAnswer(gk::service::Answer::kHoldBack); // Ann's photo
    gk::service::SetNextAnswer(gk::service::Answer::kAnswer);   // Bob's photo
    Platform()->LoadFriends(Platform()->get_localUser(), Bind<BoolCallback>("OnFriends"));
    Settle();
    // The pointer is kept on purpose. Later checks show that the late photo is put into a record
    // of this same array and that the local user hands out this very array.
    mrt::ArrayOf<SocialUserProfile*>* friends = GetGameCenterPlatformStatics()->friendsCache;
    ASSERT_EQ(friends->Length(), 2);
    EXPECT_EQ(sat::Text(friends->Items()[0]->get_userName()), "Ann");
    EXPECT_TRUE(friends->Items()[0]->get_isFriend());
    EXPECT_EQ(friends->Items()[0]->get_image(), nullptr) << "the photo is still on its way";
    // Bob's image is set at his own index although the photo before it is still missing.
    EXPECT_NE(friends->Items()[1]->get_image(), nullptr);
    EXPECT_EQ(::GameCenter::QueuedCallbackCount(), 0u) << "not before the last photo";

    gk::service::Release();
    Settle();
    // One trigger for the whole list, not one for each photo.
    ASSERT_EQ(::GameCenter::QueuedCallbackCount(), 1u);
    EXPECT_EQ(EngineTexture(friends->Items()[0]->get_image())->GetDataWidth(), 4);
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"friends 1"}));
    EXPECT_EQ(Platform()->get_localUser()->get_friends(), friends);
    EXPECT_TRUE(g_AllOnMain);
}

// On version 4.3 no friend's photo is waited for: Ann has a photo file, yet her record carries the
// default image as soon as the list is there.
TEST_F(GameCenterBridgeTest, OnAnOldSystemFriendsCarryTheDefaultImageAndTriggerAtOnce)
{
    Start("4.3");
    gk::service::AddPlayer("G:ann", "Ann", true, "ann.png");
    SignIn();
    Platform()->LoadFriends(Platform()->get_localUser(), Bind<BoolCallback>("OnFriends"));
    Settle();
    mrt::ArrayOf<SocialUserProfile*>* friends = GetGameCenterPlatformStatics()->friendsCache;
    ASSERT_EQ(friends->Length(), 1);
    ::Texture2D* image = EngineTexture(friends->Items()[0]->get_image());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetDataWidth(), 76);
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"friends 1"}));
}

// An empty friend list counts as a successful load, so the script hears "friends 1". The two slots
// made by ClearFriends must be gone afterwards, or a script would still see the old list's length.
TEST_F(GameCenterBridgeTest, NoFriendsClearsTheListAndTriggers)
{
    Start("9.0");
    SignIn();
    // Friends from an earlier load.
    GameCenterPlatform::ClearFriends(2);
    Platform()->LoadFriends(Platform()->get_localUser(), Bind<BoolCallback>("OnFriends"));
    Settle();
    EXPECT_EQ(GetGameCenterPlatformStatics()->friendsCache->Length(), 0);
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"friends 1"}));
    EXPECT_EQ(Platform()->get_localUser()->get_friends()->Length(), 0);
}

// Users come back in the order of the identifiers asked for. The store has Ann first and the
// request has Cid first, so the expected "users Cid Ann" can only follow the request.
TEST_F(GameCenterBridgeTest, PlayersByIdentifierArriveAsUsers)
{
    Start("9.0");
    gk::service::AddPlayer("G:ann", "Ann", true, "ann.png");
    gk::service::AddPlayer("G:cid", "Cid", false, "");
    SignIn();
    auto* ids = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 2);
    ids->Items()[0] = sat::Str("G:cid");
    ids->Items()[1] = sat::Str("G:ann");
    Platform()->LoadUsers(ids, Bind<ProfilesCallback>("OnUsers"));
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"users Cid Ann"}));
    mrt::ArrayOf<SocialUserProfile*>* users = GetGameCenterPlatformStatics()->usersCache;
    // Cid was added without a photo name and gets the 76 wide default, while Ann's own photo is
    // loaded; one missing photo does not spoil the rest.
    EXPECT_EQ(EngineTexture(users->Items()[0]->get_image())->GetDataWidth(), 76) << "no photo: the default";
    EXPECT_EQ(EngineTexture(users->Items()[1]->get_image())->GetDataWidth(), 4);
}

// Takes one cache through four cases in turn: not loaded yet, already complete, two reports at
// once, and a failed send. The steps build on each other, so their order matters.
TEST_F(GameCenterBridgeTest, ProgressReportsAgainstTheCache)
{
    Start("9.0");
    gk::service::AddAchievement("jump", "Jump", 10, "");
    gk::service::AddAchievement("ski", "Ski", 20, "");
    SignIn();

    // No cache yet: the report waits for the achievements, finds none and
    // makes, sends and answers it once.
    Platform()->ReportProgress(sat::Str("jump"), 100.0, Bind<BoolCallback>("OnProgress"));
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"progress 1"}));
    EXPECT_EQ(gk::service::StoredPercent("G:me", "jump"), 100.0);
    // Counts what was sent to the service, and so catches a report sent both before and after the
    // load.
    EXPECT_EQ(gk::service::ReportedAchievementCount(), 1);

    // At 100 percent: nothing is sent, 0 is queued.
    g_Calls.clear();
    Platform()->ReportProgress(sat::Str("jump"), 100.0, Bind<BoolCallback>("OnProgress"));
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"progress 0"}));
    // The count is still 1: the bridge answered from its cache without asking the service.
    EXPECT_EQ(gk::service::ReportedAchievementCount(), 1);

    // Two reports in a row: both answers reach the second callback.
    g_Calls.clear();
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    Platform()->ReportProgress(sat::Str("ski"), 20.0, Bind<BoolCallback>("OnScore"));
    // The platform keeps a single progress callback, so this call replaces the one stored by the
    // line before. The first report is bound to OnScore, and "score" never appears in the log.
    Platform()->ReportProgress(sat::Str("ski"), 40.0, Bind<BoolCallback>("OnProgress"));
    EXPECT_NE(s->progressCallback, nullptr);
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"progress 1", "progress 1"}));
    // Both reports are sent in the order they were made, so the later 40 is what remains in the
    // store.
    EXPECT_EQ(gk::service::StoredPercent("G:me", "ski"), 40.0);

    // A failed send answers 0.
    g_Calls.clear();
    // Taken by the report itself, because the achievements are already cached. With no cache, the
    // load that comes first would have used it up.
    gk::service::SetNextAnswer(gk::service::Answer::kFail);
    Platform()->ReportProgress(sat::Str("ski"), 60.0, Bind<BoolCallback>("OnProgress"));
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"progress 0"}));
}

// The bridge skips an achievement that its cache has at 100 percent. If a reset left the cache
// alone, the last report here would answer "progress 0" and the store would stay empty.
TEST_F(GameCenterBridgeTest, AResetEmptiesTheCacheSoThatProgressIsReportedAgain)
{
    Start("9.0");
    gk::service::AddAchievement("jump", "Jump", 10, "");
    SignIn();
    // Fills the cache before the first report. Nothing has been reported yet, so the log gets the
    // bare word "achievements".
    Platform()->LoadAchievements(Bind<AchievementsCallback>("OnAchievements"));
    Settle();
    Platform()->ReportProgress(sat::Str("jump"), 100.0, Bind<BoolCallback>("OnProgress"));
    Settle();
    DeliverAll();
    GameCenterPlatform::ResetAllAchievements(Bind<BoolCallback>("OnReset"));
    Settle();
    DeliverAll();
    // The store gives -1 when it has no entry for the player, which tells a reset apart from a
    // progress of 0.
    EXPECT_EQ(gk::service::StoredPercent("G:me", "jump"), -1);
    Platform()->ReportProgress(sat::Str("jump"), 100.0, Bind<BoolCallback>("OnProgress"));
    Settle();
    DeliverAll();
    // The log is not cleared after SignIn, so this is the full history of the test in order.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"achievements", "progress 1", "reset 1", "progress 1"}));
    EXPECT_EQ(gk::service::StoredPercent("G:me", "jump"), 100.0);
}

// Compares the two lists: achievements are those the player has made progress in, descriptions are
// all that the service knows. Jump has an image file and Ski has none.
TEST_F(GameCenterBridgeTest, AchievementsAndDescriptionsLoad)
{
    Start("9.0");
    WritePhoto("jump.png");
    gk::service::AddAchievement("jump", "Jump", 10, "jump.png");
    gk::service::AddAchievement("ski", "Ski", 20, "");
    SignIn();
    // Gives Ski an entry for this player. Jump is left alone, so the load below must return Ski
    // only.
    Platform()->ReportProgress(sat::Str("ski"), 50.0, Bind<BoolCallback>("OnProgress"));
    Settle();
    DeliverAll();
    g_Calls.clear();

    Platform()->LoadAchievements(Bind<AchievementsCallback>("OnAchievements"));
    Settle();
    // There is no DeliverAll before this check: the array is handed to the script from the main
    // loop and does not pass through the queue.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"achievements ski"})) << "direct";

    g_Calls.clear();
    Platform()->LoadAchievementDescriptions(Bind<DescriptionsCallback>("OnDescriptions"));
    Settle();
    DeliverAll();
    // Unlike the achievements, the descriptions reach the script through the queue, after their
    // images have been dealt with.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"descriptions 2"}));
    mrt::ArrayOf<SocialAchievementDescription*>* cache = GetGameCenterPlatformStatics()->achievementDescriptionsCache;
    EXPECT_EQ(sat::Text(cache->Items()[0]->get_title()), "Jump");
    EXPECT_EQ(cache->Items()[0]->get_points(), 10);
    ASSERT_NE(cache->Items()[0]->get_image(), nullptr);
    EXPECT_EQ(EngineTexture(cache->Items()[0]->get_image())->GetDataWidth(), 4);
    EXPECT_EQ(cache->Items()[1]->get_image(), nullptr) << "an image that failed is not set";
}

// Covers a score beyond 32 bits, an unknown leaderboard and the load by leaderboard name.
TEST_F(GameCenterBridgeTest, ScoresReportAndLoad)
{
    Start("9.0");
    gk::service::AddLeaderboard("board", "Best runs");
    SignIn();
    // 2 to the power of 40 is 1099511627776. Cut to 32 bits anywhere on the way it would become 0,
    // so reading the full number back below proves the whole path.
    Platform()->ReportScore(int64_t(1) << 40, sat::Str("board"), Bind<BoolCallback>("OnScore"));
    // No such leaderboard was added, so this report fails. Its answer must still come second,
    // behind the successful one.
    Platform()->ReportScore(7, sat::Str("missing"), Bind<BoolCallback>("OnScore"));
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"score 1", "score 0"}));

    g_Calls.clear();
    Platform()->LoadScores(sat::Str("board"), Bind<ScoresCallback>("OnScores"));
    Settle();
    // Delivered directly like the achievements, with no frame in between.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"scores 1099511627776"}));
    // The service remembers the last load request. A load by name asks for just one entry from
    // rank 1, with time scope 2.
    const gk::service::LoadRequest load = gk::service::LastLoad();
    EXPECT_EQ(load.category, "board");
    EXPECT_EQ(load.rangeStart, 1);
    EXPECT_EQ(load.rangeLength, 1);
    EXPECT_EQ(load.timeScope, 2);
}

// Follows a leaderboard object through a first load, a reload with a user filter, and disposal.
// The board carries the script's settings and results, and the list in the statics tracks the load
// behind it.
TEST_F(GameCenterBridgeTest, LeaderboardObjectsLoadAndDispose)
{
    Start("9.0");
    gk::service::AddLeaderboard("board", "Best runs");
    gk::service::AddPlayer("G:ann", "Ann", true, "");
    SignIn();
    // Must be stored before the load, as it is the one score that the board will show.
    Platform()->ReportScore(300, sat::Str("board"), Bind<BoolCallback>("OnScore"));
    Settle();
    DeliverAll();
    g_Calls.clear();

    SocialLeaderboard* board = Platform()->CreateLeaderboard();
    board->set_id(sat::Str("board"));
    // Asking about a board with no load behind it gives false and is no error.
    EXPECT_FALSE(Platform()->GetLoading(board)) << "never loaded";

    // Keeps the load open long enough to see GetLoading return true; with a normal answer it could
    // be over at once.
    gk::service::SetNextAnswer(gk::service::Answer::kHoldBack);
    Platform()->LoadScores(board, Bind<BoolCallback>("OnBoard"));
    EXPECT_TRUE(Platform()->GetLoading(board));
    gk::service::Release();
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"board 1"}));
    EXPECT_FALSE(Platform()->GetLoading(board));
    ASSERT_EQ(board->get_scores()->Length(), 1);
    // The answer is written into the board object that the script passed in. The player's only
    // score of 300 therefore appears both in the list and as the local user's score, and the range
    // holds one entry.
    EXPECT_EQ(board->get_scores()->Items()[0]->get_value(), 300);
    EXPECT_EQ(board->get_localUserScore()->get_value(), 300);
    EXPECT_EQ(board->get_maxRange(), 1u);
    EXPECT_EQ(sat::Text(board->get_title()), "Best runs");
    EXPECT_EQ(GetGameCenterPlatformStatics()->gcLeaderboards->size, 1);

    // With a user filter: the first ten ranks of everybody.
    auto* ids = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 1);
    ids->Items()[0] = sat::Str("G:ann");
    board->SetUserFilter(ids);
    SocialRange range;
    // The range from 5 with 3 entries and the user scope 1 differ from the request expected below.
    // If the bridge used either of them in spite of the filter, the checks on 1, 10 and 0 would
    // fail.
    range.Constructor(5, 3);
    board->set_range(range);
    board->set_userScope(1);
    Platform()->LoadScores(board, Bind<BoolCallback>("OnBoard"));
    Settle();
    // This second load goes out by player identifiers, which is a different kind of request from
    // the first.
    const gk::service::LoadRequest load = gk::service::LastLoad();
    EXPECT_TRUE(load.byPlayers);
    EXPECT_EQ(load.rangeStart, 1);
    EXPECT_EQ(load.rangeLength, 10);
    EXPECT_EQ(load.playerScope, 0);
    EXPECT_EQ(GetGameCenterPlatformStatics()->gcLeaderboards->size, 1) << "a reload replaces the earlier load";
    DeliverAll();

    // Dispose: twice, and on a load that never started.
    GcLeaderboard* load1 = GetGameCenterPlatformStatics()->gcLeaderboards->items->Items()[0];
    load1->Dispose();
    // Zero marks a load without a native leaderboard behind it. The second Dispose finds that zero
    // and has nothing left to release.
    EXPECT_EQ(load1->m_InternalLeaderboard, 0);
    load1->Dispose();
    // Made for the board without starting a load, so Dispose and Loading have to cope with the
    // zero from the beginning.
    GcLeaderboard* idle = GcLeaderboard::New(board);
    idle->Dispose();
    EXPECT_EQ(idle->m_InternalLeaderboard, 0);
    EXPECT_FALSE(idle->Loading());
}

// Shows each of the three views and closes it again. No player is signed in here, so the views do
// not depend on that.
TEST_F(GameCenterBridgeTest, TheViewsArePresentedOnTheRootControllerAndDismissed)
{
    Start("9.0");
    ios::Window window(nullptr);
    ios::ViewController root;
    window.SetRootViewController(&root);
    // The views need a root controller to be presented on, so a window with one is set up and
    // shown first. The earlier view must be dismissed before the next is shown, hence the null
    // check after each.
    window.MakeKeyAndVisible();

    GameCenterPlatform::ShowSpecificLeaderboardUI(sat::Str("board"), 1);
    // The cast gives null both when nothing is presented and when it is another kind of
    // controller, so the assertion below covers both.
    auto* shown = dynamic_cast<gk::LeaderboardViewController*>(root.PresentedViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->category, "board");
    EXPECT_EQ(shown->timeScope, 1);
    shown->Finish();
    // Finish stands for the user closing the view. The run loop gets a turn before the check, so
    // that a posted dismissal has been carried out.
    ios::Host::Current()->MainRunLoop().RunUntilIdle();
    EXPECT_EQ(root.PresentedViewController(), nullptr);

    Platform()->ShowAchievementsUI();
    auto* achievements = dynamic_cast<gk::AchievementViewController*>(root.PresentedViewController());
    ASSERT_NE(achievements, nullptr);
    achievements->Finish();
    ios::Host::Current()->MainRunLoop().RunUntilIdle();
    EXPECT_EQ(root.PresentedViewController(), nullptr);

    Platform()->ShowLeaderboardUI();
    auto* plain = dynamic_cast<gk::LeaderboardViewController*>(root.PresentedViewController());
    ASSERT_NE(plain, nullptr);
    // Shown without naming a leaderboard, unlike the first view, so no category is set.
    EXPECT_EQ(plain->category, "");
    plain->Finish();
    ios::Host::Current()->MainRunLoop().RunUntilIdle();
    EXPECT_EQ(root.PresentedViewController(), nullptr);
}

// Writes a score and a progress, closes the service and opens the same file again. What is read
// afterwards comes from the file and not from memory.
TEST_F(GameCenterBridgeTest, ScoresAndProgressOutliveARestartOfTheService)
{
    Start("9.0");
    gk::service::AddLeaderboard("board", "Best runs");
    gk::service::AddAchievement("jump", "Jump", 10, "");
    SignIn();
    Platform()->ReportScore(1234, sat::Str("board"), Bind<BoolCallback>("OnScore"));
    Platform()->ReportProgress(sat::Str("jump"), 30.0, Bind<BoolCallback>("OnProgress"));
    Settle();
    DeliverAll();
    gk::service::Close();
    OpenStore();
    EXPECT_EQ(gk::service::StoredScore("board", "G:me"), 1234);
    EXPECT_EQ(gk::service::StoredPercent("G:me", "jump"), 30.0);
}

// The service neither succeeds nor fails, and the bridge does not make up an answer: no callback
// is queued and the script hears nothing. Settle still has to return.
TEST_F(GameCenterBridgeTest, AnAnswerNeverGivenLeavesTheQueueEmpty)
{
    Start("9.0");
    SignIn();
    gk::service::SetNextAnswer(gk::service::Answer::kNever);
    Platform()->ReportScore(5, sat::Str("board"), Bind<BoolCallback>("OnScore"));
    Settle();
    EXPECT_EQ(::GameCenter::QueuedCallbackCount(), 0u);
    EXPECT_TRUE(g_Calls.empty());
}
} // namespace gctest

namespace gctest
{
// Two loads of one board overlap: the first is held back while the second is answered. When the
// first is let go, its late answer must be dropped, or "board 1" would appear twice and old scores
// could replace newer ones.
TEST_F(GameCenterBridgeTest, AnEarlierLoadOfAReloadedBoardDeliversNothing)
{
    Start("9.0");
    gk::service::AddLeaderboard("board", "Best runs");
    SignIn();
    SocialLeaderboard* board = Platform()->CreateLeaderboard();
    board->set_id(sat::Str("board"));
    gk::service::SetNextAnswer(gk::service::Answer::kHoldBack);
    Platform()->LoadScores(board, Bind<BoolCallback>("OnBoard"));
    Platform()->LoadScores(board, Bind<BoolCallback>("OnBoard"));
    // The second load is answered here, before the first is released.
    Settle();
    gk::service::Release();
    Settle();
    DeliverAll();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"board 1"}));
    // The second load took the place of the first in the list, so the same board does not take up
    // two entries.
    EXPECT_EQ(GetGameCenterPlatformStatics()->gcLeaderboards->size, 1);
}

// Needs neither host nor service, since it only works on the managed friends array. An index past
// the end must be reported and then ignored.
TEST_F(GameCenterBridgeTest, FriendRecordsOutsideTheListLogAndChangeNothing)
{
    GameCenterPlatform::ClearFriends(3);
    mrt::ArrayOf<SocialUserProfile*>* friends = GetGameCenterPlatformStatics()->friendsCache;
    GcUserProfileData data{sat::Str("Ann"), sat::Str("G:ann"), 1, nullptr};
    LogCapture log;
    // Index 5 in an array of length 3. The array must not grow, be replaced or receive the record
    // in another slot.
    GameCenterPlatform::SetFriends(data, 5);
    EXPECT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(GetGameCenterPlatformStatics()->friendsCache, friends);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(friends->Items()[i], nullptr);
    GameCenterPlatform::ClearFriends(3);
    EXPECT_EQ(GetGameCenterPlatformStatics()->friendsCache, friends) << "the same length keeps the array";
}
} // namespace gctest
