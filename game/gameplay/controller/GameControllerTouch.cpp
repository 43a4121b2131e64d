// The game controller's touch input: the registered touch buttons and the
// fingers that hold them, the held screen as the player's input, the back
// and submit actions, the input focus and its overlay's fade, and the input
// blockers.
#include "game/gameplay/controller/GameController.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameControllerInternal.h"
#include "game/gameplay/player/Player.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/device/Screen.h"
#include "scriptapi/engine/MeshBindings.h"
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using QE::Vector3;

using namespace GameControllerInternal;

namespace
{
// The screen an object belongs to: its nearest panel (itself included), or
// the root of its hierarchy when no panel holds it.
QE::Transform* ScreenOf(QE::Transform* transform)
{
    for (QE::Transform* at = transform; at != nullptr; at = at->get_parent())
        if (at->get_parent() == nullptr || Exists(at->get_gameObject()->GetComponent<MenuPanel>()))
            return at;
    return nullptr;
}

// Whether the transform is the ancestor's or lies under it.
bool IsUnder(QE::Transform* transform, QE::Transform* ancestor)
{
    for (QE::Transform* at = transform; at != nullptr; at = at->get_parent())
        if (at == ancestor)
            return true;
    return false;
}

// The world box of a mesh filter's mesh.
bool WorldBox(QE::MeshFilter* filter, QE::Bounds& box)
{
    QE::Mesh* mesh = filter->get_mesh();
    if (!Exists(mesh))
        return false;
    const QE::Bounds local = mesh->get_bounds();
    const Vector3 c = local.m_Center, e = local.m_Extents;
    // An empty mesh draws nothing.
    if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f)
        return false;
    QE::Transform* transform = filter->get_transform();
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3 at = transform->TransformPoint(Vector3(c.x + ((corner & 1) != 0 ? e.x : -e.x),
                                                             c.y + ((corner & 2) != 0 ? e.y : -e.y),
                                                             c.z + ((corner & 4) != 0 ? e.z : -e.z)));
        if (corner == 0)
            box = QE::Bounds(at, Vector3(0.0f, 0.0f, 0.0f));
        else
            box.Encapsulate(at);
    }
    return true;
}

// The pictures on the layers of a mask that a touch's ray meets: what the
// screens draw at the touch's point, and how near the camera.
class ScreenCover
{
public:
    ScreenCover() = default;
    ScreenCover(QE::Ray ray, int32_t mask) : m_Ray(ray), m_Mask(mask), m_Filters(FindAll<QE::MeshFilter>()) {}

    // Whether a picture is drawn in front of the button at the point: one of
    // another screen nearer the camera, or a card its own screen shows over
    // it (About's, well in front of the screen's buttons). The button's own
    // pictures and its screen's own layers (a face or an icon just over it,
    // a backdrop behind it) do not hide it.
    bool Hides(MenuButton* button) const
    {
        // An open dialog is the answer the game waits for: the next tap is
        // its wherever it lies under (a card in front of it says what it
        // asks, as About's does).
        if (mrt::IsInstance(Checked(button), mrt::GetClass<DialogPanel>()) != nullptr)
            return false;
        QE::Transform* transform = button->get_transform();
        QE::Transform* screen = ScreenOf(transform);
        const Vector3 p = transform->get_position();
        const Vector3 d = m_Ray.m_Direction;
        const float depth = (p.x + button->hitOffset.x - m_Ray.m_Origin.x) * d.x +
                            (p.y + button->hitOffset.y - m_Ray.m_Origin.y) * d.y +
                            (p.z + button->hitOffset.z - m_Ray.m_Origin.z) * d.z;
        bool hidden = false;
        Each([&](QE::Transform* picture, float distance) {
            if (hidden || IsUnder(picture, transform))
                return;
            hidden = distance < depth - (ScreenOf(picture) != screen ? kDepthSlack : kCardDepth);
        });
        return hidden;
    }
    // Whether the ray meets a picture at all.
    bool Met() const
    {
        bool met = false;
        Each([&](QE::Transform*, float) { met = true; });
        return met;
    }

private:
    // Pictures of different screens lie this far apart at least; a screen's
    // own layers (a caption over a face) lie closer.
    static constexpr float kDepthSlack = 0.01f;
    // A screen's own layers lie within this of its buttons; a card it shows
    // over them lies farther in front.
    static constexpr float kCardDepth = 0.2f;

