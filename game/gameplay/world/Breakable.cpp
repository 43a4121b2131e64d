/*
 * Tests a prop's break point against the pursuing front each frame and, on contact, runs Break,
 * which spawns the debris, raises the static Broken event and returns the object to the pool.
 * Break makes none of Update's checks itself, so it also works with no front, no debris and no
 * player. The registrations at the end tie the fields and methods to the names the runtime knows
 * them by.
 */
#include "game/gameplay/world/Breakable.h"
#include "game/GameLiterals.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/GeometryUtils.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Gizmos.h"

namespace Game
{
namespace QE = QuarnEngine;

BreakableStatics& Breakable::Statics() { return *mrt::StaticFields<BreakableStatics>(mrt::GetClass<Breakable>()); }

void Breakable::Constructor() { KindName = mrt::StringNew(""); }

QE::Vector3 Breakable::get_BreakPoint() { return get_transform()->TransformPoint(PointOffset); }

void Breakable::Update()
{
    FinishZone* front = FinishZone::get_Instance();
    if (!QE::Object::op_Implicit(front))
        return;
    // Both tests share this one world point, so a prop outside the extended view stays whole even
    // where the front covers it.
    const QE::Vector3 point = get_BreakPoint();
    if (IsInExtendedView(point) && front->Contains(point))
        Break();
}

void Breakable::Break()
{
    const QE::Vector3 point = get_BreakPoint();
    if (QE::Object::op_Implicit(Debris))
        ObjectPool::Spawn(Debris, point, get_transform()->get_rotation());
    Player* current = Player::get_Current();
    // The delegate is null while nobody listens. Without a live player the prop still breaks, but
    // unannounced.
    if (Statics().Broken != nullptr && QE::Object::op_Implicit(current))
        Statics().Broken->Invoke(current, this);
    // Comes last because the listeners above receive this object; despawning earlier would hand
    // them one already back in the pool.
    ObjectPool::Despawn(get_gameObject());
}

void Breakable::OnDrawGizmos()
{
    QE::Gizmos::set_color(QE::Color(0.0f, 1.0f, 1.0f, 1.0f));
    QE::Gizmos::DrawSphere(get_BreakPoint(), 0.5f);
}

MRT_CLASS(BreakableBrokenHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "BreakableBrokenHandler")
{
    c.Method<&BreakableBrokenHandler::Invoke>("Invoke",
                                              mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(Player*, Breakable*)>(c);
}

MRT_CLASS(Breakable, QE::MonoBehaviour, GameLiterals::kImage, "", "Breakable")
{
    c.Field("PointOffset", &Breakable::PointOffset);
    c.Field("Debris", &Breakable::Debris);
    c.Field("KindName", &Breakable::KindName);
    c.StaticField("Broken", &BreakableStatics::Broken);
    c.Method<&Breakable::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Breakable::get_BreakPoint>("get_BreakPoint", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Breakable::Update>("Update", mrt::kMethodPrivate);
    c.Method<&Breakable::Break>("Break");
    c.Method<&Breakable::OnDrawGizmos>("OnDrawGizmos", mrt::kMethodPrivate);
}
} // namespace Game
