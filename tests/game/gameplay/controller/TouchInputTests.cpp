// The controller's touch input with touches injected through the device host
// and read back through the input API: grabbing buttons (one per frame, the
// popup's limit, the nearest on the ray), dragging and releasing them, the
// held screen as the player's input, blockers, the back and submit actions,
// and the input focus with its overlay fade; and the drag tracker's order of
// notifications.
#include "ControllerTestSupport.h"
#include "TitleMenuSupport.h"
#include "game/GameLiterals.h"
#include "game/frontend/TweenConfig.h"
#include "render/camera/Camera.h"
#include "render/mesh/Renderer.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/MenuPanel.h"
#include "tests/game/TouchSupport.h"
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace touchtest
{
using namespace controllertest;
using gametest::TouchRoad;

std::vector<std::string> g_Log;
std::vector<QE::Vector3> g_Moves;
QE::Vector3 g_PointAtDown;

// A button that logs its notifications by its object's name.
struct TouchProbe : MenuButton
{
    static std::string Name(QE::Component* c) { return ToUtf8(c->get_gameObject()->get_name()); }
    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QE::Vector3 point)
    {
        g_PointAtDown = point;
        g_Log.push_back("down " + Name(this));
        MenuButton::OnTouchDown(point);
    }
    void OnTouchMove(QE::Vector3 delta)
    {
        g_Moves.push_back(delta);
        g_Log.push_back("move " + Name(this));
    }
    void OnTouchUp()
    {
        g_Log.push_back("up " + Name(this));
        MenuButton::OnTouchUp();
    }
};

// A button that shows its screen when tapped and hides it when tapped again.
struct ScreenOpener : MenuButton
{
    MenuPanel* screen;
    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QE::Vector3)
    {
        const bool shown = screen->get_IsShown();
        g_Log.push_back(shown ? "hide" : "show");
        if (shown)
            screen->Hide();
        else
            screen->Show();
    }
};

// A dialog that logs its taps by its object's name, as a probe button does.
struct DialogProbe : DialogPanel
{
    // The card it closes when tapped, if any.
    static inline QE::GameObject* closes = nullptr;
    void Constructor() { DialogPanel::Constructor(); }
    void OnTouchDown(QE::Vector3)
    {
        g_Log.push_back("down " + TouchProbe::Name(this));
        // As the game's dialog closes its card: what it covered comes up.
        if (closes != nullptr)
        {
            closes->SetActive(false);
            GameController::get_Instance()->CardClosed();
        }
    }
};

// A player form that keeps the input levels it is given.
struct InputPlayer : Player
{
    static inline std::vector<int32_t> inputs;
    void Constructor() { Player::Constructor(); }
    void set_Input(int32_t value) { inputs.push_back(value); }
};

struct HeldProbe : mrt::Object
{
    static inline int held = 0;
    static void OnHeld(Player*) { ++held; }
};
} // namespace touchtest

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(touchtest::TouchProbe, Game::MenuButton, "GameTests.dll", "ControllerTests", "TouchProbe")
{
    c.Method<&touchtest::TouchProbe::Constructor>(".ctor", kCtor);
    c.Method<&touchtest::TouchProbe::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&touchtest::TouchProbe::OnTouchMove>("OnTouchMove", kOverride);
    c.Method<&touchtest::TouchProbe::OnTouchUp>("OnTouchUp", kOverride);
}

