// The button base: registration with the controller while enabled, the
// pressed state with its throbbing scale and grey tint, release and the
// next-frame follow-up of a touch move, the click, and a held button let go
// when it is disabled.
#include "MenuTestSupport.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/frontend/TouchDragTracker.h"
#include "game/frontend/menus/MenuButton.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/Shader.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <cmath>
#include <string>
#include <vector>

namespace menutest
{
namespace
{
std::vector<std::string> g_Calls;
} // namespace

// A button that records its touch-up and its touch-move follow-up.
struct RecordingButton : MenuButton
{
    void Constructor() { MenuButton::Constructor(); }
    void OnTouchUp()
    {
        g_Calls.push_back("up");
        MenuButton::OnTouchUp();
    }
    void OnMoveFollowUp() { g_Calls.push_back("follow-up"); }
};

// Callback targets.
struct ClickRecorder : mrt::Object
{
    static void First() { g_Calls.push_back("first"); }
    static void Second() { g_Calls.push_back("second"); }
};
} // namespace menutest

MRT_CLASS(menutest::RecordingButton, Game::MenuButton, "Game.dll", "", "RecordingButton")
{
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Method<&menutest::RecordingButton::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&menutest::RecordingButton::OnTouchUp>("OnTouchUp", kOverride);
    c.Method<&menutest::RecordingButton::OnMoveFollowUp>(GameLiterals::kButtonMoveFollowUp, kOverride);
}

MRT_CLASS(menutest::ClickRecorder, mrt::Object, "Game.dll", "", "ClickRecorder")
{
    c.Method<&menutest::ClickRecorder::First>("First");
    c.Method<&menutest::ClickRecorder::Second>("Second");
}

namespace menutest
{
namespace
{
PanelCallback* Callback(const char* name)
{
    return static_cast<PanelCallback*>(mrt::DelegateNew(
        mrt::GetClass<PanelCallback>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<ClickRecorder>(), name, 0, 0)));
}

// The gizmo's wire box, caught at the internal call that draws it (the
// player's own draws nothing). The call's slot keeps the first function it
// resolves: no other test of this program draws gizmos.
constexpr const char* kDrawWireCube = "QuarnEngine.Gizmos::INTERNAL_CALL_DrawWireCube";
QE::Vector3 s_Box[2];
void RecordWireCube(QE::Vector3& centre, QE::Vector3& size)
{
    s_Box[0] = centre;
    s_Box[1] = size;
}

class MenuButtonTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_Calls.clear();
        MakeTintedShader();
        m_Controller = AddController();
        // A button drawn by its own renderer (main colour) and a child's
        // (tint colour), at scale 2.
        Quarn::GameObject& object = Track(CreateGameObjectWithComponents("Button", "Transform", "MeshRenderer", nullptr));
        object.Activate();
        SetMaterial(object, NewMaterial(QE::Color(0.2f, 0.4f, 0.6f, 1.0f)), m_Plain);
        Quarn::GameObject& child = Track(CreateGameObjectWithComponents("Icon", "Transform", "MeshRenderer", nullptr));
        child.Activate();
        // With a tint colour, the tint is animated and the main colour is not.
        SetMaterial(child, NewMaterial(QE::Color(1, 1, 1, 1), QE::Color(0.9f, 0.1f, 0.1f, 1.0f), true), m_Tinted);
        child.GetTransformPtr()->SetParent(object.GetTransformPtr());
        m_Button = Script<RecordingButton>(object);
        m_Button->get_transform()->set_localScale(V(2, 2, 2));
    }
    void TearDown() override
    {
        // The shader's programs belong to the device: the shader goes first.
        for (Shader* shader : {m_Plain, m_Tinted})
        {
            Forget(shader);
            DestroySingleObject(shader);
        }
        MenuTest::TearDown();
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // A shader with a main and a tint colour, built on a recording device:
    // materials drawn with it have both colour properties.
    void MakeTintedShader()
    {
        m_SavedCaps = GetGraphicsCaps();
        m_Device = RecordingGfxDevice::Create(kGfxRendererOpenGLES3x);
        m_Device->programCreation = RecordingGfxDevice::kCreateSupported;
        SetGfxDevice(m_Device);
        GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        gles.platformTagCount = 0;
        gles.platformTags[gles.platformTagCount++] = "gles ";
        const std::string programs = "Program \"vp\" { SubProgram \"gles \" { \"v\" } } "
                                     "Program \"fp\" { SubProgram \"gles \" { \"f\" } }";
        m_Plain = Produce<Shader>();
        m_Plain->SetScriptText("Shader \"Plain\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { " +
                               programs + " } } }");
        m_Tinted = Produce<Shader>();
        m_Tinted->SetScriptText("Shader \"Tinted\" { Properties { _Color (\"c\", Color) = (1,1,1,1) "
                                "_TintColor (\"t\", Color) = (1,1,1,1) } SubShader { Pass { " +
                                programs + " } } }");
    }
    static void SetMaterial(Quarn::GameObject& object, Quarn::Material* material, Shader* shader)
    {
        material->SetShaderPPtr(PPtr<Shader>(shader->GetInstanceID()));
        auto* renderer = object.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterialID(0, material->GetInstanceID());
    }
    std::vector<QE::Color> Colours()
    {
        std::vector<QE::Color> colours;
        mrt::ArrayOf<QE::Renderer*>* renderers = m_Button->GetRenderers();
        colours.push_back(renderers->Items()[0]->get_sharedMaterial()->GetColor(Str("_Color")));
        colours.push_back(renderers->Items()[1]->get_sharedMaterial()->GetColor(Str("_TintColor")));
        return colours;
    }
    int32_t Registered(MenuButton* button) { return ListIndexOf(m_Controller->touchButtons, button); }

    GameController* m_Controller = nullptr;
    RecordingButton* m_Button = nullptr;
    GraphicsCaps m_SavedCaps;
    RecordingGfxDevice* m_Device = nullptr;
    Shader* m_Plain = nullptr;
    Shader* m_Tinted = nullptr;
};

