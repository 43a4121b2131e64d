/*
 * Moves a tray of buttons between a hidden, a closed and an open place, by a tween or by a jump.
 * Each move first kills the tweens on the drawer's transform, and the state field records the
 * place and turns repeated requests away. The row is laid out on waking, which also sets how far
 * the open place lies from the closed one, so this has to happen before the first opening. Hiding
 * can queue a delayed switch-off, which opening, closing or showing the drawer again cancels.
 */
#include "game/frontend/menus/MenuDrawer.h"
#include "game/GameLiterals.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/MenuHelpers.h"
#include "game/frontend/menus/NewsScreen.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/TitleMenuLiterals.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/GameResourceManager.h"
#include "game/services/InstanceUtils.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
QE::Vector3 Add(QE::Vector3 a, QE::Vector3 b) { return QE::Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
mrt::String* Literal(const char* utf8) { return mrt::StringNew(utf8); }
bool IsEmpty(mrt::String* text) { return TextIsNullOrEmpty(text); }
} // namespace

void MenuDrawer::Constructor()
{
    MenuToggle::Constructor();
    slideDuration = 0.5f;
    firstSlot = QE::Vector3(-1.0f, 1.0f, 0.0f);
    slotStep = QE::Vector3(-1.5f, 0.0f, 0.0f);
    endCapGap = QE::Vector3(-0.5f, 0.0f, 0.0f);
    openMargin = QE::Vector3(-2.0f, 0.0f, 0.0f);
    // Has to be set, because a zeroed state would read as kHidden.
    state = kClosed;
}

void MenuDrawer::OnEnable()
{
    MenuToggle::OnEnable();
    // Puts the drawer at the place its state names, whatever the transform held while it was off.
    Reposition();
}

QE::Vector3 MenuDrawer::ClosedPlace() { return Checked(GameController::get_Instance())->InterfaceWorldPoint(closedPoint); }
// The x of openOffset comes from LayOutButtons, so this place is right only after the row has been
// laid out.
QE::Vector3 MenuDrawer::OpenPlace() { return Add(ClosedPlace(), openOffset); }
QE::Vector3 MenuDrawer::HiddenPlace() { return Checked(GameController::get_Instance())->InterfaceWorldPoint(hiddenPoint); }

void MenuDrawer::SlideTo(QE::Vector3 place)
{
    QE::Transform* transform = get_transform();
    // Without this an earlier slide would go on writing the same position. It removes every tween
    // on the transform, not only slides.
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, slideDuration, TweenConfig::New()->Position(place, false));
}

void MenuDrawer::PlaceAt(QE::Vector3 place)
{
    QE::Transform* transform = get_transform();
    // A slide still running would overwrite the new position at its next step.
    TweenManager::KillAllTweensWithTarget(transform);
    transform->set_position(place);
}

// False while the drawer itself is inactive, since the badge is then not active in the hierarchy.
bool MenuDrawer::BadgeShown() { return Exists(badge) && badge->get_gameObject()->get_activeInHierarchy(); }

// Uses badge without a test, so callers ask BadgeShown first. The time is fixed at 0.5 and does
// not follow slideDuration.
void MenuDrawer::MoveBadge(QE::Vector3 localPosition)
{
    QE::Transform* transform = badge->get_transform();
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, 0.5f, TweenConfig::New()->LocalPosition(localPosition, false));
}

void MenuDrawer::ActivateIfNeeded()
{
    QE::GameObject* own = get_gameObject();
    if (!own->get_activeInHierarchy())
        own->SetActive(true);
}