MRT_CLASS(touchtest::ScreenOpener, Game::MenuButton, "GameTests.dll", "ControllerTests", "ScreenOpener")
{
    c.Field("screen", &touchtest::ScreenOpener::screen);
    c.Method<&touchtest::ScreenOpener::Constructor>(".ctor", kCtor);
    c.Method<&touchtest::ScreenOpener::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(touchtest::DialogProbe, Game::DialogPanel, "GameTests.dll", "ControllerTests", "DialogProbe")
{
    c.Method<&touchtest::DialogProbe::Constructor>(".ctor", kCtor);
    c.Method<&touchtest::DialogProbe::OnTouchDown>("OnTouchDown", kOverride);
}

MRT_CLASS(touchtest::InputPlayer, Game::Player, "GameTests.dll", "ControllerTests", "InputPlayer")
{
    c.Method<&touchtest::InputPlayer::Constructor>(".ctor", kCtor);
    c.Method<&touchtest::InputPlayer::set_Input>("set_Input", kOverride);
}

MRT_CLASS(touchtest::HeldProbe, mrt::Object, "GameTests.dll", "ControllerTests", "HeldProbe")
{
    c.Method<&touchtest::HeldProbe::OnHeld>("OnHeld");
}

namespace touchtest
{
namespace
{
constexpr int kInterfaceLayer = 5;
constexpr int kGrabLayer = 6;

class TouchInputTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        g_Log.clear();
        g_Moves.clear();
        InputPlayer::inputs.clear();
        HeldProbe::held = 0;
    }
    void TearDown() override
    {
        for (uint64_t touch : m_Down)
            TouchRoad::Cancel(touch);
        ControllerTest::TearDown();
    }
    // The controller at the title, touches on the interface layer through
    // the interface camera and on layer 0 through the main camera.
    void Title(const std::function<void(GameController*)>& configure = {})
    {
        AddController([&](GameController* c) {
            c->interfaceMask = QE::LayerMask{1 << kInterfaceLayer};
            c->worldMask = QE::LayerMask{1};
            if (configure)
                configure(c);
        });
        ASSERT_TRUE(RunUntil(State::kStateTitle, 2.0));
    }
    // A probe button at the point on the layer (registered once awake).
    TouchProbe* Button(const char* name, QE::Vector3 at, int layer = kInterfaceLayer, float halfWidth = 0.5f)
    {
        return Add<TouchProbe>(name, [&](TouchProbe* b) {
            b->get_transform()->set_position(at);
            b->get_gameObject()->set_layer(layer);
            b->hitHalfWidth = halfWidth;
        });
    }
    // Screen pixels of a world point seen through the camera.
    static QE::Vector3 Pixel(QE::Camera* camera, QE::Vector3 world)
    {
        const QE::Vector3 v = camera->WorldToViewportPoint(world);
        return V(v.x * TouchRoad::kScreenPixels, v.y * TouchRoad::kScreenPixels, 0.0f);
    }
    uint64_t Down(QE::Camera* camera, QE::Vector3 world)
    {
        const QE::Vector3 p = Pixel(camera, world);
        m_Down.push_back(TouchRoad::Down(p.x, p.y));
        return m_Down.back();
    }
    void Up(uint64_t touch)
    {
        TouchRoad::Up(touch);
        m_Down.erase(std::find(m_Down.begin(), m_Down.end(), touch));
    }
    // Two frames 0.4 s apart: the buttons just made are drawn before the next
    // touch begins, and the last touch's run of taps is over (a button takes
    // no touch that may have begun before it was on screen).
    void Settle()
    {
        AudioFrame(0.2);
        AudioFrame(0.2);
    }
    int32_t Registered(MenuButton* button) { return ListIndexOf(m_Controller->touchButtons, button); }
    MenuButton* Held(int32_t finger) { return m_Controller->dragSlots->Items()[finger]->get_Target(); }
    // A player prefab of the input-keeping kind for the character.
    void UseInputPlayer()
    {
        Quarn::GameObject& object = Track(NewGameObject("InputPlayer"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(V(-50.0f, 5.0f));
        Script<MotionBody>(object);
        m_Character->PlayerPrefab = Script<InputPlayer>(object);
        wrapper->SetActive(true);
    }

    static bool Enabled(QE::Renderer* renderer) { return static_cast<::Renderer*>(renderer->m_CachedPtr)->GetEnabled(); }

    // A drawn rectangle of the interface under the parent, facing the
    // camera: a quad's mesh of the size at the world point.
    void Picture(QE::Transform* parent, QE::Vector3 at, float width, float height)
    {
        Quarn::GameObject& object = Track(NewGameObject("Picture"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->set_layer(kInterfaceLayer);
        wrapper->get_transform()->set_parent(parent);
        wrapper->get_transform()->set_position(at);
        auto* mesh = static_cast<QE::Mesh*>(mrt::ObjectNew(mrt::GetClass<QE::Mesh>()));
        mesh->Constructor();
        const float x = width * 0.5f, y = height * 0.5f;
        auto* points = mrt::ArrayNewOf<QE::Vector3>(mrt::GetClass<QE::Vector3>(), 4);
        const QE::Vector3 corners[] = {V(-x, -y), V(x, -y), V(x, y), V(-x, y)};
        for (int i = 0; i < 4; ++i)
            points->Items()[i] = corners[i];
        mesh->set_vertices(points);
        mesh->RecalculateBounds();
        wrapper->AddComponent<QE::MeshFilter>()->set_mesh(mesh);
        wrapper->AddComponent<QE::MeshRenderer>();
    }
    // A tap at the world point through the camera: down, a frame, up, and
    // frames until the next tap is one of its own (away from the last one's
    // run of taps).
    void Tap(QE::Camera* camera, QE::Vector3 world, double after = 0.4)
    {
        const uint64_t touch = Down(camera, world);
        AudioFrame(0.02);
        Up(touch);
        AudioFrame(0.02);
        RunFor(after);
    }

    std::vector<uint64_t> m_Down;
};

TEST_F(TouchInputTest, OnlyTheFirstBeginningTouchOfAFrameGrabsAButton)
{
    Title();
    TouchProbe* a = Button("a", V(99.0f, 100.0f));
    TouchProbe* b = Button("b", V(101.0f, 100.0f));
    Settle();
    const uint64_t first = Down(m_Interface, V(99.0f, 100.0f));
    const uint64_t second = Down(m_Interface, V(101.0f, 100.0f));
    AudioFrame();
    AudioFrame();
    EXPECT_EQ(g_Log, std::vector<std::string>{"down a"});
    EXPECT_TRUE(a->pressed);
    EXPECT_FALSE(b->pressed);
    EXPECT_EQ(Registered(a), -1) << "a held button is out of the list";
    EXPECT_GE(Registered(b), 0);

    // The finger lets go: the button is released and back at the list's end.
    Up(first);
    AudioFrame();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"down a", "up a"}));
    EXPECT_FALSE(a->pressed);
    EXPECT_EQ(Registered(a), ListCount(m_Controller->touchButtons) - 1);
    EXPECT_EQ(Held(0), nullptr);
    Up(second);
    AudioFrame();
}

TEST_F(TouchInputTest, WhileAPopupShowsOnlyInterfaceButtonsCanBeGrabbed)
{
    Title();
    QE::Camera* main = QE::Camera::get_main();
    ASSERT_NE(main, nullptr);
    TouchProbe* world = Button("world", V(20.0f, 10.0f), 0, 1.0f);
    PopupManager* popups = PopupManager::get_Instance();
    struct Case
    {
        bool popup;
        bool interfaceButton;
        const char* grabbed;
    };
    for (const Case& c : {Case{true, false, ""}, Case{false, false, "world"}, Case{true, true, "ui"}})
    {
        g_Log.clear();
        TouchProbe* ui = nullptr;
        if (c.interfaceButton)
            // Where the touch on the world button lies on the interface.
            ui = Button("ui", m_Interface->ViewportToWorldPoint(main->WorldToViewportPoint(V(20.0f, 10.0f, 0.0f))) +
                                  V(0.0f, 0.0f, 10.0f));
        popups->IsAutomatic = c.popup;
        Settle();
        const uint64_t touch = Down(main, V(20.0f, 10.0f));
        AudioFrame();
        const std::string expected = *c.grabbed != 0 ? std::string("down ") + c.grabbed : std::string();
        EXPECT_EQ(g_Log.empty() ? std::string() : g_Log.front(), expected) << "popup " << c.popup;
        Up(touch);
        AudioFrame();
        if (ui != nullptr)
            ui->get_gameObject()->SetActive(false);
    }
    popups->IsAutomatic = false;
    EXPECT_FALSE(world->pressed);
}

// A screen drawn in front takes the taps on its whole area: a button of a
// screen behind it is pressed only where no picture of the front screen lies
// over it, the front screen's own buttons are pressed on it, and a tap on
// its picture away from its buttons presses nothing, not the world behind.
TEST_F(TouchInputTest, AScreenInFrontTakesTheTapsOnItsWholeAreaAndNothingBehindItIsPressed)
{
    Title();
    QE::Camera* main = QE::Camera::get_main();
    ASSERT_NE(main, nullptr);
    // Behind: a button of half size 1 at (100, 100); in front, a unit nearer
    // the camera, a screen whose picture covers y 100.5 .. 101.5 with a
    // button of its own on it.
    Button("behind", V(100.0f, 100.0f, 0.0f), kInterfaceLayer, 1.0f);
    MenuPanel* front = Add<MenuPanel>("Front", [](MenuPanel* p) { p->StartMode = 3; });
    front->get_transform()->set_position(V(100.0f, 101.0f, -1.0f));
    Picture(front->get_transform(), V(100.0f, 101.0f, -1.0f), 2.0f, 1.0f);
    Button("front", V(100.8f, 101.2f, -1.1f), kInterfaceLayer, 0.15f)->get_transform()->set_parent(front->get_transform());
    // The world's button where the picture lies on the interface.
    const QE::Vector3 onPicture = V(99.3f, 101.0f, 0.0f);
    const QE::Vector3 worldPoint = main->ViewportToWorldPoint(m_Interface->WorldToViewportPoint(onPicture));
    Button("world", V(worldPoint.x, worldPoint.y, 0.0f), 0, 1.0f);
    Settle();
    struct Case
    {
        QE::Vector3 at; // on the interface
        const char* pressed;
    };
    const Case cases[] = {
        {V(100.0f, 100.2f, 0.0f), "down behind"}, // below the picture
        {V(100.0f, 100.8f, 0.0f), ""},            // on the picture, over the button behind
        {onPicture, ""},                          // on the picture, over the world's button
        {V(100.8f, 101.2f, 0.0f), "down front"},  // on the front screen's button
        {V(100.0f, 99.2f, 0.0f), "down behind"},
    };
    for (const Case& c : cases)
    {
        g_Log.clear();
        Tap(m_Interface, c.at);
        EXPECT_EQ(g_Log.empty() ? std::string() : g_Log.front(), c.pressed) << c.at.x << ", " << c.at.y;
    }
}

// A card a screen shows over its own buttons (About's, well in front of
// them) takes the taps on its whole area: no button beneath it is pressed,
// and the dialog that stands for the card (the controller's, on a screen of
// its own behind) takes the taps it meets, as the card says. A picture just
// over a button of its screen (a face, an icon) does not hide it.
TEST_F(TouchInputTest, ACardOverItsScreensButtonsTakesTheTapsForItsDialog)
{
    Title();
    MenuPanel* screen = Add<MenuPanel>("Screen", [](MenuPanel* p) { p->StartMode = 3; });
    screen->get_transform()->set_position(V(100.0f, 100.0f, 0.0f));
    auto beneath = [&](const char* name, QE::Vector3 at) {
        Button(name, at, kInterfaceLayer, 0.4f)->get_transform()->set_parent(screen->get_transform());
    };
    beneath("beneath", V(99.0f, 100.0f, 0.0f));
    beneath("beside", V(101.0f, 100.0f, 0.0f));
    beneath("faced", V(106.0f, 100.0f, 0.0f));
    // The card: 4 x 4 around (100, 100), 0.35 nearer the camera; a face
    // 0.05 in front of "faced", beside it in the screen.
    QE::GameObject* card = Wrap<QE::GameObject>(&Track(NewGameObject("Card")));
    card->get_transform()->set_parent(screen->get_transform());
    Picture(card->get_transform(), V(100.0f, 100.0f, -0.35f), 4.0f, 4.0f);
    Picture(screen->get_transform(), V(106.0f, 100.0f, -0.05f), 1.0f, 1.0f);
    // The dialog behind, meeting the card's lower part only.
    MenuPanel* dialogScreen = Add<MenuPanel>("Dialog Screen", [](MenuPanel* p) { p->StartMode = 3; });
    dialogScreen->get_transform()->set_position(V(100.0f, 99.5f, 0.5f));
    DialogProbe* dialog = Add<DialogProbe>("dialog", [&](DialogProbe* d) {
        d->get_transform()->set_position(V(100.0f, 99.5f, 0.5f));
        d->get_gameObject()->set_layer(kInterfaceLayer);
        d->hitHalfWidth = 2.0f;
        d->hitHalfHeight = 1.0f;
        d->panel = dialogScreen;
        // Armed: the dialog waits for its answer.
        d->onClick = static_cast<PanelCallback*>(mrt::DelegateNew(
            mrt::GetClass<PanelCallback>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<controllertest::ClickProbe>(), "OnClick", 0, 2)));
    });
    dialog->get_transform()->set_parent(dialogScreen->get_transform());
    Settle();
    struct Case
    {
        const char* what;
        QE::Vector3 at;
        const char* pressed;
    };
    const Case cases[] = {
        {"on the card over a button beneath", V(99.0f, 100.0f, 0.0f), "down dialog"},
        {"on the card over another", V(101.0f, 100.1f, 0.0f), "down dialog"},
        {"on the card away from its dialog's rectangle", V(100.0f, 101.6f, 0.0f), "down dialog"},
        {"on a button's face", V(106.0f, 100.0f, 0.0f), "down faced"},
    };
    for (const Case& c : cases)
    {
        g_Log.clear();
        Tap(m_Interface, c.at);
        EXPECT_EQ(g_Log.empty() ? std::string() : g_Log.front(), c.pressed) << c.what;
    }
    // A quick double tap on the card over a button: the first closes the
    // card, the second (of the same run of taps) does not press the button
    // that came up under the finger; an aimed tap later does.
    DialogProbe::closes = card;
    g_Log.clear();
    const QE::Vector3 over = V(99.0f, 100.0f, 0.0f);
    uint64_t touch = Down(m_Interface, over);
    AudioFrame(0.02);
    Up(touch);
    AudioFrame(0.05);
    touch = Down(m_Interface, over);
    AudioFrame(0.02);
    Up(touch);
    AudioFrame(0.02);
    DialogProbe::closes = nullptr;
    EXPECT_EQ(g_Log, std::vector<std::string>{"down dialog"});
    EXPECT_FALSE(card->get_activeInHierarchy());
    RunFor(0.4);
    g_Log.clear();
    Tap(m_Interface, over);
    EXPECT_EQ(g_Log.empty() ? std::string() : g_Log.front(), "down beneath");

    // A second finger around the card's closing tap (on the dialog, away
    // from the buttons): what the card covered takes no touch that lands
    // while that tap goes on, nor on the frame it ends.
    const QE::Vector3 onCard = V(100.0f, 98.8f, 0.0f);
    struct Around
    {
        const char* what;
        int framesBeforeSecond; // after the card's tap lands
        bool secondAfterLift;   // the second lands on the frame the tap ends
    };
    const Around around[] = {
        {"lands on a button beneath while the card's tap holds", 1, false},
        {"lands on a button beneath just before the card's tap ends", 3, false},
        {"lands on a button beneath on the frame the card's tap ends", 3, true},
    };
    for (const Around& c : around)
    {
        card->SetActive(true);
        Settle();
        DialogProbe::closes = card;
        g_Log.clear();
        const uint64_t first = Down(m_Interface, onCard);
        for (int f = 0; f < c.framesBeforeSecond; ++f)
            AudioFrame(0.02);
        if (c.secondAfterLift)
            Up(first);
        const uint64_t second = Down(m_Interface, over);
        AudioFrame(0.02);
        if (!c.secondAfterLift)
            Up(first);
        AudioFrame(0.02);
        Up(second);
        AudioFrame(0.02);
        DialogProbe::closes = nullptr;
        EXPECT_EQ(g_Log, std::vector<std::string>{"down dialog"}) << c.what;
        RunFor(0.4);
    }
}

// A tap that began before a button was shown does not press it: a finger
// drumming where a button comes up presses it with none of the taps of that
// run. A tap on a button that was in place when the tap began is taken,
// however soon after other taps elsewhere it comes.
TEST_F(TouchInputTest, AQuickTapPressesAButtonInPlaceButNoneOfARunOfTapsThatBeganBeforeItCame)
{
    Title();
    const QE::Vector3 drummed = V(97.0f, 100.0f), elsewhere = V(103.0f, 100.0f);
    // The first tap of the run, on nothing.
    uint64_t touch = Down(m_Interface, drummed);
    AudioFrame(0.02);
    Up(touch);
    AudioFrame(0.02);
    // Two buttons come: one under the drumming finger, one elsewhere.
    TouchProbe* under = Button("under", drummed);
    TouchProbe* other = Button("other", elsewhere);
    AudioFrame(0.02);
    AudioFrame(0.02);
    // The run goes on where it began: not taken.
    touch = Down(m_Interface, drummed);
    AudioFrame(0.02);
    EXPECT_FALSE(under->pressed) << "a button that came under a run of taps took one";
    Up(touch);
    AudioFrame(0.02);
    // A quick tap elsewhere, on a button in place when it began: taken.
    touch = Down(m_Interface, elsewhere);
    AudioFrame(0.02);
    EXPECT_TRUE(other->pressed) << "a quick tap on a button in place was refused";
    Up(touch);
    AudioFrame(0.02);
    // Once the run is over, the button under it takes a tap.
    RunFor(0.4);
    Tap(m_Interface, drummed);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"down other", "up other", "down under", "up under"}));
}

