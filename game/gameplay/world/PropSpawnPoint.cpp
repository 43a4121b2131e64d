/*
 * Places at most one prop per enable, chosen by weight. The first enable during a run expands the
 * rules into a bag, and each enable during a run shuffles that bag and offers its entries to the
 * main placer in turn until one is accepted.
 */
#include "game/gameplay/world/PropSpawnPoint.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/gameplay/skier/Skier.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

void PropSpawnPoint::OnEnable()
{
    GameController* controller = GameController::get_Instance();
    if (!Exists(controller) || !controller->get_IsRunStarted())
        return;
    // The bag is built once, so later changes to the rules or their weights do not reach it.
    if (Bag == nullptr)
    {
        Bag = NewList<WeightedRule>();
        if (Rules != nullptr)
            for (int64_t i = 0; i < Rules->Length(); ++i)
            {
                WeightedRule* entry = Checked(Rules->Items()[i]);
                // Weights 3 and 1 give four entries, three of them for the first rule. A weight of
                // zero or less adds none and leaves the rule out.
                for (int32_t n = 0; n < entry->Weight; ++n)
                    ListAdd(Bag, entry);
            }
    }
    // Shuffling reorders the bag in place and entries are read without being removed, so the
    // weights hold for the next enable too.
    GameUtils::ListShuffle(Bag);
    SlopeObjectPlacer* placer = SlopeObjectPlacer::get_Main();
    if (!Exists(placer))
        return;
    QE::Transform* own = get_transform();
    for (int32_t i = 0; i < ListCount(Bag); ++i)
    {
        QE::GameObject* placed =
            placer->TryPlaceAt(ListAt(Bag, i)->Rule, SkipFlags, own->get_position(), own->get_rotation());
        // A refused entry passes the turn to the next one. A rule with a weight above 1 may be
        // tried again, and if all are refused nothing is placed.
        if (placed == nullptr)
            continue;
        // The two components are looked up separately, since a prop may carry either, both or
        // neither.
        if (MotionBody* body = placed->GetComponent<MotionBody>(); Exists(body))
            body->set_enabled(true);
        if (Skier* skier = placed->GetComponent<Skier>(); Exists(skier))
            skier->set_enabled(true);
        return;
    }
}

MRT_LIST_INSTANCE(Game::WeightedRule*)

MRT_CLASS(WeightedRule, mrt::Object, GameLiterals::kImage, "", "WeightedRule")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Rule", &WeightedRule::Rule);
    c.Field("Weight", &WeightedRule::Weight);
    c.Method<&WeightedRule::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(PropSpawnPoint, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PropSpawnPoint")
{
    c.Field("Rules", &PropSpawnPoint::Rules);
    c.Field("SkipFlags", &PropSpawnPoint::SkipFlags);
    c.Field("Bag", &PropSpawnPoint::Bag, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&PropSpawnPoint::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PropSpawnPoint::OnEnable>("OnEnable", mrt::kMethodPrivate);
}
} // namespace Game
