/*
 * Carries out the object's own side of a touch: Awake hides the follow-up object so that OnContact
 * can reveal it after the effect and the removal.
 */
#include "game/gameplay/player/ContactObject.h"
#include "game/GameLiterals.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "game/services/InstanceUtils.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
using QuarnEngine::Object;

void ContactObject::Constructor()
{
    Name = mrt::StringNew("");
    ContactSpeed = 5.0f;
    Removal = kContactRemovalDeactivate;
    ContactValue = 1;
}

void ContactObject::Awake()
{
    if (Object::op_Implicit(ShowOnContact))
        ShowOnContact->SetActive(false);
}

void ContactObject::OnContact(Player*)
{
    // Spawned before the removal because it uses this object's transform, which a despawn gives
    // back to the pool.
    if (Object::op_Implicit(Effect))
        InstanceUtils::InstantiateUnder(Effect, get_transform(), false, true);
    switch (Removal)
    {
    case kContactRemovalDespawn:
        ObjectPool::Despawn(get_gameObject());
        break;
    case kContactRemovalDeactivate:
        get_gameObject()->SetActive(false);
        break;
    // Removal is a plain integer, so the keep setting and any unknown value both leave the object
    // in place.
    default:
        break;
    }
    // A follow-up that is a child of this object would stay hidden after a deactivation, since an
    // inactive parent keeps its children inactive.
    if (Object::op_Implicit(ShowOnContact))
        ShowOnContact->SetActive(true);
}

MRT_ENUM(ContactRemoval, GameLiterals::kImage, "", "ContactRemoval") {}

MRT_CLASS(ContactObject, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ContactObject")
{
    c.Field("Name", &ContactObject::Name);
    c.Field("Effect", &ContactObject::Effect);
    c.Field("ContactSpeed", &ContactObject::ContactSpeed);
    c.Field("Removal", &ContactObject::Removal);
    c.Field("ContactValue", &ContactObject::ContactValue);
    c.Field("ShowOnContact", &ContactObject::ShowOnContact);
    c.Method<&ContactObject::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ContactObject::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ContactObject::OnContact>("OnContact");
}
} // namespace Game