// A button whose press set a screen coming in or going out takes no tap
// until the screen is in place: a double tap on a toggle does not open and
// close its screen at once.
TEST_F(TouchInputTest, AButtonTakesNoTapWhileTheScreenItsPressMovedComesInOrGoesOut)
{
    Title();
    MenuPanel* screen = Panel("Screen");
    screen->ShowDuration = screen->HideDuration = 0.5f;
    ScreenOpener* opener = Add<ScreenOpener>("Opener", [&](ScreenOpener* b) {
        b->get_transform()->set_position(V(90.0f, 95.0f));
        b->get_gameObject()->set_layer(kInterfaceLayer);
        b->hitHalfWidth = 0.5f;
        b->screen = screen;
    });
    Settle();
    const QE::Vector3 at = opener->get_transform()->get_position();
    // Two taps 0.06 s apart, as the screen comes in; two once it is in
    // place, as it goes out; and one once it is out.
    Tap(m_Interface, at, 0.02);
    Tap(m_Interface, at, 0.6);
    EXPECT_TRUE(screen->get_IsShown());
    Tap(m_Interface, at, 0.02);
    Tap(m_Interface, at, 0.6);
    EXPECT_FALSE(screen->get_IsShown());
    Tap(m_Interface, at);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"show", "hide", "show"}));
    EXPECT_TRUE(screen->get_IsShown());
}