    // Calls visit with each shown picture the ray meets and its distance
    // along the ray.
    template<class Visit>
    void Each(Visit&& visit) const
    {
        for (int64_t i = 0; m_Filters != nullptr && i < int64_t(m_Filters->Length()); ++i)
        {
            QE::MeshFilter* filter = m_Filters->Items()[i];
            if (!Exists(filter))
                continue;
            QE::GameObject* object = filter->get_gameObject();
            if ((m_Mask & (1 << (object->get_layer() & 31))) == 0 || !object->get_activeInHierarchy())
                continue;
            QE::Bounds box;
            float distance = 0.0f;
            if (WorldBox(filter, box) && box.IntersectRay(m_Ray, distance))
                visit(filter->get_transform(), distance);
        }
    }

    QE::Ray m_Ray{};
    int32_t m_Mask = 0;
    mrt::ArrayOf<QE::MeshFilter*>* m_Filters = nullptr;
};

// The panels whose screens are coming in or going out.
mrt::corlib::List<QE::Transform*>* MovingScreens()
{
    mrt::corlib::List<QE::Transform*>* moving = NewList<QE::Transform>();
    mrt::ArrayOf<MenuPanel*>* panels = FindAll<MenuPanel>();
    for (int64_t i = 0; i < int64_t(panels->Length()); ++i)
    {
        MenuPanel* panel = panels->Items()[i];
        if (Exists(panel) && MenuButton::IsComingIn(panel->get_transform()))
            ListAdd(moving, panel->get_transform());
    }
    return moving;
}
} // namespace

// ---------------------------------------------------------------------------
// Touch buttons

void GameController::RegisterTouchButton(MenuButton* button)
{
    // A button registered again while it is in the list was shown all along:
    // it keeps the frame it came on.
    if (ListIndexOf(touchButtons, Checked(button)) < 0)
        button->shownFrame = touchFrame;
    ListAdd(touchButtons, button);
}

void GameController::CardClosed()
{
    for (int32_t i = 0; i < ListCount(Checked(touchButtons)); ++i)
        if (MenuButton* button = ListAt(touchButtons, i); Exists(button))
            button->shownFrame = touchFrame;
}

