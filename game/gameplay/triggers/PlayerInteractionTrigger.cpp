/*
 * Picks and carries out one reaction when a player enters the trigger's reach. The base class's
 * Update calls OnPlayerEnter, which tries the reactions in a fixed order and stops at the first
 * that applies. Transform is the form switch itself and is called with the player to be replaced.
 * The reactions share the four setting records made in Constructor and the time stamp that
 * OnEnable writes, from which the cooldowns are measured. Listeners are told through the
 * class-wide events after the reaction has been carried out.
 */
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/world/Breakable.h"
#include "game/services/WorldItem.h"
#include "platform/runtime/MrtAsync.h"
#include "game/services/SoundComponents.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;

namespace
{
// The override flags leave out the new-slot bit, so these methods take over the base class's
// virtual entries and the base versions run only when called by name.
constexpr uint16_t kOverrideCallback = mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

// Only allocates: the record's own Constructor does not run here, so the caller must call it where
// the type has one.
template<class T>
T* NewRecord()
{
    return static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
}
} // namespace

// Sets just the defaults that are not zero or null; the other fields keep the state in which the
// object was allocated.
void TransformConfig::Constructor()
{
    Cooldown = 1.0f;
    UsePlayerPosition = true;
    UsePlayerRotation = true;
    MountForms = NewList<Player>();
}

PlayerInteractionTriggerStatics& PlayerInteractionTrigger::Statics()
{
    return *mrt::StaticFields<PlayerInteractionTriggerStatics>(mrt::GetClass<PlayerInteractionTrigger>());
}

// The base constructor runs first to set the default radius. ItemGift gets no constructor call
// because its type declares none. OnPlayerEnter raises on a missing ItemGift, Conversion or
// Refusal, so these records must exist even when their reaction is not wanted.
void PlayerInteractionTrigger::Constructor()
{
    PlayerProximityTrigger::Constructor();
    Name = mrt::StringNew(GameLiterals::kInteractionTriggerName);
    Transformation = NewRecord<TransformConfig>();
    Transformation->Constructor();
    ItemGift = NewRecord<ItemConfig>();
    Conversion = NewRecord<ConvertConfig>();
    Conversion->Constructor();
    Refusal = NewRecord<RefuseConfig>();
    Refusal->Constructor();
}

void PlayerInteractionTrigger::Awake()
{
    PlayerProximityTrigger::Awake();
    // Looked up once and kept, because Transform hands this body to the replacement form.
    Body = get_gameObject()->GetComponent<MotionBody>();
}

void PlayerInteractionTrigger::OnEnable()
{
    PlayerProximityTrigger::OnEnable();
    // Restarts the cooldowns, so an object taken from the pool again waits them out like a new
    // one. With a Cooldown of 1, a trigger enabled at time 10 refuses at 10.5 and accepts from 11.
    LastUseTime = QuarnEngine::Time::get_time();
}

bool PlayerInteractionTrigger::CanTransform(Player*)
{
    // The missing record is reported before the enabled test, so a disabled trigger raises too.
    // The player argument plays no part in the answer.
    if (Transformation == nullptr)
        mrt::RaiseNullReference();
    return get_enabled() && QuarnEngine::Time::get_time() - LastUseTime >= Transformation->Cooldown;
}