// A screen in place takes the tap on the frame it settles: a button on a
// screen sliding in takes no touch read on a frame at whose end it is still
// on its way, and takes the one read on the frame drawn with it in place.
// Each frame a new finger comes down where the screen comes to rest.
TEST_F(TouchInputTest, AScreenTakesTheTapOnTheFrameItSettles)
{
    Title();
    MenuPanel* screen = Panel("Sliding");
    TouchProbe* button = Button("on screen", V(100.0f, 100.0f), kInterfaceLayer, 20.0f);
    button->get_transform()->set_parent(screen->get_transform());
    button->get_transform()->set_localPosition(V(0.0f, 0.0f, 0.0f));
    Settle();
    screen->Show();
    const QE::Vector3 rest = m_Interface->ViewportToWorldPoint(screen->ShownPoint);
    bool wasInPlace = false;
    for (int frame = 0; frame < 10 && !button->pressed; ++frame)
    {
        Down(m_Interface, rest);
        AudioFrame(0.02);
        const QE::Vector3 at = screen->get_transform()->get_position();
        const bool inPlace = std::fabs(at.x - rest.x) < 1e-4f && std::fabs(at.y - rest.y) < 1e-4f;
        EXPECT_EQ(button->pressed, inPlace && !wasInPlace) << "frame " << frame << " at y " << at.y;
        wasInPlace = inPlace;
    }
    EXPECT_TRUE(button->pressed);
}