void GameController::UnregisterTouchButton(MenuButton* button)
{
    const int32_t index = ListIndexOf(touchButtons, button);
    if (index >= 0)
        ListRemoveAt(touchButtons, index);
    if (dragSlots == nullptr)
        mrt::RaiseNullReference();
    for (int64_t i = 0; i < int64_t(dragSlots->Length()); ++i)
    {
        TouchDragTracker* slot = dragSlots->Items()[i];
        if (slot != nullptr && slot->get_Target() == button)
        {
            slot->End();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Touch input

TouchDragTracker* GameController::Slot(int32_t finger)
{
    if (dragSlots == nullptr)
        mrt::RaiseNullReference();
    // A finger beyond the slots has no hold to keep.
    if (finger < 0 || int64_t(finger) >= int64_t(dragSlots->Length()))
        return nullptr;
    return Checked(dragSlots->Items()[finger]);
}

bool GameController::AnyButtonHeld()
{
    for (int64_t i = 0; i < int64_t(Checked(dragSlots)->Length()); ++i)
    {
        TouchDragTracker* slot = dragSlots->Items()[i];
        if (slot != nullptr && Exists(slot->get_Target()))
            return true;
    }
    return false;
}

namespace
{
// Whether the last grab pressed a button (the main thread's touch handling
// alone grabs). A pressed button may be gone from its finger's slot at once:
// a press that switches its own button off.
bool g_LastGrabPressed = false;
// The finger whose touch pressed an open dialog (its card), while it is
// down; -1 without one. Until that tap ends, the card it closes is still
// what the player sees and touches.
int32_t g_CardFinger = -1;

// A finger's bit among the button touches; fingers beyond the bits (which
// have no slot to hold a button either) have none.
int32_t FingerBit(int32_t finger) { return finger >= 0 && finger < 31 ? int32_t(1) << finger : 0; }

bool IsDown(int32_t phase) { return phase != 3 && phase != 4; }
} // namespace

bool GameController::ScreenHeldByFinger()
{
    const int32_t count = QE::Input::get_touchCount();
    if (count == 0)
        return !AnyButtonHeld();
    for (int32_t i = 0; i < count; ++i)
    {
        const QE::Touch touch = QE::Input::GetTouch(i);
        if (IsDown(touch.get_phase()) && (buttonFingers & FingerBit(touch.get_fingerId())) == 0)
            return true;
    }
    return false;
}

void GameController::FollowButtonTouches()
{
    // A touch that goes on (moved or stationary) keeps its mark; a finger
    // that lifted, or whose new touch begins, loses it (a beginning touch
    // gets its own when it lands on a button).
    int32_t going = 0;
    const int32_t count = QE::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const QE::Touch touch = QE::Input::GetTouch(i);
        if (touch.get_phase() == 1 || touch.get_phase() == 2)
            going |= FingerBit(touch.get_fingerId());
    }
    buttonFingers &= going;
}

bool GameController::InputKeepsState()
{
    const int32_t before = State;
    HandleInput();
    return State == before;
}

namespace
{
// Taps that follow each other closer than this at one place are one run of
// taps: a finger drumming where a screen comes up, not a tap aimed at the
// screen (which a player makes only after seeing it, a reaction's time
// later). A tap elsewhere is aimed, however soon it comes.
constexpr float TapRunGap = 0.3f;
// How far from where the last touch ended a touch still begins at its place:
// a part of the screen's longer side, about a fingertip.
constexpr float TapRunReach = 0.04f;
} // namespace

void GameController::FollowTapRun()
{
    mrt::ArrayOf<int32_t>* runs = Checked(tapRunFrames);
    const int64_t slots = int64_t(runs->Length());
    const float now = QE::Time::get_realtimeSinceStartup();
    const float reach = TapRunReach * float(std::max(QE::Screen::get_width(), QE::Screen::get_height()));
    const int32_t count = QE::Input::get_touchCount();
    bool down[32] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        const QE::Touch touch = QE::Input::GetTouch(i);
        const int32_t finger = touch.get_fingerId();
        const bool slotted = finger >= 0 && int64_t(finger) < slots && finger < 32;
        if (slotted)
            down[finger] = true;
        const Vector3 point(touch.m_Position.x, touch.m_Position.y, 0.0f);
        switch (touch.get_phase())
        {
        case 0: // began
            if (slotted)
            {
                const float dx = point.x - lastTapPoint.x, dy = point.y - lastTapPoint.y;
                const bool goesOn = now - lastTapEnded < TapRunGap && dx * dx + dy * dy <= reach * reach;
                runs->Items()[finger] = goesOn ? lastTapRunFrame : touchFrame;
            }
            break;
        case 3: // ended
        case 4: // cancelled
            lastTapEnded = now;
            lastTapPoint = point;
            lastTapRunFrame = slotted ? runs->Items()[finger] : touchFrame;
            break;
        default:
            break;
        }
    }
    // A finger that is not down has no run going on: its next touch (also
    // one handed to TouchBegan without the frame's touches) begins its own.
    for (int64_t f = 0; f < slots && f < 32; ++f)
        if (!down[f])
            runs->Items()[f] = touchFrame;
}

int32_t GameController::TapRunFrame(int32_t finger)
{
    mrt::ArrayOf<int32_t>* runs = Checked(tapRunFrames);
    return finger >= 0 && int64_t(finger) < int64_t(runs->Length()) ? runs->Items()[finger] : touchFrame;
}

void GameController::HandleInput()
{
    if (ListCount(Checked(inputBlockers)) > 0)
        return;
    const int32_t count = std::min(QE::Input::get_touchCount(), Statics().MaxTouches);
    bool began = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const QE::Touch touch = QE::Input::GetTouch(i);
        const Vector3 point(touch.m_Position.x, touch.m_Position.y, 0.0f);
        switch (touch.get_phase())
        {
        case 0: // began: after a grab, later beginning touches of the frame are ignored
            if (!began)
            {
                began = TouchBegan(touch.get_fingerId(), point);
                if (began)
                    buttonFingers |= FingerBit(touch.get_fingerId());
            }
            break;
        case 1: // moved
            TouchMoved(touch.get_fingerId(), point);
            break;
        case 3: // ended
        case 4: // cancelled
            Release(touch.get_fingerId());
            break;
        default: // stationary
            break;
        }
    }
    // While the tap that closed a card goes on, and on the frame it ends,
    // what the card covered comes up again: no touch that lands meanwhile
    // (or on the frame after, which still shows the card) presses it.
    if (g_CardFinger >= 0)
    {
        bool down = false;
        for (int32_t i = 0; i < QE::Input::get_touchCount(); ++i)
        {
            const QE::Touch touch = QE::Input::GetTouch(i);
            down = down || (touch.get_fingerId() == g_CardFinger && IsDown(touch.get_phase()));
        }
        CardClosed();
        if (!down)
            g_CardFinger = -1;
    }
    Player* player = Player::get_Current();
    if (!Exists(player))
        return;
    // Only a finger whose touch did not land on a button holds the screen:
    // a tap on a button while another finger holds the screen neither lets
    // go of that hold nor presses it again.
    const bool held = QE::Input::GetMouseButton(0) && ScreenHeldByFinger();
    if (State != kStatePaused && held)
    {
        Player::CallSetInput(player, 1);
        if (ScreenHeld != nullptr)
            ScreenHeld->Invoke(player);
    }
    else
        Player::CallSetInput(player, 0);
}