// Works out the pose first, then makes the new form, and only then retires the old player and the
// trigger, since both are still needed to build the replacement. Sound and gifts come last because
// they go to the new form.
Player* PlayerInteractionTrigger::Transform(Player* player, bool announce)
{
    TransformConfig* config = Transformation;
    if (config == nullptr || player == nullptr)
        mrt::RaiseNullReference();
    QuarnEngine::Transform* playerPose = player->get_transform();
    QuarnEngine::Transform* ownPose = get_transform();
    Quaternion rotation;
    // The cross product turns Direction a quarter turn in the x-y plane to get the up vector: (x,
    // y) becomes (-y, x). A Direction of (1, 0, 0) gives up (0, 1, 0), an upright form; (0, 1, 0)
    // gives up (-1, 0, 0). A set Direction overrides UsePlayerRotation.
    if (config->Direction != Vector3::get_zero())
        rotation = Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f),
                                            Vector3::Normalize(Vector3::Cross(config->Direction, Vector3(0.0f, 0.0f, -1.0f))));
    else
        rotation = config->UsePlayerRotation ? playerPose->get_rotation() : ownPose->get_rotation();
    // Position is chosen apart from rotation, so a form can appear at the trigger while keeping
    // the player's rotation.
    const Vector3 position = config->UsePlayerPosition ? playerPose->get_position() : ownPose->get_position();

    Player* next = player->ReplaceWithForm(config->Prefab, config->BoostLevel, Body, config->UsePlayerPosition, announce,
                                           position, rotation, config->LaunchVelocity);
    // The old player must outlast ReplaceWithForm, which is called on it; from here on only the
    // new form may be used.
    ObjectPool::Despawn(player->get_gameObject());
    Consume();
    if (next == nullptr)
        return nullptr;
    SoundEmitter* sounds = Player::CallGetSounds(next);
    // The sound plays through the new form's emitter, as the old player has already gone back to
    // the pool.
    if (Exists(sounds) && Exists(config->Sound))
        sounds->PlayAssetOnce(config->Sound);
    if (Exists(config->Item))
    {
        // The configured item is given with a fixed true, while the random gifts below pass on the
        // caller's announce flag.
        next->GiveItem(config->Item, true);
        PlayerRegistry::AssignItem(this, config->Item);
    }
    // Gifts drawn from the selected world's list; without a world or items
    // there is nothing to draw.
    WorldItem* world = WorldItem::get_Current();
    // Each draw is independent, so the same item can come up more than once: a RandomItemCount of
    // 3 over a list of two items must repeat one. A count of zero or less gives nothing.
    mrt::corlib::List<GearItem*>* gifts = Exists(world) ? world->RandomItems : nullptr;
    if (gifts != nullptr && ListCount(gifts) > 0)
        for (int32_t i = 0; i < config->RandomItemCount; ++i)
            next->GiveItem(ListAt(gifts, QuarnEngine::Random::Range(0, ListCount(gifts))), announce);
    return next;
}

// The order sets the priority: DeactivateWhenUsed wins even when a Breakable is set, and the pool
// is the fallback.
void PlayerInteractionTrigger::Consume()
{
    if (DeactivateWhenUsed)
        get_gameObject()->SetActive(false);
    else if (Exists(Breakable))
        Breakable->Break();
    else
        ObjectPool::Despawn(get_gameObject());
}

// Compares form names as text, not object identity. Null entries and a null player name never
// match, and a null or empty list accepts nobody.
bool PlayerInteractionTrigger::IsConvertible(Player* player)
{
    ConvertConfig* config = Conversion;
    if (config == nullptr || player == nullptr)
        mrt::RaiseNullReference();
    if (QuarnEngine::Time::get_time() - LastUseTime < config->Cooldown)
        return false;
    if (config->AcceptedForms == nullptr)
        return false;
    mrt::String* name = player->get_Name();
    for (int64_t i = 0; i < config->AcceptedForms->Length(); ++i)
    {
        mrt::String* accepted = config->AcceptedForms->Items()[i];
        if (accepted != nullptr && name != nullptr && TextEquals(accepted, name))
            return true;
    }
    return false;
}