// A touch that lands on a button is the button's until its finger lifts:
// it never holds the screen, and it leaves the hold of another finger as it
// is (a tap on a button beside a held screen would otherwise let go of the
// hold and press it again: a jump of its own).
TEST_F(TouchInputTest, AHeldScreenIsThePlayersInputUnlessOnlyButtonTouchesAreDownOrTheRunIsPaused)
{
    UseInputPlayer();
    AddController([](GameController* c) {
        c->interfaceMask = QE::LayerMask{1 << kInterfaceLayer};
        c->ScreenHeld = static_cast<PlayerHandler*>(mrt::DelegateNew(
            mrt::GetClass<PlayerHandler>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<HeldProbe>(), "OnHeld", 1, 2)));
    });
    ReachPlaying();
    TouchProbe* button = Button("button", V(100.0f, 100.0f));
    Settle();
    ASSERT_FALSE(InputPlayer::inputs.empty());
    EXPECT_EQ(InputPlayer::inputs.back(), 0) << "nothing held";

    // Held away from any button: 1 and the event, every frame.
    const uint64_t screen = TouchRoad::Down(20.0f, 20.0f);
    m_Down.push_back(screen);
    InputPlayer::inputs.clear();
    for (int i = 0; i < 3; ++i)
        AudioFrame();
    EXPECT_EQ(InputPlayer::inputs, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(HeldProbe::held, 3);

    // A second finger taps the button: the button is pressed, and the
    // screen's hold goes on through the tap and after it.
    const uint64_t onButton = Down(m_Interface, V(100.0f, 100.0f));
    InputPlayer::inputs.clear();
    AudioFrame();
    AudioFrame();
    EXPECT_TRUE(button->pressed);
    Up(onButton);
    AudioFrame();
    EXPECT_FALSE(button->pressed);
    EXPECT_EQ(InputPlayer::inputs, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(HeldProbe::held, 6);
    Up(screen);
    AudioFrame();
    EXPECT_EQ(InputPlayer::inputs.back(), 0);

    // A finger on a button alone holds nothing: while the button holds it,
    // once the button has gone with the tap (it is switched off), and on a
    // button whose screen still slides in (which takes no tap yet), until
    // the finger lifts.
    Settle();
    const int heldBefore = HeldProbe::held;
    struct Case
    {
        const char* what;
        std::function<void()> during;  // after the touch's first frame
        std::function<void()> before;  // before the touch begins
    };
    const Case cases[] = {
        {"held", [] {}, [] {}},
        {"gone", [&] { button->get_gameObject()->SetActive(false); }, [] {}},
        {"coming in",
         [] {},
         [&] {
             TweenManager::To(button->get_transform(), 5.0f,
                              TweenConfig::New()->Position(V(100.0f, 100.5f), false));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.before();
        const uint64_t touch = Down(m_Interface, V(100.0f, 100.0f));
        InputPlayer::inputs.clear();
        AudioFrame();
        c.during();
        AudioFrame();
        AudioFrame();
        EXPECT_EQ(InputPlayer::inputs, (std::vector<int32_t>{0, 0, 0}));
        EXPECT_EQ(HeldProbe::held, heldBefore);
        Up(touch);
        AudioFrame();
        TweenManager::KillAllTweensWithTarget(button->get_transform());
        button->get_transform()->set_position(V(100.0f, 100.0f));
        button->get_gameObject()->SetActive(true);
        Settle();
    }
    // The finger's next touch, away from the buttons, holds the screen.
    const uint64_t again = TouchRoad::Down(20.0f, 20.0f);
    m_Down.push_back(again);
    InputPlayer::inputs.clear();
    AudioFrame();
    EXPECT_EQ(InputPlayer::inputs, (std::vector<int32_t>{1}));

    // Paused: 0, no event.
    m_Controller->SetPaused(true);
    const int heldPaused = HeldProbe::held;
    InputPlayer::inputs.clear();
    AudioFrame();
    AudioFrame();
    EXPECT_EQ(InputPlayer::inputs, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(HeldProbe::held, heldPaused);
    m_Controller->SetPaused(false);
}

TEST_F(TouchInputTest, InputBlockersStopTouchesAndTheHeldScreen)
{
    UseInputPlayer();
    AddController([](GameController* c) { c->interfaceMask = QE::LayerMask{1 << kInterfaceLayer}; });
    ReachPlaying();
    TouchProbe* button = Button("button", V(100.0f, 100.0f));
    mrt::String* key = mrt::StringNew("shop");
    Settle();
    m_Controller->AddInputBlocker(key);
    m_Controller->AddInputBlocker(mrt::StringNew("shop"));
    EXPECT_EQ(ListCount(m_Controller->inputBlockers), 1) << "a key is added once";
    InputPlayer::inputs.clear();
    const uint64_t touch = Down(m_Interface, V(100.0f, 100.0f));
    AudioFrame();
    EXPECT_FALSE(button->pressed);
    EXPECT_TRUE(InputPlayer::inputs.empty()) << "no input level is set while blocked";
    Up(touch);
    AudioFrame();
    m_Controller->RemoveInputBlocker(mrt::StringNew("shop"));
    EXPECT_EQ(ListCount(m_Controller->inputBlockers), 0);
    Up(Down(m_Interface, V(100.0f, 100.0f)));
    AudioFrame();
    AudioFrame();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"down button", "up button"}));
}

TEST_F(TouchInputTest, ADragMovesTheButtonByTheWorldMovementAtItsDepthSinceTheLastMove)
{
    Title();
    Button("a", V(99.0f, 100.0f));
    Settle();
    const uint64_t touch = Down(m_Interface, V(99.0f, 100.0f));
    AudioFrame();
    ExpectNear(g_PointAtDown, V(99.0f, 100.0f, 0.0f));
    const QE::Vector3 p1 = Pixel(m_Interface, V(100.0f, 100.0f));
    TouchRoad::Move(touch, p1.x, p1.y);
    AudioFrame();
    const QE::Vector3 p2 = Pixel(m_Interface, V(100.5f, 99.0f));
    TouchRoad::Move(touch, p2.x, p2.y);
    AudioFrame();
    AudioFrame();
    ASSERT_EQ(g_Moves.size(), 2u) << "a stationary touch sends nothing";
    ExpectNear(g_Moves[0], V(1.0f, 0.0f, 0.0f));
    ExpectNear(g_Moves[1], V(0.5f, -1.0f, 0.0f));
    Up(touch);
    AudioFrame();
    EXPECT_EQ(g_Log.back(), "up a");
}

TEST_F(TouchInputTest, ABeginWhileTrackingEndsTheFirstButtonBeforeTheSecondBegins)
{
    Title();
    TouchProbe* a = Button("a", V(99.0f, 100.0f));
    TouchProbe* b = Button("b", V(101.0f, 100.0f));
    TouchDragTracker* tracker = TouchDragTracker::New();
    tracker->Begin(a, m_Interface, 10.0f, 10.0f);
    tracker->Begin(b, m_Interface, 30.0f, 10.0f);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"down a", "up a", "down b"}));
    EXPECT_EQ(tracker->get_Target(), b);
    tracker->End();
    EXPECT_EQ(tracker->get_Target(), nullptr);
}

