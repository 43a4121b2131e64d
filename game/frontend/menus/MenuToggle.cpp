/*
 * Turns a touch into a change of a value that a subclass owns, then shows the result. The
 * accessors here hold no state: they dispatch through the runtime's virtual methods to the
 * subclass. OnTouchDown and OnEnable both end in UpdateVisual, which sets objects and materials,
 * while ScreenToggle repeats only the object part each frame through its own virtual Refresh.
 */
#include "game/frontend/menus/MenuToggle.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/MenuHelpers.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
const mrt::MethodInfo* ToggleMethod(const char* name, int parameters)
{
    return RequiredMethod(mrt::GetClass<MenuToggle>(), name, parameters);
}

void GiveMaterial(QE::Renderer* renderer, QE::Material* material)
{
    if (Exists(renderer))
        renderer->set_material(material);
}
} // namespace

bool MenuToggle::get_Value()
{
    // The lookup runs once and is kept in the static; the virtual call still selects the override
    // by the object's own class each time.
    static const mrt::MethodInfo* s_Method = ToggleMethod("get_Value", 0);
    return mrt::CallVirtual<bool>(s_Method, Checked(this));
}

void MenuToggle::set_Value(bool value)
{
    static const mrt::MethodInfo* s_Method = ToggleMethod("set_Value", 1);
    mrt::CallVirtual<void>(s_Method, Checked(this), value);
}

void MenuToggle::OnTouchDown(QE::Vector3)
{
    const bool old = get_Value();
    set_Value(!old);
    // The value is read back because the setter may refuse: if it was false and is still false
    // after set_Value(true), there is neither click nor redraw.
    if (get_Value() == old)
        return;
    Click();
    UpdateVisual();
}

void MenuToggle::OnEnable()
{
    MenuButton::OnEnable();
    // The value lives elsewhere and may have changed while the button was off, so it is drawn
    // afresh.
    UpdateVisual();
}

void MenuToggle::ShowObjects(bool value)
{
    MenuSteps::SetActiveIfAny(OnObject, value);
    MenuSteps::SetActiveIfAny(OffObject, !value);
}

void MenuToggle::UpdateVisual()
{
    // Read once, so that the objects and both renderers agree on one value.
    const bool value = get_Value();
    ShowObjects(value);
    GiveMaterial(RendererA, value ? OnMaterial : OffMaterial);
    GiveMaterial(RendererB, value ? OnMaterial : OffMaterial);
}

void ScreenToggle::Refresh() { ShowObjects(get_Value()); }

void ScreenToggle::CallRefresh(ScreenToggle* toggle)
{
    // Dispatched virtually, so a subclass that overrides Refresh replaces what Update does each
    // frame.
    static const mrt::MethodInfo* s_Method = RequiredMethod(mrt::GetClass<ScreenToggle>(), "Refresh", 0);
    mrt::CallVirtual<void>(s_Method, Checked(toggle));
}

namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
// Without the new-slot flag the method takes over the inherited virtual slot instead of opening
// its own.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kAbstractAccessor = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                       mrt::kMethodAbstract | mrt::kMethodHideBySig | mrt::kMethodSpecialName;
constexpr uint16_t kCtor = mrt::kMethodFamily | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(MenuToggle, MenuButton, GameLiterals::kImage, "", "MenuToggle")
{
    c.Abstract();
    c.Field("OnObject", &MenuToggle::OnObject);
    c.Field("OffObject", &MenuToggle::OffObject);
    c.Field("RendererA", &MenuToggle::RendererA);
    c.Field("RendererB", &MenuToggle::RendererB);
    c.Field("OnMaterial", &MenuToggle::OnMaterial);
    c.Field("OffMaterial", &MenuToggle::OffMaterial);
    c.Method<&MenuToggle::Constructor>(".ctor", kCtor);
    // Registered without a body: the C++ get_Value and set_Value only dispatch, and as bodies they
    // would call themselves.
    c.AbstractMethod<bool()>("get_Value", kAbstractAccessor);
    c.AbstractMethod<void(bool)>("set_Value", kAbstractAccessor);
    c.Method<&MenuToggle::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&MenuToggle::OnEnable>("OnEnable", mrt::kMethodFamily);
    c.Method<&MenuToggle::UpdateVisual>("UpdateVisual");
    c.Method<&MenuToggle::ShowObjects>("ShowObjects");
}

MRT_CLASS(ScreenToggle, MenuToggle, GameLiterals::kImage, "", "ScreenToggle")
{
    c.Abstract();
    c.Method<&ScreenToggle::Constructor>(".ctor", kCtor);
    c.Method<&ScreenToggle::Refresh>("Refresh", kNewVirtual);
    c.Method<&ScreenToggle::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
