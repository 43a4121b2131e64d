// The scripted popups on the HUD harness with the game controller at the
// title, a bare popup controller and the title's menu drawer: the delay by
// game state, the continue button's pulse, the dialog popups' credits and
// saves and the drawer they open when nothing follows, the store link's two
// buttons, and the spawn preview's hold on the ambient spawns.
#include "HudTestSupport.h"
#include "game/ObjectChecks.h"
#include "tests/support/LogCapture.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/Popups.h"
#include "game/gameplay/player/ItemEffects.h"
#include "game/services/StorePageBinding.h"
#include "platform/ios/Application.h"
#include "platform/plugins/StoreProductPage.h"
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace menutest
{
namespace
{
// What the store link test reports as the system version through PopupOsVersion; TearDown clears
// it together with the source that reads it.
mrt::ArrayOf<int32_t>* g_PopupOsVersion = nullptr;
mrt::ArrayOf<int32_t>* PopupOsVersion() { return g_PopupOsVersion; }

class PopupTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Set before any popup is made, since a popup takes its delay from the state it is made
        // in: 1 s at the title, 3 s before it.
        m_Controller->State = GameController::kStateTitle;
        m_Popups = Inert<PopupManager>("Popups");
        // Popups find their manager through this static, so it is set by hand here and cleared
        // again in TearDown.
        PopupManager::Statics().Instance = m_Popups;
        m_Drawer = Inert<MenuDrawer>("Drawer");
        // The way from the controller to the drawer, which a dialog popup opens at its end when no
        // other popup is due.
        m_Controller->titleScreen = m_Drawer;
        plugins::StoreProductPage::Get().Reset();
        // Begun after the set-up, so SaveAttempts counts only what is reported from here on.
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        StorePageBinding::SetVersionSource(nullptr);
        g_PopupOsVersion = nullptr;
        plugins::StoreProductPage::Get().Reset();
        PopupManager::Statics().Instance = nullptr;
        // Buttons still up when the harness takes the scene down report the
        // controller gone; the capture keeps that off the console.
        HudTest::TearDown();
        m_Log.reset();
    }

    // A part with a renderer whose material has a main and a tint colour.
    QE::GameObject* Part(const char* name) { return NewTintedLabel(name)->get_gameObject(); }
    // Takes pointers to members, so a caller lists the fields once and each of them gets a part of
    // its own.
    template<class P>
    void Parts(P* popup, std::initializer_list<QE::GameObject* P::*> members)
    {
        for (QE::GameObject* P::*member : members)
            popup->*member = Part("Part");
    }
    mrt::ArrayOf<QE::GameObject*>* PartList(int count)
    {
        auto* list = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), count);
        for (int i = 0; i < count; ++i)
            list->Items()[i] = Part("Listed");
        return list;
    }
    // Every object and object list of the popup's own class, filled.
    void FillParts(Popup* popup)
    {
        // Walks the field table of the object's run-time class. Fields inherited from Popup are
        // not in that table and stay as they are.
        const mrt::Class* klass = popup->klass;
        for (uint16_t i = 0; i < klass->fieldCount; ++i)
        {
            const mrt::FieldInfo& field = klass->fields[i];
            // For an array field type->klass is the element class, so this one test lets through
            // both a single object and an array of objects. Static fields are left out because
            // they have no slot inside the instance.
            if ((field.flags & mrt::kFieldStatic) != 0 || field.type->klass != mrt::GetClass<QE::GameObject>())
                continue;
            // The field's offset counts from the start of the object, header included, hence the
            // step through a char pointer.
            auto** slot = reinterpret_cast<mrt::Object**>(reinterpret_cast<char*>(popup) + field.offset);
            // A slot that already holds something is kept. A test that wants a particular object,
            // such as the model prefab below, can also set it after this call.
            if (*slot == nullptr)
                *slot = field.type->kind == mrt::kTypeSzArray ? static_cast<mrt::Object*>(PartList(2))
                                                              : static_cast<mrt::Object*>(Part(field.name));
        }
    }
    MenuButton* Button(const char* name) { return NewObject(name)->AddComponent<MenuButton>(); }
    DialogPanel* Dialog()
    {
        DialogPanel* dialog = NewObject("Dialog")->AddComponent<DialogPanel>();
        dialog->panel = NewPanel("Dialog Panel");
        return dialog;
    }
    // A popup of the class on an object switched on after the set-up.
    template<class P, class F>
    P* Make(F setUp)
    {
        QE::GameObject* object = NewObject("Popup", false);
        P* popup = object->AddComponent<P>();
        // Runs while the object is inactive, so the popup does not start before its buttons and
        // parts are in place.
        setUp(popup);
        object->SetActive(true);
        return popup;
    }
    BadgePopup* Badge()
    {
        return Make<BadgePopup>([&](BadgePopup* p) { p->ContinueButton = Button("Continue"); });
    }
    GiftPopup* Gift()
    {
        return Make<GiftPopup>([&](GiftPopup* p) {
            Parts(p, {&GiftPopup::Object1, &GiftPopup::Object2, &GiftPopup::Object3, &GiftPopup::Object4,
                      &GiftPopup::Object6, &GiftPopup::Object7});
            p->Dialog = Dialog();
            p->ContinueButton = Button("Continue");
            // Both counters are inert: the tests need only their counts, not their behaviour in
            // play.
            p->CounterA = Inert<BoostItem>("Boost");
            p->CounterB = Inert<FormItem>("Form");
        });
    }
    DialogRewardPopup* Reward()
    {
        using D = DialogRewardPopup;
        return Make<D>([&](D* p) {
            Parts(p, {&D::Object1, &D::Object2, &D::Object3, &D::Object4, &D::Object6, &D::Object7, &D::Object8,
                      &D::Object9, &D::Object10, &D::Object11, &D::Object13, &D::Object14, &D::Object16,
                      &D::Object17, &D::Object19});
            p->List15 = PartList(2);
            p->List18 = PartList(2);
            p->Dialog = Dialog();
            p->ContinueButton = Button("Continue");
        });
    }
    // Without a file store every save attempt reports its failure.
    size_t SaveAttempts() const
    {
        // Tests compare this count before and after a step with greater-than, so it does not
        // matter how many reports one save attempt leaves.
        size_t count = 0;
        for (const LogCapture::Report& report : m_Log->reports)
            count += report.message.find(GameLiterals::kSaveFailed) != std::string::npos;
        return count;
    }
    // Reads x alone and takes the popups and buttons to grow evenly on all axes.
    static float Scale(QE::Component* c) { return c->get_transform()->get_localScale().x; }
    // Asks the engine whether the object still exists, because the pointer held by a test stays
    // non-null after the popup is destroyed.
    static bool Gone(QE::Component* c) { return !Game::Exists(c); }
    // Runs until the dialog is open (at most the given time), then closes it.
    bool CloseDialogWithin(DialogPanel* dialog, double seconds)
    {
        // Frames of 1/8 s, so 12 s are at most 96 frames. The loop stops at the first frame with
        // the dialog open, and the times a test measures afterwards count from the close.
        for (int i = 0; i < int(seconds * 8.0) && !dialog->get_IsOpen(); ++i)
            RunFrame(0.125);
        // Tells a dialog that did not open in time from one that was closed; the callers assert on
        // it.
        if (!dialog->get_IsOpen())
            return false;
        dialog->Close();
        return true;
    }

    std::unique_ptr<LogCapture> m_Log;
    PopupManager* m_Popups = nullptr;
    MenuDrawer* m_Drawer = nullptr;
};