void PlayerInteractionTrigger::OnPlayerEnter(Player* player, float)
{
    // The records are checked up front, before any reaction has had an effect, so a missing one
    // cannot stop the method halfway.
    if (player == nullptr || ItemGift == nullptr || Conversion == nullptr || Refusal == nullptr)
        mrt::RaiseNullReference();
    PlayerInteractionTriggerStatics& statics = Statics();
    bool applied = false;
    // Comes before the enabled test, so a disabled trigger still offers itself to the player here.
    // A non-null result ends the search.
    if (player->BeginInteraction(this, true) != nullptr)
        applied = true;
    else if (!get_enabled())
        return;
    else if (GearItem* gift = ItemGift->Item; Exists(gift) && Exists(player->GiveItem(gift, true)))
    {
        // The gift was already handed over inside the condition above. If the player did not take
        // it, the trigger is not used up and the carry attempt follows.
        if (gift->AssignOnGift)
            PlayerRegistry::AssignItem(this, gift);
        Consume();
        applied = true;
    }
    else if (Exists(Player::CallTryCarry(player, this, get_transform())))
    {
        // Used up only after the carry succeeded, because the attempt needs the trigger's
        // transform.
        Consume();
        applied = true;
    }
    else if (IsConvertible(player))
    {
        QuarnEngine::Transform* pose = get_transform();
        // Without a prefab the trigger converts in place: settings and sound go to its own object,
        // which stays active and can convert again on a later visit.
        QuarnEngine::GameObject* target = get_gameObject();
        if (Exists(Conversion->Prefab))
        {
            target = ObjectPool::Spawn(Conversion->Prefab, pose->get_position(), pose->get_rotation());
            // The trigger goes straight to the pool rather than through Consume, so
            // DeactivateWhenUsed and Breakable have no say in a conversion.
            ObjectPool::Despawn(get_gameObject());
        }
        if (Exists(target))
        {
            ConvertedObject* converted = target->GetComponent<ConvertedObject>();
            // The component is optional; a converted object without it keeps its own settings.
            if (Exists(converted))
            {
                converted->Setting1 = Conversion->Setting1;
                converted->Setting2 = Conversion->Setting2;
            }
            SoundEmitter* sounds = target->GetComponent<SoundEmitter>();
            if (Exists(Conversion->Sound) && Exists(sounds))
                sounds->PlaySound(Conversion->Sound, true);
        }
        if (Exists(Conversion->Effect))
            ObjectPool::Spawn(Conversion->Effect, pose->get_position(), pose->get_rotation());
        // The event field is null while nobody listens. Converted is raised before the general
        // Interacted below, so a listener to both hears them in that order.
        if (statics.Converted != nullptr)
            statics.Converted->Invoke(this, player);
        applied = true;
    }
    else if (QuarnEngine::Time::get_time() - LastUseTime >= Refusal->Cooldown)
    {
        // A refusal leaves applied false, so no event is raised, and the trigger stays in play
        // unless Deactivate is set. Within the cooldown nothing happens at all.
        QuarnEngine::Transform* pose = get_transform();
        if (Exists(Refusal->Effect))
            ObjectPool::Spawn(Refusal->Effect, pose->get_position(), pose->get_rotation());
        if (Refusal->Deactivate)
            get_gameObject()->SetActive(false);
    }
    if (applied && statics.Interacted != nullptr)
        statics.Interacted->Invoke(this, player);
}

// The records are marked serializable, as they hold the settings nested in the trigger.
MRT_CLASS(TransformConfig, mrt::Object, GameLiterals::kImage, "", "TransformConfig")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Prefab", &TransformConfig::Prefab);
    c.Field("Cooldown", &TransformConfig::Cooldown);
    c.Field("Direction", &TransformConfig::Direction);
    c.Field("LaunchVelocity", &TransformConfig::LaunchVelocity);
    c.Field("UsePlayerPosition", &TransformConfig::UsePlayerPosition);
    c.Field("UsePlayerRotation", &TransformConfig::UsePlayerRotation);
    c.Field("BoostLevel", &TransformConfig::BoostLevel);
    c.Field("Item", &TransformConfig::Item);
    c.Field("RandomItemCount", &TransformConfig::RandomItemCount);
    c.Field("Sound", &TransformConfig::Sound);
    c.Field("IgnoresProtection", &TransformConfig::IgnoresProtection);
    c.Field("MountForms", &TransformConfig::MountForms);
    c.Field("MountSound", &TransformConfig::MountSound);
    c.Method<&TransformConfig::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(ItemConfig, mrt::Object, GameLiterals::kImage, "", "ItemConfig")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Item", &ItemConfig::Item);
}