bool GameController::TouchBegan(int32_t finger, Vector3 point)
{
    // A finger beyond the slots cannot hold a button.
    if (Slot(finger) == nullptr)
        return false;
    g_LastGrabPressed = false;
    const bool taken = TryGrab(finger, interfaceCamera, interfaceMask.m_Mask & touchMask.m_Mask, point);
    PopupManager* popups = PopupManager::get_Instance();
    if (Exists(popups) && popups->get_IsShowing())
    {
        // No button took the touch: the popup up shows it was seen.
        if (!g_LastGrabPressed)
            popups->ShowTapSeen();
        return taken;
    }
    if (taken)
        return true;
    return TryGrab(finger, QE::Camera::get_main(), worldMask.m_Mask & touchMask.m_Mask, point);
}

void GameController::TouchMoved(int32_t finger, Vector3 point)
{
    TouchDragTracker* slot = Slot(finger);
    if (slot == nullptr || !Exists(slot->get_Target()))
        return;
    slot->Move(point.x, point.y, slot->get_Depth());
}

void GameController::Release(int32_t finger)
{
    TouchDragTracker* slot = Slot(finger);
    if (slot == nullptr || slot->get_Target() == nullptr)
        return;
    // A button destroyed while held is not put back.
    if (Exists(slot->get_Target()))
        ListAdd(touchButtons, slot->get_Target());
    slot->End();
}