TEST_F(TouchInputTest, TheNearestButtonOnTheRayWinsAndTiesDependOnTheProjection)
{
    Title();
    QE::Camera* perspective = gametest::NewOrthographicCamera("Perspective", 100.0f, 100.0f, 5.0f, false);
    m_Objects.push_back(perspective->get_gameObject()->GetInstanceID());
    static_cast<::Camera*>(perspective->m_CachedPtr)->SetOrthographic(false);

    // Through a camera, the button nearest to the touch's ray wins, whatever
    // its place in the list.
    const QE::Vector3 centre = V(200.0f, 200.0f, 0.0f);
    struct Case
    {
        bool orthographic;
        QE::Vector3 first, second;
        const char* winner;
    };
    const Case cases[] = {
        {false, V(100.2f, 100.0f), V(99.5f, 100.0f), "first"},
        {false, V(100.6f, 100.0f), V(99.7f, 100.0f), "second"},
        {true, V(100.2f, 100.2f), V(100.5f, 100.5f), "first"},
        {true, V(100.5f, 100.5f), V(100.2f, 100.2f), "second"},
    };
    for (const Case& c : cases)
    {
        TouchProbe* first = Button("first", c.first, kGrabLayer, 1.0f);
        TouchProbe* second = Button("second", c.second, kGrabLayer, 1.0f);
        QE::Camera* camera = c.orthographic ? m_Interface : perspective;
        Settle();
        ASSERT_TRUE(m_Controller->TryGrab(0, camera, 1 << kGrabLayer, centre));
        EXPECT_EQ(Held(0) != nullptr ? TouchProbe::Name(Held(0)) : std::string("none"), c.winner)
            << "orthographic " << c.orthographic;
        m_Controller->Release(0);
        first->get_gameObject()->SetActive(false);
        second->get_gameObject()->SetActive(false);
    }
    EXPECT_FALSE(m_Controller->TryGrab(0, perspective, 1 << kGrabLayer, centre)) << "no button in the mask";

    // On equal distances the later button takes the perspective camera's
    // hit, while on the orthographic camera the earlier keeps it.
    TouchProbe* a = Button("a", V(0.5f, 0.5f, 0.0f), kGrabLayer, 1.0f);
    TouchProbe* b = Button("b", V(-0.5f, -0.5f, 0.0f), kGrabLayer, 1.0f);
    const QE::Ray ray{V(0.0f, 0.0f, -10.0f), V(0.0f, 0.0f, 1.0f)};
    for (QE::Camera* camera : {perspective, m_Interface})
    {
        float best = FLT_MAX;
        ASSERT_TRUE(GameController::HitTest(ray, a, camera, best));
        EXPECT_EQ(GameController::HitTest(ray, b, camera, best), camera == perspective);
    }
}