MRT_CLASS(ConvertConfig, mrt::Object, GameLiterals::kImage, "", "ConvertConfig")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Prefab", &ConvertConfig::Prefab);
    c.Field("AcceptedForms", &ConvertConfig::AcceptedForms);
    c.Field("Cooldown", &ConvertConfig::Cooldown);
    c.Field("Setting1", &ConvertConfig::Setting1);
    c.Field("Setting2", &ConvertConfig::Setting2);
    c.Field("Sound", &ConvertConfig::Sound);
    c.Field("Effect", &ConvertConfig::Effect);
    c.Method<&ConvertConfig::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(RefuseConfig, mrt::Object, GameLiterals::kImage, "", "RefuseConfig")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Cooldown", &RefuseConfig::Cooldown);
    c.Field("Effect", &RefuseConfig::Effect);
    c.Field("Deactivate", &RefuseConfig::Deactivate);
    c.Method<&RefuseConfig::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(ConvertedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "ConvertedHandler")
{
    c.Method<&ConvertedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(PlayerInteractionTrigger*, Player*)>(c);
}
MRT_CLASS(InteractedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "InteractedHandler")
{
    c.Method<&InteractedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(PlayerInteractionTrigger*, Player*)>(c);
}

MRT_CLASS(ConvertedObject, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ConvertedObject")
{
    c.Field("Setting1", &ConvertedObject::Setting1);
    c.Field("Setting2", &ConvertedObject::Setting2);
}

MRT_CLASS(PlayerInteractionTrigger, PlayerProximityTrigger, GameLiterals::kImage, "", "PlayerInteractionTrigger")
{
    c.Field("Name", &PlayerInteractionTrigger::Name);
    c.Field("Transformation", &PlayerInteractionTrigger::Transformation);
    c.Field("ItemGift", &PlayerInteractionTrigger::ItemGift);
    c.Field("Conversion", &PlayerInteractionTrigger::Conversion);
    c.Field("Refusal", &PlayerInteractionTrigger::Refusal);
    c.Field("DeactivateWhenUsed", &PlayerInteractionTrigger::DeactivateWhenUsed);
    c.Field("Breakable", &PlayerInteractionTrigger::Breakable);
    // Kept out of serialization because Awake and OnEnable fill these two again at run time.
    c.Field("Body", &PlayerInteractionTrigger::Body, kState);
    c.Field("LastUseTime", &PlayerInteractionTrigger::LastUseTime, kState);
    c.Method<&PlayerInteractionTrigger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PlayerInteractionTrigger::Awake>("Awake", kOverrideCallback);
    c.Method<&PlayerInteractionTrigger::OnEnable>("OnEnable", kOverrideCallback);
    c.Method<&PlayerInteractionTrigger::get_Body>("get_Body");
    c.Method<&PlayerInteractionTrigger::CanTransform>("CanTransform");
    c.Method<&PlayerInteractionTrigger::Transform>("Transform");
    c.Method<&PlayerInteractionTrigger::Consume>("Consume");
    c.Method<&PlayerInteractionTrigger::IsConvertible>("IsConvertible");
    // Name and parameters must match the abstract method of the base class, since the base looks
    // it up there and relies on the shared virtual entry to get here.
    c.Method<&PlayerInteractionTrigger::OnPlayerEnter>("OnPlayerEnter", kOverride);
    c.StaticField("Converted", &PlayerInteractionTriggerStatics::Converted);
    c.StaticField("Interacted", &PlayerInteractionTriggerStatics::Interacted);
}
} // namespace Game