TEST_F(MenuButtonTest, AnEnabledButtonIsRegisteredAndTheDefaultsHold)
{
    EXPECT_EQ(m_Button->hitHalfWidth, 2.0f);
    EXPECT_EQ(m_Button->order, -1);
    EXPECT_EQ(Registered(m_Button), 0);
    m_Button->set_enabled(false);
    EXPECT_EQ(Registered(m_Button), -1);
    m_Button->set_enabled(true);
    EXPECT_EQ(Registered(m_Button), 0);

    // A half height of 0 or less is the half width: a square hit area, and
    // the gizmo (a wire box round the hit area) is a square.
    void* playerDraws = mrt::ResolveInternalCall(kDrawWireCube);
    mrt::RegisterInternalCall(kDrawWireCube, reinterpret_cast<void*>(&RecordWireCube));
    m_Button->get_transform()->set_position(V(1, 2, 3));
    m_Button->hitOffset = V(0.5f, 0, 0);
    const struct
    {
        float halfHeight;
        float used;
    } cases[] = {{0.0f, 2.0f}, {-1.0f, 2.0f}, {0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        m_Button->hitHalfHeight = c.halfHeight;
        EXPECT_EQ(m_Button->HitHalfHeight(), c.used) << c.halfHeight;
        m_Button->OnDrawGizmos();
        tweentest::ExpectNear(s_Box[0], V(1.5f, 2, 3));
        tweentest::ExpectNear(s_Box[1], V(4.0f, 2.0f * c.used, 0));
    }
    mrt::RegisterInternalCall(kDrawWireCube, playerDraws);
}

TEST_F(MenuButtonTest, APressThrobsAndTintsAndTheReleaseRestoresScaleAndColours)
{
    const std::vector<QE::Color> before = Colours();
    MenuButton::CallOnTouchDown(m_Button, V(0, 0, 0));
    EXPECT_TRUE(m_Button->pressed);
    Tween* effect = m_Button->scaleTween;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(ListCount(m_Button->tintTweens), 2);

    // A second touch-down while pressed does not restart the effect.
    MenuButton::CallOnTouchDown(m_Button, V(0, 0, 0));
    EXPECT_EQ(m_Button->scaleTween, effect);

    RunFrame(0.2);
    EXPECT_GT(std::abs(m_Button->get_transform()->get_localScale().x - 2.0f), 0.01f) << "the button throbs";
    const std::vector<QE::Color> pressedColours = Colours();
    EXPECT_GT(std::abs(pressedColours[0].b - before[0].b), 0.01f) << "the main colour throbs";
    EXPECT_GT(std::abs(pressedColours[1].r - before[1].r), 0.01f) << "the tint colour throbs";
    ExpectColor(m_Button->GetRenderers()->Items()[1]->get_sharedMaterial()->GetColor(Str("_Color")), QE::Color(1, 1, 1, 1));

    MenuButton::CallOnTouchUp(m_Button);
    EXPECT_FALSE(m_Button->pressed);
    RunFrame(0.05);
    RunFrame(0.05);
    tweentest::ExpectNear(m_Button->get_transform()->get_localScale(), V(2, 2, 2));
    const std::vector<QE::Color> after = Colours();
    ExpectColor(after[0], before[0]);
    ExpectColor(after[1], before[1]);
    EXPECT_EQ(tweentest::TweenTest::Registered(), 0) << "the finished tweens are gone";

    // A new press starts a fresh effect.
    MenuButton::CallOnTouchDown(m_Button, V(0, 0, 0));
    EXPECT_NE(m_Button->scaleTween, effect);
    MenuButton::CallOnTouchUp(m_Button);
}

TEST_F(MenuButtonTest, AMoveIsFollowedUpNextFrameUnlessTheTouchEndsFirst)
{
    MenuButton::CallOnTouchDown(m_Button, V(0, 0, 0));
    MenuButton::CallOnTouchMove(m_Button, V(0.5f, 0, 0));
    EXPECT_TRUE(g_Calls.empty());
    RunFrame();
    EXPECT_EQ(g_Calls, std::vector<std::string>{"follow-up"});
    g_Calls.clear();

    MenuButton::CallOnTouchMove(m_Button, V(0.5f, 0, 0));
    MenuButton::CallOnTouchUp(m_Button);
    RunFrame();
    RunFrame();
    EXPECT_EQ(g_Calls, std::vector<std::string>{"up"}) << "the release cancelled the follow-up";
    g_Calls.clear();

    // A release while not pressed still cancels pending calls.
    MenuButton::CallOnTouchMove(m_Button, V(0.5f, 0, 0));
    m_Button->Release();
    RunFrame();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(MenuButtonTest, ClickPlaysTheSoundAndRunsTheCallbackChainInOrder)
{
    m_Button->Click();
    AddAudio();
    RunFrame();
    m_Button->Click();
    EXPECT_EQ(OneShots(), 0) << "no click sound set";
    m_Button->clickSound = NewSound();
    m_Button->onClick = PanelCallback::Combine(Callback("First"), Callback("Second"));
    m_Button->Click();
    EXPECT_EQ(OneShots(), 1);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(MenuButtonTest, DisablingAHeldButtonLetsGoOfItOnce)
{
    // A finger grabs the button as the dispatcher does: the slot presses
    // it, and it leaves the list while held.
    TouchDragTracker* slot = m_Controller->dragSlots->Items()[3];
    slot->Begin(m_Button, m_Controller->interfaceCamera, 10.0f, 20.0f);
    ListRemoveAt(m_Controller->touchButtons, Registered(m_Button));
    EXPECT_TRUE(m_Button->pressed);
    EXPECT_EQ(slot->get_Target(), m_Button);

    m_Button->set_enabled(false);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"up"});
    EXPECT_FALSE(m_Button->pressed);
    EXPECT_EQ(slot->get_Target(), nullptr);
    EXPECT_EQ(Registered(m_Button), -1) << "not back in the list until enabled";
    m_Button->set_enabled(true);
    EXPECT_EQ(Registered(m_Button), 0);
    EXPECT_EQ(g_Calls.size(), 1u);
}

TEST_F(MenuButtonTest, ADragMovesByTheWorldDistanceAtTheButtonsDepth)
{
    // The camera looks along z from z = -10: the button at z = 4 lies 14
    // units in front of it, where the touch's screen points meet its plane.
    QE::Camera* camera = m_Controller->interfaceCamera;
    m_Button->get_transform()->set_position(V(0, 0, 4));
    TouchDragTracker* slot = m_Controller->dragSlots->Items()[0];
    slot->Begin(m_Button, camera, 10.0f, 20.0f);
    EXPECT_NEAR(slot->get_Depth(), 14.0f, 1e-4f);
    tweentest::ExpectNear(slot->lastPoint, camera->ScreenToWorldPoint(V(10, 20, 14)));
    EXPECT_NEAR(slot->lastPoint.z, 4.0f, 1e-4f);
    slot->Move(30.0f, 20.0f, slot->get_Depth());
    tweentest::ExpectNear(slot->lastPoint, camera->ScreenToWorldPoint(V(30, 20, 14)));
    RunFrame();
    EXPECT_EQ(g_Calls, std::vector<std::string>{"follow-up"});
    slot->End();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"follow-up", "up"}));
}
} // namespace
} // namespace menutest
