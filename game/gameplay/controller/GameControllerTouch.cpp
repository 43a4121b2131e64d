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
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameControllerInternal.h"
#include "game/gameplay/player/Player.h"
#include "scriptapi/app/Application.h"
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
// Taps that follow each other closer than this are one run of taps: a
// finger tapping on where a screen comes up, not a tap aimed at the screen
// (which a player makes only after seeing it, a reaction's time later).
constexpr float TapRunGap = 0.3f;
} // namespace

void GameController::FollowTapRun()
{
    const float now = QE::Time::get_realtimeSinceStartup();
    const int32_t count = QE::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
        switch (QE::Input::GetTouch(i).get_phase())
        {
        case 0: // began
            if (!(now - lastTouchEnded < TapRunGap))
                tapRunFrame = touchFrame;
            break;
        case 3: // ended
        case 4: // cancelled
            lastTouchEnded = now;
            break;
        default:
            break;
        }
    // No finger down and the gap passed: no run goes on, and a touch that
    // begins now (also one handed to TouchBegan without the frame's touches)
    // begins its own.
    if (count == 0 && !(now - lastTouchEnded < TapRunGap))
        tapRunFrame = touchFrame;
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
    if (TryGrab(finger, interfaceCamera, interfaceMask.m_Mask & touchMask.m_Mask, point))
        return true;
    PopupManager* popups = PopupManager::get_Instance();
    if (Exists(popups) && popups->get_IsShowing())
        return false;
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
    MenuButton* found = nullptr;
    for (int32_t i = 0; i < ListCount(touchButtons); ++i)
    {
        MenuButton* button = ListAt(touchButtons, i);
        if (!Exists(button) || (mask & (1 << (button->get_gameObject()->get_layer() & 31))) == 0)
            continue;
        if (HitTest(ray, button, camera, best))
            found = button;
    }
    if (found == nullptr)
        return false;
    // A button that came up under the finger, or whose screen still slides,
    // grows or fades in, is not there to be pressed yet: the touch meant for
    // it presses nothing (not another button, not the scene behind).
    if (!found->TakesTouchesFrom(tapRunFrame))
        return true;
    Release(finger);
    // Out of the list first: a button its own press switches off and on
    // again is back in the list, not lost.
    const int32_t index = ListIndexOf(touchButtons, found);
    if (index >= 0)
        ListRemoveAt(touchButtons, index);
    Checked(Slot(finger))->Begin(found, camera, point.x, point.y);
    return true;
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
