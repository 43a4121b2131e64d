#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "game/services/SoundComponents.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;

namespace
{
constexpr uint16_t kOverrideCallback = mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;

template<class T>
T* NewRecord()
{
    return static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
}

bool Exists(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object); }
} // namespace

void TransformConfig::Constructor()
{
    Cooldown = 1.0f;
    UsePlayerPosition = true;
    UsePlayerRotation = true;
    MountForms = NewList<Player>();
}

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
    Body = get_gameObject()->GetComponent<MotionBody>();
}

void PlayerInteractionTrigger::OnEnable()
{
    PlayerProximityTrigger::OnEnable();
    LastUseTime = QuarnEngine::Time::get_time();
}

bool PlayerInteractionTrigger::CanTransform(Player*)
{
    if (Transformation == nullptr)
        mrt::RaiseNullReference();
    return get_enabled() && QuarnEngine::Time::get_time() - LastUseTime >= Transformation->Cooldown;
}

Player* PlayerInteractionTrigger::Transform(Player* player, bool announce)
{
    TransformConfig* config = Transformation;
    if (config == nullptr || player == nullptr)
        mrt::RaiseNullReference();
    QuarnEngine::Transform* playerPose = player->get_transform();
    QuarnEngine::Transform* ownPose = get_transform();
    Quaternion rotation;
    if (config->Direction != Vector3::get_zero())
        rotation = Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f),
                                            Vector3::Normalize(Vector3::Cross(config->Direction, Vector3(0.0f, 0.0f, -1.0f))));
    else
        rotation = config->UsePlayerRotation ? playerPose->get_rotation() : ownPose->get_rotation();
    const Vector3 position = config->UsePlayerPosition ? playerPose->get_position() : ownPose->get_position();

    Player* next = player->ReplaceWithForm(config->Prefab, config->BoostLevel, Body, config->UsePlayerPosition, announce,
                                           position, rotation, config->LaunchVelocity);
    ObjectPool::Despawn(player->get_gameObject());
    Consume();
    if (next == nullptr)
        return nullptr;
    SoundEmitter* sounds = Player::CallGetSounds(next);
    if (Exists(sounds) && Exists(config->Sound))
        sounds->PlayAssetOnce(config->Sound);
    if (Exists(config->Item))
        next->Equip(config->Item, true);
    return next;
}

void PlayerInteractionTrigger::Consume()
{
    if (DeactivateWhenUsed)
        get_gameObject()->SetActive(false);
    else
        ObjectPool::Despawn(get_gameObject());
}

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

MRT_CLASS(PlayerInteractionTrigger, PlayerProximityTrigger, GameLiterals::kImage, "", "PlayerInteractionTrigger")
{
    c.Field("Name", &PlayerInteractionTrigger::Name);
    c.Field("Transformation", &PlayerInteractionTrigger::Transformation);
    c.Field("ItemGift", &PlayerInteractionTrigger::ItemGift);
    c.Field("Conversion", &PlayerInteractionTrigger::Conversion);
    c.Field("Refusal", &PlayerInteractionTrigger::Refusal);
    c.Field("DeactivateWhenUsed", &PlayerInteractionTrigger::DeactivateWhenUsed);
    c.Field("Body", &PlayerInteractionTrigger::Body, kState);
    c.Field("LastUseTime", &PlayerInteractionTrigger::LastUseTime, kState);
    c.Method<&PlayerInteractionTrigger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PlayerInteractionTrigger::Awake>("Awake", kOverrideCallback);
    c.Method<&PlayerInteractionTrigger::OnEnable>("OnEnable", kOverrideCallback);
    c.Method<&PlayerInteractionTrigger::get_Body>("get_Body");
    c.Method<&PlayerInteractionTrigger::CanTransform>("CanTransform");
    c.Method<&PlayerInteractionTrigger::Transform>("Transform");
    c.Method<&PlayerInteractionTrigger::Consume>("Consume");
}
} // namespace Game
