/*
 * Answers whether the title is idle from the states of the game controller and the popup manager,
 * and registers three small classes under their managed names.
 */
#include "game/gameplay/controller/SmallQueries.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

bool TitleQuery::IsTitleIdle()
{
    GameController* controller = GameController::get_Instance();
    // Existence is tested first, so get_IsAtTitle is not called on a missing controller.
    if (!QE::Object::op_Implicit(controller) || !controller->get_IsAtTitle())
        return false;
    PopupManager* popups = PopupManager::get_Instance();
    // A missing popup manager counts as nothing showing, whereas a missing controller has already
    // made the answer false.
    return !QE::Object::op_Implicit(popups) || !popups->get_IsShowing();
}

MRT_CLASS(TitleQuery, mrt::Object, GameLiterals::kImage, "", "TitleQuery")
{
    c.Method<&TitleQuery::IsTitleIdle>("IsTitleIdle");
}

MRT_CLASS(FeatureAvailability, QE::MonoBehaviour, GameLiterals::kImage, "", "FeatureAvailability")
{
    c.Method<&FeatureAvailability::IsFeatureAvailable>("IsFeatureAvailable");
}

MRT_CLASS(ValueRecord, mrt::Object, GameLiterals::kImage, "", "ValueRecord")
{
    // The field is registered as private; managed code reaches it through the two accessors, whose
    // special-name flag marks them as property accessors.
    c.Field("Value", &ValueRecord::Value, mrt::kFieldPrivate);
    c.Method<&ValueRecord::get_Value>("get_Value", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ValueRecord::set_Value>("set_Value", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ValueRecord::Begin>("Begin");
    c.Method<&ValueRecord::End>("End");
}
} // namespace Game