TEST_F(PopupTest, APopupMadeBeforeTheTitleMenusWaitsThreeSecondsAndOneMadeLaterOneSecond)
{
    // Each state is paired with the delay expected of a popup made in it, in seconds.
    for (auto [state, wait] : {std::pair{GameController::kStateBoot, 3.0}, std::pair{GameController::kStateTitleIntro, 3.0},
                               std::pair{GameController::kStateTitle, 1.0}, std::pair{GameController::kStateMenu, 1.0}})
    {
        m_Controller->State = state;
        BadgePopup* popup = Badge();
        EXPECT_FLOAT_EQ(popup->Delay, float(wait)) << state;
        RunFor(wait);
        // The frame that starts the popup is not part of its delay, so after exactly that many
        // seconds the scale is still 0. The growth shows within the next 0.25 s and is complete
        // 0.5 s after that.
        EXPECT_EQ(Scale(popup), 0.0f) << state << ": not grown in before its delay";
        RunFor(0.25);
        EXPECT_GT(Scale(popup), 0.0f) << state;
        RunFor(0.5);
        EXPECT_FLOAT_EQ(Scale(popup), 1.0f) << state;
        // The popup is removed, and a frame run, before the next state makes its own.
        QE::Object::Destroy(popup->get_gameObject());
        RunFrame(0.125);
    }
}

