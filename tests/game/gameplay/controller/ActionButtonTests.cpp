// The buttons that act on touch-down, on the controller's scene: the play
// button tapped at the title, the exit button in a run and in the menu, the
// link button with its fallback, the cloud status button's statuses and its
// synchronise request, the promotion icon's throb and sound; and the
// application version the native helper publishes.
#include "ControllerTestSupport.h"
#include "audio/AudioSource.h"
#include "game/frontend/menus/ActionButtons.h"
#include "game/frontend/menus/PromoLink.h"
#include "game/ManagedText.h"
#include "game/services/AppVersion.h"
#include "platform/ios/Application.h"
#include "platform/ios/Injection.h"
#include "platform/ios/SystemInfo.h"
#include "platform/ios/UserDefaults.h"
#include "platform/plugins/CloudKeyValueStore.h"
#include "tests/game/TouchSupport.h"
#include <string>
#include <vector>

using namespace controllertest;

namespace
{
using S = GameController::GameState;
using gametest::TouchRoad;
// Used twice: Title puts bit 5 (1 << 5 = 32) in the controller's interface mask, and ButtonAt puts
// its objects on layer 5. The two have to agree for a tap to reach a button.
constexpr int kInterfaceLayer = 5;

// Adds taps and readings of opened links and played sounds to the controller's scene. The play
// button gets a touch through the input path; the other buttons have a handler called directly, so
// their position and layer play no part.
class ActionButtonTest : public ControllerTest
{
protected:
    // The reachability flags and the cloud store are reached through static calls and outlast the
    // fixture. Without these two resets a later test would start with this test's network state
    // and request count.
    void TearDown() override
    {
        ios::Inject::SetReachabilityFlags(std::nullopt);
        plugins::CloudKeyValueStore::Get().Reset();
        ControllerTest::TearDown();
    }
    // The mask is set in the configure step, while the controller is still inactive, so it is in
    // place when the controller wakes.
    void Title()
    {
        AddController([](GameController* c) { c->interfaceMask = QE::LayerMask{1 << kInterfaceLayer}; });
        ASSERT_TRUE(RunUntil(S::kStateTitle, 2.0));
    }
    // Position and layer are set before the caller's configure step, which can therefore replace
    // them. Both happen before the button wakes.
    template<class T>
    T* ButtonAt(const char* name, QE::Vector3 at, const std::function<void(T*)>& configure = {})
    {
        return Add<T>(name, [&](T* b) {
            b->get_transform()->set_position(at);
            b->get_gameObject()->set_layer(kInterfaceLayer);
            if (configure)
                configure(b);
        });
    }
    // A tap on the interface at the world point, over two frames.
    void Tap(QE::Vector3 world)
    {
        // Viewport coordinates are fractions of the view, so a point in its middle gives 0.5 and
        // lands at half of kScreenPixels on both axes.
        const QE::Vector3 v = m_Interface->WorldToViewportPoint(world);
        TouchRoad::Up(TouchRoad::Down(v.x * TouchRoad::kScreenPixels, v.y * TouchRoad::kScreenPixels));
        AudioFrame();
        AudioFrame();
    }
    static const std::vector<std::string>& Opened() { return ios::Application::Shared()->OpenedURLs(); }
    int OneShots()
    {
        // The script-side source holds its engine object as a cached pointer. It is taken as an
        // Object first and then cast down to AudioSource, whose count the tests compare with an
        // earlier reading, not with a fixed number.
        QE::AudioSource* source = GameAudioManager::get_Instance()->EffectsSource;
        return static_cast<AudioSource*>(static_cast<Object*>(source->m_CachedPtr))->GetOneShotCount();
    }
};

TEST_F(ActionButtonTest, ATapOnThePlayButtonAtTheTitleStartsARun)
{
    Title();
    PlayButton* play = ButtonAt<PlayButton>("Play", V(100.0f, 100.0f));
    EXPECT_FLOAT_EQ(play->hitHalfWidth, 2.0f);
    EXPECT_EQ(play->order, -1);
    // Checked before and after the tap, so the change to active can be put down to the start of
    // the run.
    EXPECT_FALSE(m_ViewSpawner->get_IsActive());
    // The button is on screen before the finger comes.
    AudioFrame();
    AudioFrame();
    Tap(V(100.0f, 100.0f));
    EXPECT_EQ(m_Controller->State, S::kStateRunStart);
    EXPECT_TRUE(m_ViewSpawner->get_IsActive());
    EXPECT_FALSE(play->pressed) << "no press effect stays";
    EXPECT_TRUE(RunUntil(S::kStatePlaying, 4.0));
}

TEST_F(ActionButtonTest, TheExitButtonLeavesARunWithoutFollowUpAndOnlyClosesTheMenu)
{
    ReachPlaying();
    ExitButton* exit = Add<ExitButton>("Exit");
    // The handler is called directly, with a point that does not matter here, since no hit test
    // comes before it.
    MenuButton::CallOnTouchDown(exit, V(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Controller->State, S::kStateLeave);
    EXPECT_FALSE(m_Controller->IsRestartPending());
    EXPECT_FALSE(m_Controller->openMenuAfterReset);
    // After the leave delay the game goes back to the title, no run follows.
    ASSERT_TRUE(RunUntil(S::kStateTitle, 3.0));
    EXPECT_EQ(Player::get_Current(), nullptr);

    m_Controller->SetMenuOpen(true);
    ASSERT_EQ(m_Controller->State, S::kStateMenu);
    // The list already holds the states of the run and the menu. Cleared here, it has to equal a
    // single title entry, so an extra transition on the way would fail the comparison.
    StateProbe::states.clear();
    MenuButton::CallOnTouchDown(exit, V(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(StateProbe::states, std::vector<int32_t>{S::kStateTitle}) << "the menu closes, nothing else";
}

TEST_F(ActionButtonTest, TheLinkButtonOpensItsFallbackOnlyWhenTheFirstLinkIsNotOpened)
{
    Title();
    LinkButton* link = Add<LinkButton>("Link");
    EXPECT_FALSE(Game::TextIsNullOrEmpty(link->url)) << "default links";
    // The last field lists the addresses a touch adds. Row one opens its first link and leaves the
    // fallback alone; in rows two and three the first link is refused and the fallback opens; in
    // row four both are refused, so nothing is added.
    struct Case
    {
        const char* url;
        const char* fallback;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"https://example.com/app", "https://example.com/web", {"https://example.com/app"}},
        {"file:///etc/passwd", "https://example.com/web", {"https://example.com/web"}},
        {"not a link", "mailto:help@example.com", {"mailto:help@example.com"}},
        {"file:///a", "javascript:alert(1)", {}},
    };
    for (const Case& c : cases)
    {
        link->url = mrt::StringNew(c.url);
        link->fallbackUrl = mrt::StringNew(c.fallback);
        // The list of opened addresses grows across the cases, so just the part after this size is
        // compared.
        const size_t before = Opened().size();
        MenuButton::CallOnTouchDown(link, V(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(std::vector<std::string>(Opened().begin() + before, Opened().end()), c.opened) << c.url;
    }
    // A missing link counts as not opened.
    const size_t before = Opened().size();
    PromoLink::OpenUrlNative(nullptr, mrt::StringNew("https://example.com/web"));
    ASSERT_EQ(Opened().size(), before + 1);
    EXPECT_EQ(Opened().back(), "https://example.com/web");
}

TEST_F(ActionButtonTest, TheCloudButtonShowsItsStatusAndAsksTheStoreToSynchronise)
{
    Title();
    auto* store = Add<CloudDocumentFileStore>("CloudFiles", [&](CloudDocumentFileStore* s) {
        s->set_LocalPath(mrt::StringNew(m_Folder.Path().c_str()));
    });
    // SetUp has already made a local file store. This makes sure the cloud store took its place as
    // the instance before the button is built on it.
    ASSERT_EQ(FileStore::get_Instance(), store);
    QE::GameObject* objects[3];
    const char* names[3] = {"Status1", "Status2", "Status3"};
    for (int i = 0; i < 3; ++i)
        objects[i] = Add<SpawnDescriptor>(names[i])->get_gameObject();
    // Badge and label start inactive, so finding them active after a frame shows that the button
    // switched them on.
    QE::GameObject* badge = Add<SpawnDescriptor>("Badge", nullptr, false)->get_gameObject();
    ShadowText* label = Add<ShadowText>(
        "Label", [](ShadowText* t) { t->get_gameObject()->AddComponent<QE::TextMesh>(); }, false);
    CloudStatusButton* button = Add<CloudStatusButton>("Cloud", [&](CloudStatusButton* b) {
        b->label = label;
        b->statusBadge = badge;
        b->statusObject1 = objects[0];
        b->statusObject2 = objects[1];
        b->statusObject3 = objects[2];
    });
    constexpr uint32_t kNetwork = ios::kReachabilityFlagReachable;
    // An unavailable cloud gives 3 even with a network. With the cloud available, a missing
    // network or a pending download gives 1, and 2 is left for the case where neither holds. That
    // case runs last because the drag check below expects status 2 to come back.
    struct Case
    {
        bool available, pending;
        uint32_t reachability;
        int32_t status;
    };
    for (const Case& c : {Case{false, false, kNetwork, 3}, Case{true, false, 0u, 1}, Case{true, true, kNetwork, 1},
                          Case{true, false, kNetwork, 2}})
    {
        store->cloudAvailable = c.available;
        store->downloadPending = c.pending;
        ios::Inject::SetReachabilityFlags(c.reachability);
        AudioFrame();
        EXPECT_EQ(button->status, c.status) << c.available << c.pending << c.reachability;
        // Statuses count from 1 and the array from 0: status 2 shows objects[1] and hides the
        // other two. The text table is read with the same shift.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(objects[i]->get_activeInHierarchy(), i + 1 == c.status) << "status " << c.status << " object " << i + 1;
        EXPECT_TRUE(badge->get_activeInHierarchy());
        EXPECT_TRUE(label->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(ToUtf8(label->get_gameObject()->GetComponent<QE::TextMesh>()->get_text()),
                  GameLiterals::kCloudStatusTexts[c.status - 1]);
    }

    // A touch asks for synchronisation, then clicks: sound, no press effect.
    button->clickSound = NewSound(NewClip());
    const int shots = OneShots();
    MenuButton::CallOnTouchDown(button, V(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(plugins::CloudKeyValueStore::Get().SynchronizeRequests(), 1);
    EXPECT_EQ(OneShots(), shots + 1);
    EXPECT_FALSE(button->pressed);

    // A drag hides the status until the next frame shows it again.
    MenuButton::CallOnTouchMove(button, V(1.0f, 0.0f, 0.0f));
    // Status 0 stands for nothing shown. The store and network are unchanged, so the next frame
    // works out 2 again.
    EXPECT_EQ(button->status, 0);
    EXPECT_FALSE(badge->get_activeInHierarchy());
    AudioFrame();
    EXPECT_EQ(button->status, 2);
    EXPECT_TRUE(badge->get_activeInHierarchy());
}

TEST_F(ActionButtonTest, ThePromotionIconThrobsAndPlaysOneSoundPerEnabling)
{
    Title();
    MenuPanel* panel = Panel("PromoPanel");
    panel->ShowDuration = 0.3f;
    LinkButton* button = Add<LinkButton>("PromoButton");
    QE::Transform* icon = Add<SpawnDescriptor>("Icon")->get_transform();
    PromoLink* promo = Add<PromoLink>("Promo", [&](PromoLink* p) {
        p->panel = panel;
        p->button = button;
        p->icon = icon;
        p->sounds = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 2);
        p->sounds->Items()[0] = NewSound(NewClip());
        p->sounds->Items()[1] = NewSound(NewClip());
        p->url = mrt::StringNew("https://example.com/promo");
    });
    for (int enabling = 0; enabling < 2; ++enabling)
    {
        const int shots = OneShots();
        // Both start outside the expected range of 0.9 to 1.1, so the first frame replaces them.
        float low = 2.0f, high = 0.0f;
        int most = shots;
        float playedAt = -1.0f;
        for (int frame = 0; frame < 150; ++frame)
        {
            AudioFrame();
            const float s = icon->get_localScale().x;
            low = std::min(low, s);
            high = std::max(high, s);
            // Keeps the highest reading, so a count that falls again before the loop ends cannot
            // hide a second sound.
            most = std::max(most, OneShots());
            if (playedAt < 0.0f && OneShots() > shots)
                playedAt = promo->elapsed;
        }
        EXPECT_GE(low, 0.9f - 1e-5f);
        EXPECT_LE(high, 1.1f + 1e-5f);
        // A scale resting at 1 would pass the two range checks above. These two fail it, as they
        // ask for a swing that comes close to both ends.
        EXPECT_LT(low, 0.92f) << "it throbs";
        EXPECT_GT(high, 1.08f);
        EXPECT_EQ(most, shots + 1) << "one sound, enabling " << enabling;
        // The sound waits for the panel's ShowDuration of 0.3. The upper bound of 0.35 leaves room
        // for the frame step, and a sound that was not played leaves -1 and fails here.
        EXPECT_GE(playedAt, 0.3f - 1e-4f) << "after the panel's show duration";
        EXPECT_LT(playedAt, 0.35f);
        // Disabling and enabling puts the scale back to 1 at once, before another frame, and lets
        // the second pass expect one more sound.
        promo->set_enabled(false);
        promo->set_enabled(true);
        EXPECT_FLOAT_EQ(icon->get_localScale().x, 1.0f);
    }

    // The button's click opens the link after the click.
    const size_t before = Opened().size();
    button->Click();
    ASSERT_EQ(Opened().size(), before + 1);
    EXPECT_EQ(Opened().back(), "https://example.com/promo");
}

TEST_F(ActionButtonTest, TheAppVersionIsPublishedOnceAndCached)
{
    // With no cached text and no stored key, the value found below can only have been put there by
    // Get.
    AppVersion::Statics().Cached = nullptr;
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    defaults->RemoveObject(GameLiterals::kAppVersionKey);
    EXPECT_EQ(ToUtf8(AppVersion::Get()), "1") << "the profile's build version";
    const ios::Value stored = defaults->ObjectForKey(GameLiterals::kAppVersionKey);
    ASSERT_TRUE(stored.IsString());
    EXPECT_EQ(stored.StringValue(), "1");

    // Later reads do not publish again; a refresh does, the cache stays.
    defaults->SetObject(GameLiterals::kAppVersionKey, ios::Value::String("7"));
    EXPECT_EQ(ToUtf8(AppVersion::Get()), "1");
    EXPECT_EQ(defaults->ObjectForKey(GameLiterals::kAppVersionKey).StringValue(), "7");
    AppVersion::Refresh();
    EXPECT_EQ(defaults->ObjectForKey(GameLiterals::kAppVersionKey).StringValue(), "1");
    EXPECT_FALSE(Game::TextIsNullOrEmpty(AppVersion::get_Label()));
    // The fixture's reset of game statics does not cover this cache, so the test empties it
    // itself.
    AppVersion::Statics().Cached = nullptr;
}
} // namespace
