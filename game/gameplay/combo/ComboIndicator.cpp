/*
 * Builds the label's text from the owner's multiplier at the moment of the call, so a later change
 * shows only after another Refresh. The owner must be set first.
 */
#include "game/gameplay/combo/ComboIndicator.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "platform/runtime/MrtRegistry.h"
#include <string>

namespace Game
{
void ComboIndicator::Refresh()
{
    const std::string text = GameLiterals::kComboIndicatorPrefix + std::to_string(Checked(Owner)->get_Multiplier());
    Checked(Label)->set_Text(mrt::StringNew(text.c_str()));
}

MRT_CLASS(ComboIndicator, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ComboIndicator")
{
    c.Field("Label", &ComboIndicator::Label);
    // Kept out of serialization because ComboMeter assigns it on each indicator it instantiates.
    c.Field("Owner", &ComboIndicator::Owner, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&ComboIndicator::set_Owner>("set_Owner", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ComboIndicator::Refresh>("Refresh");
}
} // namespace Game