TEST_F(PopupTest, TheContinueButtonPulsesBetweenTheBoundsAndTheBadgeFliesAwayAndEnds)
{
    BadgePopup* popup = Badge();
    QE::GameObject* button = popup->ContinueButton->get_gameObject();
    // The first frame starts it; then 1 s of delay and 3 s of the badge.
    RunFrame(0.125);
    EXPECT_FALSE(SelfActive(button)) << "hidden until its pop";
    int frames = 0;
    // The cap of 80 frames, 10 s, ends the loop when the button does not appear at all.
    for (; frames < 80 && !SelfActive(button); ++frames)
        RunFrame(0.125);
    ASSERT_TRUE(SelfActive(button));
    // 32 frames of 1/8 s are 4 s: 1 s of delay and 3 s of the badge.
    EXPECT_EQ(frames, 32);
    // Past the pop's punch, the pulse alone sets the scale: the n-th frame
    // after the pop has run n + 1 frames of the pulse.
    float low = 2.0f, high = 0.0f;
    for (int n = 1; n <= 40; ++n)
    {
        RunFrame(0.125);
        // The first four frames still carry the punch of the pop, so they are neither compared nor
        // used for the bounds.
        if (n < 5)
            continue;
        const float s = Scale(popup->ContinueButton);
        // The phase moves on by 3 · 0.125 = 0.375 a frame. For n = 5 six frames of the pulse have
        // run: sin(2.25) is about 0.778, so the scale is about 1.078.
        EXPECT_NEAR(s, 1.0f + 0.1f * std::sin(3.0f * 0.125f * float(n + 1)), 1e-4f) << n;
        low = std::min(low, s);
        high = std::max(high, s);
    }
    // Over 40 frames the phase moves by 15, more than two turns. A sample falls within 0.1875 of
    // each extreme, which puts it less than 0.002 from the bound.
    EXPECT_NEAR(low, 0.9f, 0.005f);
    EXPECT_NEAR(high, 1.1f, 0.005f);

    popup->ContinueButton->Click();
    RunFrame(0.125);
    EXPECT_FALSE(SelfActive(button));
    RunFor(0.5);
    EXPECT_TRUE(Gone(popup)) << "ended after its flight";
    EXPECT_FALSE(m_Drawer->get_IsOpen()) << "only the dialog popups open the drawer";
}

TEST_F(PopupTest, TheDialogRewardCreditsFiveThousandOnceAfterItsThirdDialogAndLeaving)
{
    DialogRewardPopup* popup = Reward();
    const int32_t coins = AppManager::get_Coins();
    // The first dialog comes after the delay and the popup's entrance and gets 12 s; the two that
    // follow get 4 s each. Any dialog that fails to open ends the test here.
    ASSERT_TRUE(CloseDialogWithin(popup->Dialog, 12.0));
    ASSERT_TRUE(CloseDialogWithin(popup->Dialog, 4.0));
    EXPECT_EQ(AppManager::get_Coins(), coins);
    ASSERT_TRUE(CloseDialogWithin(popup->Dialog, 4.0));
    EXPECT_EQ(AppManager::get_Coins(), coins) << "not before it left";
    // Counted after the third close, so the save seen below belongs to the popup's leaving.
    const size_t saves = SaveAttempts();
    RunFrame(0.125);
    EXPECT_FALSE(SelfActive(popup->Dialog->get_gameObject()));
    // Half a second after the close the popup is still there and nothing is credited; the coins
    // come in the frame after.
    RunFor(0.375);
    EXPECT_EQ(AppManager::get_Coins(), coins);
    EXPECT_FALSE(Gone(popup));
    RunFrame(0.125);
    EXPECT_EQ(AppManager::get_Coins(), coins + 5000);
    EXPECT_GT(SaveAttempts(), saves) << "saved at its end";
    EXPECT_TRUE(m_Drawer->get_IsOpen()) << "nothing else was due";
    // Runs on past the credit to show that the popup's end does not pay a second time.
    RunFor(2.0);
    EXPECT_TRUE(Gone(popup));
    EXPECT_EQ(AppManager::get_Coins(), coins + 5000);
}