bool GameController::TryGrab(int32_t finger, QE::Camera* camera, int32_t mask, Vector3 point)
{
    // Without the camera there is nothing to touch through it.
    if (!Exists(camera))
        return false;
    float best = FLT_MAX;
    const QE::Ray ray = camera->ScreenPointToRay(point);
    // Through the interface camera a screen drawn in front takes the touch
    // on its whole area: no button of a screen behind it at the point takes
    // part. The world's own objects do not hide its buttons.
    const ScreenCover cover = camera == interfaceCamera ? ScreenCover(ray, mask) : ScreenCover();
    MenuButton* found = nullptr;
    for (int32_t i = 0; i < ListCount(touchButtons); ++i)
    {
        MenuButton* button = ListAt(touchButtons, i);
        if (!Exists(button) || (mask & (1 << (button->get_gameObject()->get_layer() & 31))) == 0)
            continue;
        float distance = best;
        if (!HitTest(ray, button, camera, distance))
            continue;
        // A button covered at the point is not on screen there: once what
        // covers it goes (a card closed by this very tap), it comes up, and a
        // run of taps that began while it was covered does not press it.
        if (cover.Hides(button))
        {
            button->shownFrame = touchFrame;
            continue;
        }
        best = distance;
        found = button;
    }
    // A touch on a screen's picture away from its buttons presses nothing
    // (not a button behind it, not the world), unless a dialog waits for its
    // answer: its card takes a tap wherever it is drawn, not only on the
    // dialog's own rectangle.
    if (found == nullptr && cover.Met())
        found = camera == interfaceCamera ? WaitingDialog(mask) : nullptr;
    if (found == nullptr)
        return cover.Met();
    // A button that came up under the finger, or whose screen still slides,
    // grows or fades in, is not there to be pressed yet: the touch meant for
    // it presses nothing (not another button, not the scene behind).
    if (!found->TakesTouchesAt(TapRunFrame(finger)))
        return true;
    Release(finger);
    // Out of the list first: a button its own press switches off and on
    // again is back in the list, not lost.
    const int32_t index = ListIndexOf(touchButtons, found);
    if (index >= 0)
        ListRemoveAt(touchButtons, index);
    // The screens the press sets coming in or going out: the button takes
    // no tap until they are in place.
    mrt::corlib::List<QE::Transform*>* moving = MovingScreens();
    g_LastGrabPressed = true;
    if (mrt::IsInstance(found, mrt::GetClass<DialogPanel>()) != nullptr && found->onClick != nullptr)
        g_CardFinger = finger;
    Checked(Slot(finger))->Begin(found, camera, point.x, point.y);
    if (Exists(found))
        found->KeepMovedScreens(moving, MovingScreens());
    return true;
}

MenuButton* GameController::WaitingDialog(int32_t mask)
{
    for (int32_t i = 0; i < ListCount(touchButtons); ++i)
    {
        MenuButton* button = ListAt(touchButtons, i);
        if (!Exists(button) || (mask & (1 << (button->get_gameObject()->get_layer() & 31))) == 0 ||
            mrt::IsInstance(button, mrt::GetClass<DialogPanel>()) == nullptr)
            continue;
        // Registered, it is on screen; armed, it waits for its answer.
        if (button->onClick != nullptr)
            return button;
    }
    return nullptr;
}

bool GameController::HitTest(QE::Ray ray, MenuButton* button, QE::Camera* camera, float& best)
{
    if (button == nullptr || camera == nullptr)
        mrt::RaiseNullReference();
    const float halfW = std::min(button->hitHalfWidth, best);
    const float halfH = button->hitHalfHeight > 0.0f ? std::min(best, button->hitHalfHeight) : halfW;
    const Vector3 position = button->get_transform()->get_position();
    const Vector3 v(position.x + button->hitOffset.x - ray.m_Origin.x, position.y + button->hitOffset.y - ray.m_Origin.y,
                    position.z + button->hitOffset.z - ray.m_Origin.z);
    float distance = 0.0f;
    bool hit = false;
    if (camera->get_orthographic())
    {
        hit = -halfW < v.x && v.x < halfW && -halfH < v.y && v.y < halfH;
        distance = std::min(std::fabs(v.x), std::fabs(v.y));
    }
    else
    {
        // The distance of the centre from the ray; a centre on the ray's
        // origin lies on the ray.
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 0.0f)
        {
            const Vector3 d = ray.m_Direction;
            const float cosine = std::clamp((v.x * d.x + v.y * d.y + v.z * d.z) / length, -1.0f, 1.0f);
            distance = length * std::sin(std::acos(cosine));
        }
        hit = halfW >= distance;
    }
    if (!hit)
        return false;
    best = distance;
    return true;
}