void MenuDrawer::SetTo(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void MenuDrawer::Open()
{
    if (state == kOpen)
        return;
    PlayInterfaceSound(openSound);
    // Must come before the slide: switching the object on runs OnEnable, and its Reposition kills
    // the tweens on this transform.
    ActivateIfNeeded();
    SlideTo(OpenPlace());
    // A switch-off queued by an earlier Hide would otherwise turn the drawer off while it is open.
    CancelInvoke(Literal(L::kDrawerDeactivateMethod));
    if (BadgeShown())
        MoveBadge(badgeOpenPosition);
    // Set last, so anything called during the steps above still sees the drawer as not open.
    state = kOpen;
}

void MenuDrawer::Close()
{
    if (state == kClosed)
        return;
    PlayInterfaceSound(closeSound);
    // Comes before the badge is refreshed below, so the badge is chosen with the screens already
    // closed.
    CloseAllScreens();
    ActivateIfNeeded();
    SlideTo(ClosedPlace());
    CancelInvoke(Literal(L::kDrawerDeactivateMethod));
    SlideBadgeClosed();
    state = kClosed;
}

void MenuDrawer::Hide(bool deactivateAfter)
{
    if (state == kHidden)
        return;
    CancelInvoke(Literal(L::kButtonMoveFollowUp));
    CloseAllScreens();
    SlideTo(HiddenPlace());
    // The delay equals the slide time, 0.5 by default, so the drawer is switched off as it arrives
    // out of view.
    if (deactivateAfter)
        Invoke(Literal(L::kDrawerDeactivateMethod), slideDuration);
    SlideBadgeClosed();
    state = kHidden;
}

// Jumps out of view and switches the drawer off at once. Unlike Hide, it leaves the title's
// screens as they are.
void MenuDrawer::HideImmediate()
{
    if (state == kHidden)
        return;
    CancelInvoke(Literal(L::kButtonMoveFollowUp));
    PlaceAt(HiddenPlace());
    Deactivate();
    // Has to follow Deactivate, which sets kClosed. With kHidden kept, a later Show finds the
    // drawer hidden and slides it in.
    state = kHidden;
}

void MenuDrawer::Deactivate()
{
    TweenManager::KillAllTweensWithTarget(get_transform());
    get_gameObject()->SetActive(false);
    // Makes the next OnEnable put the drawer at its closed place.
    state = kClosed;
}

void MenuDrawer::Show()
{
    ActivateIfNeeded();
    // After Hide(true) has run its course the state is already kClosed, so the activation above
    // has placed the drawer and no slide follows. After HideImmediate, or a Hide that left it on,
    // the state is kHidden and the slide runs.
    if (state != kHidden)
        return;
    CancelInvoke(Literal(L::kDrawerDeactivateMethod));
    SlideTo(ClosedPlace());
    state = kClosed;
    UpdateVisual();
}

void MenuDrawer::ShowImmediate()
{
    ActivateIfNeeded();
    if (state != kHidden)
        return;
    CancelInvoke(Literal(L::kDrawerDeactivateMethod));
    // The activation above leaves a hidden drawer where it was, because Reposition moves only a
    // closed or open one, so the jump is made here.
    PlaceAt(ClosedPlace());
    state = kClosed;
    UpdateVisual();
}

void MenuDrawer::CloseAllScreens()
{
    // Only a screen that is up is closed: closing one that is not would
    // still bring the title's shared panels back, also into a menu.
    GameController* controller = Checked(GameController::get_Instance());
    if (controller->IsMenuScreenShown())
        controller->SetMenuScreenVisible(false);
    if (controller->IsHudPanelShown())
        controller->SetHudPanelVisible(false);
    if (controller->IsOverlayPanelAShown())
        controller->SetOverlayPanelAVisible(false);
    if (controller->IsOverlayPanelBShown())
        controller->SetOverlayPanelBVisible(false);
    if (controller->IsOverlayPanelCShown())
        controller->SetOverlayPanelCVisible(false);
    if (controller->IsOverlayPanelDShown())
        controller->SetOverlayPanelDVisible(false);
    // Runs even when no screen was up, and after the closing, so the popup viewer is refreshed
    // with the panels already down.
    Checked(PopupManager::get_Instance())->Refresh();
}

void MenuDrawer::SlideBadgeClosed()
{
    // Refreshed before the test, because this can switch the badge on or off.
    RefreshBadge();
    if (BadgeShown())
        MoveBadge(badgeClosedPosition);
}

// badgePicture names the texture now loaded for the badge and is empty when there is none. Three
// cases follow: no unseen picture releases the old one, a different name swaps the textures, and
// the same name loads nothing.
void MenuDrawer::RefreshBadge()
{
    if (!Exists(badge))
        return;
    // Without a news screen there is no picture to show.
    NewsScreen* news = Checked(GameController::get_Instance())->get_NewsScreen();
    mrt::String* name = Exists(news) ? news->FirstUnseenPicture() : nullptr;
    if (IsEmpty(name))
    {
        if (!IsEmpty(badgePicture))
        {
            GameResourceManager::ReleaseMaterialTexture(badge);
            badgePicture = nullptr;
        }
    }
    else if (!TextEquals(name, badgePicture))
    {
        QE::Material* material = badge->get_material();
        // The old texture is reached only through the material, so it must be released before the
        // new one takes its place there.
        if (!IsEmpty(badgePicture))
            GameResourceManager::Release<QE::Texture>(material->get_mainTexture());
        material->set_mainTexture(GameResourceManager::Load<QE::Texture>(name));
        badgePicture = name;
    }
    badge->get_gameObject()->SetActive(!IsEmpty(badgePicture));
}

// A hidden drawer keeps its position. The badge jumps here instead of sliding, to the spot that
// goes with the state.
void MenuDrawer::Reposition()
{
    if (state == kClosed)
        PlaceAt(ClosedPlace());
    else if (state == kOpen)
        PlaceAt(OpenPlace());
    RefreshBadge();
    if (!BadgeShown())
        return;
    QE::Transform* transform = badge->get_transform();
    TweenManager::KillAllTweensWithTarget(transform);
    transform->set_localPosition(state == kOpen ? badgeOpenPosition : badgeClosedPosition);
}

// With the default spacing and three available buttons, they sit at x -1, -2.5 and -4, and p ends
// at -5.5. The gap puts the end cap at -6, and the margin of -2 makes openOffset.x 8. Each call
// creates new buttons, so a second call would add a second row.
void MenuDrawer::LayOutButtons()
{
    QE::Vector3 p = firstSlot;
    QE::Transform* own = get_transform();
    for (int64_t i = 0; buttonPrefabs != nullptr && i < int64_t(buttonPrefabs->Length()); ++i)
    {
        MenuButton* prefab = Checked(buttonPrefabs->Items()[i]);
        // Asked of the prefab, before a copy is made. A skipped one does not advance p, so the row
        // has no gap.
        if (!MenuButton::CallIsAvailable(prefab))
            continue;
        MenuButton* button = InstanceUtils::InstantiateUnder(prefab, own, true, false);
        Checked(button)->get_transform()->set_localPosition(p);
        p = Add(p, slotStep);
    }
    p = Add(p, endCapGap);
    Checked(endCap)->set_localPosition(p);
    // Only x is worked out; y and z keep their set values. The sign turns a row that runs to the
    // left into a slide to the right.
    openOffset.x = -(p.x + openMargin.x);
}

void MenuDrawer::OnTouchMove(QE::Vector3 worldDelta)
{
    MenuButton::OnTouchMove(worldDelta);
    mrt::String* followUp = Literal(L::kButtonMoveFollowUp);
    // The base has just queued a follow-up. Dropping it with any older one and queuing a new one
    // leaves a single call pending, however many moves arrive.
    CancelInvoke(followUp);
    Invoke(followUp, 0.0f);
}

namespace
{
// Without NewSlot, OnTouchMove takes over the slot that MenuButton introduced, which is how
// CallOnTouchMove reaches the drawer's version.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kAccessor = kOverride | mrt::kMethodSpecialName;
constexpr uint16_t kSpecial = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(MenuDrawer, MenuToggle, GameLiterals::kImage, "", "MenuDrawer")
{
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    using D = MenuDrawer;
    c.Field("hiddenPoint", &D::hiddenPoint);
    c.Field("closedPoint", &D::closedPoint);
    c.Field("openOffset", &D::openOffset);
    c.Field("slideDuration", &D::slideDuration);
    c.Field("openSound", &D::openSound);
    c.Field("closeSound", &D::closeSound);
    c.Field("buttonPrefabs", &D::buttonPrefabs, mrt::kFieldPublic, kNeeded);
    c.Field("firstSlot", &D::firstSlot);
    c.Field("slotStep", &D::slotStep);
    c.Field("endCap", &D::endCap, mrt::kFieldPublic, kNeeded);
    c.Field("endCapGap", &D::endCapGap);
    c.Field("openMargin", &D::openMargin);
    c.Field("badge", &D::badge);
    c.Field("badgeClosedPosition", &D::badgeClosedPosition);
    c.Field("badgeOpenPosition", &D::badgeOpenPosition);
    // Not saved, so a drawer starts from the state its constructor sets.
    c.Field("state", &D::state, kState);
    c.Field("badgePicture", &D::badgePicture, kState);
    c.Method<&D::Constructor>(".ctor", kSpecial);
    c.Method<&D::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&D::OnEnable>("OnEnable", mrt::kMethodFamily);
    c.Method<&D::Value>("get_Value", kAccessor);
    // Setting the managed Value property therefore opens or closes the drawer, with sound and
    // slide, and does not merely store a flag.
    c.Method<&D::SetTo>("set_Value", kAccessor);
    c.Method<&D::get_IsOpen>("get_IsOpen", kSpecial);
    c.Method<&D::get_State>("get_State", kSpecial);
    c.Method<&D::Open>("Open");
    c.Method<&D::Close>("Close");
    c.Method<&D::Hide>("Hide");
    c.Method<&D::HideImmediate>("HideImmediate");
    c.Method<&D::Show>("Show");
    c.Method<&D::ShowImmediate>("ShowImmediate");
    c.Method<&D::CloseAllScreens>("CloseAllScreens", mrt::kMethodPublic | mrt::kMethodStatic);
    // Registered under the literal that Hide gives to Invoke and the other steps give to
    // CancelInvoke; the three must stay the same.
    c.Method<&D::Deactivate>(GameLiterals::kDrawerDeactivateMethod);
    c.Method<&D::OnTouchMove>("OnTouchMove", kOverride);
    c.Method<&D::SlideIn>("SlideIn");
    c.Method<&D::SnapIn>("SnapIn");
    c.Method<&D::SlideOut>("SlideOut");
    c.Method<&D::SnapOut>("SnapOut");
    c.Method<&D::SlideAside>("SlideAside");
    c.Method<&D::get_InSubScreen>("get_InSubScreen", kSpecial);
    c.Method<&D::Back>("Back");
    c.Method<&D::LayOutButtons>("LayOutButtons");
    c.Method<&D::Reposition>("Reposition");
    c.Method<&D::RefreshBadge>("RefreshBadge");
    c.Method<&D::SlideBadgeClosed>("SlideBadgeClosed");
}
} // namespace Game