TEST_F(PopupTest, TheGiftAddsFiveAndFiveAndSavesBeforeItLeavesAndLeavesTheDrawerToAFollowingPopup)
{
    // A later news popup is due after the gift; it stays inactive here.
    BadgePopup* next = Inert<BadgePopup>("Next News");
    // Whether this popup is due depends on the last popup's id: after "a" the one called "b" is
    // still to come, after "c" it is not.
    next->Id = Str("b");
    m_Popups->NewsPopups = mrt::ArrayNewOf<Popup*>(mrt::GetClass<Popup>(), 1);
    m_Popups->NewsPopups->Items()[0] = next;
    // The round with a follower comes last, because it leaves the manager showing, which would
    // spoil the other round's check.
    for (bool followed : {false, true})
    {
        AppManager::SetString(Str(GameLiterals::kLastPopupKey), Str(followed ? "a" : "c"));
        GiftPopup* popup = Gift();
        popup->CounterA->set_Count(2);
        // The form count is not set here, so its gain is measured from whatever it holds: before +
        // 5. The boost count is set to 2 and must reach 7.
        const int32_t before = popup->CounterB->get_Count();
        RunFor(3.0);
        EXPECT_FALSE(popup->Dialog->get_IsOpen());
        ASSERT_TRUE(CloseDialogWithin(popup->Dialog, 3.0)) << followed;
        // Taken between the close and the next frame, so the frame that adds the stock is also
        // shown to save.
        const size_t saves = SaveAttempts();
        RunFrame(0.125);
        EXPECT_EQ(popup->CounterA->get_Count(), 7);
        EXPECT_EQ(popup->CounterB->get_Count(), before + 5);
        EXPECT_GT(SaveAttempts(), saves) << "saved before it leaves";
        EXPECT_GT(Scale(popup), 0.5f) << "still there";
        EXPECT_FALSE(SelfActive(popup->Dialog->get_gameObject()));
        RunFor(0.5);
        // At the end of the flight the popup is either destroyed already or shrunk to nothing; one
        // more frame settles it.
        EXPECT_TRUE(Gone(popup) || Scale(popup) < 1e-4f);
        RunFrame(0.125);
        EXPECT_TRUE(Gone(popup));
        EXPECT_EQ(m_Popups->get_IsShowing(), followed);
        EXPECT_EQ(m_Drawer->get_IsOpen(), !followed) << followed;
        // Closed by hand, so that the next round can tell whether its gift opens the drawer.
        if (!followed)
            m_Drawer->state = MenuDrawer::kClosed;
    }
}

// A gift of one stock has no second counter: at its dialog's close it adds
// its boosts, saves and leaves as a gift of two does.
TEST_F(PopupTest, AGiftOfOneStockAddsItAndLeaves)
{
    AppManager::SetString(Str(GameLiterals::kLastPopupKey), Str("c"));
    GiftPopup* popup = Gift();
    // Removed before the popup's first frame, so the whole sequence runs without a second counter.
    popup->CounterB = nullptr;
    popup->CounterA->set_Count(2);
    RunFor(3.0);
    ASSERT_TRUE(CloseDialogWithin(popup->Dialog, 3.0));
    const size_t saves = SaveAttempts();
    RunFrame(0.125);
    EXPECT_EQ(popup->CounterA->get_Count(), 7);
    EXPECT_GT(SaveAttempts(), saves) << "saved before it leaves";
    RunFor(0.5);
    RunFrame(0.125);
    EXPECT_TRUE(Gone(popup));
}

TEST_F(PopupTest, TheStoreButtonOpensThePageOrTheAddressAndEndsWhileCloseOnlyEnds)
{
    StorePageBinding::SetVersionSource(&PopupOsVersion);
    g_PopupOsVersion = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 3);
    auto store = [&]() {
        return Make<StoreLinkPopup>([&](StoreLinkPopup* p) {
            p->StoreButton = Button("Store");
            p->CloseButton = Button("Close");
            p->Url = Str("https://store.invalid/");
            p->ProductId = Str("333");
        });
    };
    // The opened addresses are compared with this count, as the list belongs to the shared
    // application object.
    const size_t opened = ios::Application::Shared()->OpenedURLs().size();
    struct Case
    {
        int major;
        bool store;
        size_t pages;
        // Pages and urls are running totals over the cases. Version 6 opens the page (1, 0),
        // version 5 opens the address (1, 1), and the close button adds neither (1, 1).
        size_t urls;
    } cases[] = {{6, true, 1, 0}, {5, true, 1, 1}, {6, false, 1, 1}};
    for (const Case& c : cases)
    {
        g_PopupOsVersion->Items()[0] = c.major;
        StoreLinkPopup* popup = store();
        RunFor(3.5);
        ASSERT_TRUE(SelfActive(popup->CloseButton->get_gameObject())) << c.major;
        (c.store ? popup->StoreButton : popup->CloseButton)->Click();
        RunFor(0.75);
        EXPECT_TRUE(Gone(popup)) << c.major << " " << c.store;
        EXPECT_EQ(plugins::StoreProductPage::Get().Requests().size(), c.pages);
        EXPECT_EQ(ios::Application::Shared()->OpenedURLs().size(), opened + c.urls);
    }
    EXPECT_EQ(plugins::StoreProductPage::Get().Requests()[0].productId, "333");
    EXPECT_EQ(ios::Application::Shared()->OpenedURLs().back(), "https://store.invalid/");
}