TEST_F(TouchInputTest, FingersBeyondTheSlotsAreIgnored)
{
    Title();
    TouchProbe* a = Button("a", V(100.0f, 100.0f));
    Settle();
    const QE::Vector3 p = Pixel(m_Interface, V(100.0f, 100.0f));
    for (int32_t finger : {10, 11, -1})
    {
        EXPECT_FALSE(m_Controller->TouchBegan(finger, p)) << finger;
        m_Controller->TouchMoved(finger, p);
        m_Controller->Release(finger);
    }
    EXPECT_FALSE(a->pressed);
    EXPECT_TRUE(m_Controller->TouchBegan(9, p));
    EXPECT_EQ(Held(9), a);
    m_Controller->Release(9);
    EXPECT_FALSE(a->pressed);
}

TEST_F(TouchInputTest, TheBackActionPressesTheLastBackButtonOrFallsBackByState)
{
    Title();
    InputManager* input = m_Touches.GetInput();
    // No back button: at the title the game quits.
    m_Controller->OnBackPressed();
    EXPECT_TRUE(input->GetShouldQuit());
    input->SetShouldQuit(false);

    // The last registered back button gets the press; the submit action
    // presses the last submit button.
    TouchProbe* back1 = Button("back1", V(0.0f, 0.0f));
    TouchProbe* back2 = Button("back2", V(0.0f, 0.0f));
    TouchProbe* submit = Button("submit", V(0.0f, 0.0f));
    back1->isBackButton = back2->isBackButton = true;
    submit->isAltBackButton = true;
    m_Controller->OnBackPressed();
    m_Controller->OnSubmitPressed();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"down back2", "down submit"}));
    ExpectNear(g_PointAtDown, V(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(input->GetShouldQuit());

    // Ignored while the focus is on.
    g_Log.clear();
    m_Controller->SetInputFocus(true);
    m_Controller->OnBackPressed();
    EXPECT_TRUE(g_Log.empty());
    m_Controller->SetInputFocus(false);

    // No back button in a run: nothing happens.
    for (TouchProbe* b : {back1, back2, submit})
        b->get_gameObject()->SetActive(false);
    m_Controller->StartRun();
    ASSERT_TRUE(RunUntil(State::kStatePlaying, 4.0));
    m_Controller->OnBackPressed();
    m_Controller->OnSubmitPressed();
    EXPECT_EQ(m_Controller->State, State::kStatePlaying);
    EXPECT_FALSE(input->GetShouldQuit());
}

TEST_F(TouchInputTest, TurningTheFocusOffDuringItsFadeInFadesOutFromTheOpacityReached)
{
    QE::Renderer* overlay = nullptr;
    Title([&](GameController* c) {
        Quarn::GameObject& object = Track(NewGameObject("Overlay"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->AddComponent<QE::MeshFilter>();
        overlay = wrapper->AddComponent<QE::MeshRenderer>();
        Quarn::Material* material = Produce<Quarn::Material>();
        material->GetSavedProperties().m_Colors[FastPropertyName(
            QE::Shader::PropertyToID(mrt::StringNew(GameLiterals::kFocusOverlayColorProperty)))] =
            Quarn::QuarnSavedColor{1.0f, 1.0f, 1.0f, 0.0f};
        overlay->set_material(Wrap<QE::Material>(material));
        c->focusOverlay = overlay;
        c->focusMask = QE::LayerMask{1 << kGrabLayer};
    });
    EXPECT_FALSE(Enabled(overlay)) << "off until the focus is on";
    mrt::String* property = mrt::StringNew(GameLiterals::kFocusOverlayColorProperty);
    auto alpha = [&] { return overlay->get_material()->GetColor(property).a; };

    m_Controller->SetInputFocus(true);
    EXPECT_TRUE(m_Controller->get_InputFocus());
    EXPECT_TRUE(Enabled(overlay));
    EXPECT_EQ(m_Controller->touchMask.m_Mask, 1 << kGrabLayer);
    RunFor(0.24);
    const float reached = alpha();
    EXPECT_NEAR(reached, 0.48f, 0.05f);

    m_Controller->SetInputFocus(false);
    EXPECT_EQ(m_Controller->touchMask.m_Mask, -1);
    AudioFrame();
    EXPECT_LT(alpha(), reached);
    EXPECT_GT(alpha(), reached - 0.1f) << "no jump to either end";
    RunFor(0.1);
    EXPECT_NEAR(alpha(), reached - 0.24f, 0.06f);
    RunFor(0.2);
    EXPECT_FALSE(Enabled(overlay)) << "the fade out ends with the overlay off";

    // A full fade in ends opaque.
    m_Controller->SetInputFocus(true);
    m_Controller->SetInputFocus(true);
    RunFor(0.6);
    EXPECT_NEAR(alpha(), 1.0f, 1e-5f);
    EXPECT_TRUE(Enabled(overlay));
}
} // namespace
} // namespace touchtest