void GameController::OnBackPressed()
{
    if (inputFocus)
        return;
    for (int32_t i = ListCount(Checked(touchButtons)) - 1; i >= 0; --i)
    {
        MenuButton* button = ListAt(touchButtons, i);
        if (Exists(button) && button->isBackButton)
        {
            MenuButton::CallOnTouchDown(button, Vector3(0.0f, 0.0f, 0.0f));
            return;
        }
    }
    if (Checked(titleScreen)->get_InSubScreen())
        titleScreen->Back();
    else if (State <= kStateTitle)
        QE::Application::Quit();
}

void GameController::OnSubmitPressed()
{
    for (int32_t i = ListCount(Checked(touchButtons)) - 1; i >= 0; --i)
    {
        MenuButton* button = ListAt(touchButtons, i);
        if (Exists(button) && button->isAltBackButton)
        {
            MenuButton::CallOnTouchDown(button, Vector3(0.0f, 0.0f, 0.0f));
            return;
        }
    }
}

void GameController::SetInputFocus(bool on)
{
    if (on == inputFocus)
        return;
    const float now = QE::Time::get_realtimeSinceStartup();
    const float remaining = std::max(0.0f, focusFadeEnd - now);
    inputFocus = on;
    touchMask = on ? focusMask : QE::LayerMask{-1};
    focusFadeEnd = now + (focusFadeTime - remaining);
    focusFading = true;
    if (on && Exists(focusOverlay))
        focusOverlay->set_enabled(true);
}

void GameController::LateUpdate()
{
    // Without an overlay there is nothing to fade.
    if (!Exists(focusOverlay))
    {
        focusFading = false;
        return;
    }
    const float now = QE::Time::get_realtimeSinceStartup();
    mrt::String* property = Literal(L::kFocusOverlayColorProperty);
    if (now < focusFadeEnd)
    {
        const float k = focusFadeTime > 0.0f ? (focusFadeEnd - now) / focusFadeTime : 0.0f;
        Checked(focusOverlay->get_material())->SetColor(property, QE::Color(1.0f, 1.0f, 1.0f, inputFocus ? 1.0f - k : k));
    }
    else if (focusFading)
    {
        if (inputFocus)
            Checked(focusOverlay->get_material())->SetColor(property, QE::Color(1.0f, 1.0f, 1.0f, 1.0f));
        else
            focusOverlay->set_enabled(false);
        focusFading = false;
    }
}

namespace
{
// The blocker's place in the list: strings match by their text, other
// objects by identity.
int32_t FindBlocker(mrt::corlib::List<mrt::Object*>* blockers, mrt::Object* blocker)
{
    mrt::Class* text = mrt::GetClass<mrt::String>();
    const bool isText = blocker != nullptr && mrt::IsInstance(blocker, text) != nullptr;
    for (int32_t i = 0; i < ListCount(blockers); ++i)
    {
        mrt::Object* entry = ListAt(blockers, i);
        if (entry == blocker || (isText && entry != nullptr && mrt::IsInstance(entry, text) != nullptr &&
                                 TextEquals(static_cast<mrt::String*>(entry), static_cast<mrt::String*>(blocker))))
            return i;
    }
    return -1;
}
} // namespace

void GameController::AddInputBlocker(mrt::Object* blocker)
{
    if (FindBlocker(Checked(inputBlockers), blocker) < 0)
        ListAdd(inputBlockers, blocker);
}

void GameController::RemoveInputBlocker(mrt::Object* blocker)
{
    const int32_t index = FindBlocker(Checked(inputBlockers), blocker);
    if (index >= 0)
        ListRemoveAt(inputBlockers, index);
}

Vector3 GameController::InterfaceWorldPoint(Vector3 viewportPoint)
{
    if (interfaceCamera == nullptr)
        mrt::RaiseNullReference();
    return interfaceCamera->ViewportToWorldPoint(viewportPoint);
}
} // namespace Game