TEST_F(PopupTest, TheSpawnPreviewHoldsTheAmbientSpawnsFromItsFirstFrameAndItsSpawnRestartsThem)
{
    m_Controller->ambientDelayMin = 5.0f;
    m_Controller->ambientDelayMax = 6.0f;
    // An ordinary countdown of 2 s, so the FLT_MAX found after the first frame must be the popup's
    // doing. With that value the countdown practically never runs out.
    m_Controller->ambientCountdown = 2.0f;
    SpawnPreviewPopup* popup = Make<SpawnPreviewPopup>([&](SpawnPreviewPopup* p) {
        p->ContinueButton = Button("Continue");
        p->Body = Part("Body");
        p->List6 = PartList(3);
        p->Object7 = Part("Preview");
        p->Object9 = Part("Done");
        // Inactive at the start, so finding it active at the end shows that the popup switched it
        // on.
        p->Object9->SetActive(false);
    });
    // Both objects are kept aside, because they are checked after the popup itself is gone.
    QE::GameObject* preview = popup->Object7;
    QE::GameObject* done = popup->Object9;
    RunFrame(0.125);
    EXPECT_EQ(Scale(popup->Body->get_transform()), 0.0f);
    EXPECT_EQ(m_Controller->ambientCountdown, FLT_MAX);
    RunFor(4.5);
    ASSERT_TRUE(SelfActive(popup->ContinueButton->get_gameObject()));
    popup->ContinueButton->Click();
    // 1 s of flight, three grows, then 1.75 s of wobble before the spawn.
    RunFor(1.0 + 0.375 + 1.5);
    // 2.875 s have run since the tap and the spawn is due after 1 + 0.375 + 1.75 = 3.125 s, so the
    // hold must still be on. The next 0.5 s pass that point, and a new countdown between the two
    // delays is drawn.
    EXPECT_EQ(m_Controller->ambientCountdown, FLT_MAX);
    RunFor(0.5);
    EXPECT_GE(m_Controller->ambientCountdown, 5.0f);
    EXPECT_LE(m_Controller->ambientCountdown, 6.0f);
    RunFor(2.0);
    EXPECT_TRUE(Gone(popup));
    EXPECT_TRUE(SelfActive(done));
    EXPECT_FALSE(SelfActive(preview));
}
// The popups with a staged reveal or a slide play every step over their
// parts to the pulse, and a tap ends them; the model reveal leaves its model
// under its anchor.
TEST_F(PopupTest, TheRevealAndSlidePopupsPlayTheirStepsToThePulseAndATapEndsThem)
{
    QE::GameObject* anchor = NewObject("Anchor", true, V(1, 2, 0));
    auto reveal = Make<RevealPopup>([&](RevealPopup* p) {
        FillParts(p);
        p->ContinueButton = Button("Continue");
    });
    auto model = Make<ModelRevealPopup>([&](ModelRevealPopup* p) {
        FillParts(p);
        p->Anchor = anchor->get_transform();
        // The prefab is inactive and stands apart from the anchor, so the child found under the
        // anchor at the end was put there by the popup.
        p->ModelPrefab = NewObject("Model", false);
        p->ContinueButton = Button("Continue");
    });
    auto slide = Make<SlideBadgePopup>([&](SlideBadgePopup* p) {
        FillParts(p);
        p->ContinueButton = Button("Continue");
    });
    // The popups are handled as plain Popup pointers below, so each travels with its own button.
    const std::pair<Popup*, MenuButton*> popups[] = {
        {reveal, reveal->ContinueButton}, {model, model->ContinueButton}, {slide, slide->ContinueButton}};
    // Long enough for the steps of all three. Without a tap each popup stays in its pulse, so the
    // extra time changes nothing.
    RunFor(30.0);
    for (auto [popup, button] : popups)
    {
        ASSERT_TRUE(SelfActive(button->get_gameObject())) << popup->klass->name << " reached its pulse";
        EXPECT_FLOAT_EQ(Scale(popup), 1.0f) << popup->klass->name;
        button->Click();
    }
    RunFor(1.25);
    for (auto [popup, button] : popups)
        EXPECT_TRUE(Gone(popup)) << popup->klass->name;
    ASSERT_EQ(anchor->get_transform()->get_childCount(), 1);
    // The model came to rest at the anchor's height of 2, and it outlives the popup that made it.
    EXPECT_EQ(anchor->get_transform()->GetChild(0)->get_position().y, 2.0f);
    EXPECT_FALSE(m_Drawer->get_IsOpen());
}
} // namespace
} // namespace menutest
