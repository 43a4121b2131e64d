/*
 * Places copies of prefabs relative to a parent transform and walks parent links to name or find
 * the top of a hierarchy. The placement variants all end in the four-argument InstantiateUnder,
 * which differs by fresh or pooled clone and by whether the clone is attached.
 */
#include "game/services/InstanceUtils.h"
#include "game/GameLiterals.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/services/GameLog.h"
#include "platform/runtime/MrtRegistry.h"
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

QE::GameObject* InstanceUtils::InstantiateUnder(QE::GameObject* prefab, QE::Transform* parent, bool attach,
                                                bool pooled)
{
    // Tested before the parent, so a missing prefab gives null even when the parent is null too.
    if (!QE::Object::op_Implicit(prefab))
        return nullptr;
    if (parent == nullptr)
        mrt::RaiseNullReference();
    QE::Transform* local = prefab->get_transform();
    // The prefab's local pose is turned into a world pose. With an unrotated, unscaled parent at
    // (10, 0, 0) and a local position of (1, 2, 0), the clone goes to (11, 2, 0).
    const QE::Vector3 position = parent->TransformPoint(local->get_localPosition());
    const QE::Quaternion rotation = QE::Quaternion::op_Multiply(parent->get_rotation(), local->get_localRotation());
    QE::GameObject* clone = nullptr;
    if (pooled)
        clone = ObjectPool::Spawn(prefab, position, rotation);
    else
        clone = static_cast<QE::GameObject*>(
            mrt::IsInstance(QE::Object::Instantiate(prefab, position, rotation), mrt::GetClass<QE::GameObject>()));
    if (clone != nullptr && attach)
        clone->get_transform()->set_parent(parent);
    return clone;
}

mrt::String* InstanceUtils::GetPath(QE::Transform* transform)
{
    if (transform == nullptr)
        mrt::RaiseNullReference();
    std::string path = ObjectName(transform);
    // Climbs towards the root, putting each ancestor in front. For Root > Arm > Hand the text
    // grows from Hand to Arm, separator, Hand, and then gains Root.
    for (QE::Transform* t = transform->get_parent(); QE::Object::op_Implicit(t); t = t->get_parent())
        path = ObjectName(t) + GameLiterals::kPathSeparator + path;
    return ManagedText(path);
}

QE::Transform* InstanceUtils::GetRoot(QE::Transform* transform)
{
    if (transform == nullptr)
        mrt::RaiseNullReference();
    QE::Transform* root = transform;
    while (QE::Transform* parent = root->get_parent())
    {
        // A reference can be non-null and still fail op_Implicit; such a parent ends the climb and
        // the last good transform is the answer.
        if (!QE::Object::op_Implicit(parent))
            break;
        root = parent;
    }
    return root;
}

namespace
{
constexpr uint16_t kStatic = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
}

MRT_CLASS(InstanceUtils, mrt::Object, GameLiterals::kImage, "", "InstanceUtils")
{
    // The cast picks the plain overload, since a template shares its name.
    c.Method<static_cast<QE::GameObject* (*)(QE::GameObject*, QE::Transform*, bool, bool)>(
        &InstanceUtils::InstantiateUnder)>("InstantiateUnder", kStatic);
    c.Method<&InstanceUtils::InstantiateUnderWith>("InstantiateUnderWith", kStatic);
    c.Method<&InstanceUtils::InstantiateUnderReset>("InstantiateUnderReset", kStatic);
    c.Method<&InstanceUtils::GetPath>("GetPath", kStatic);
    c.Method<&InstanceUtils::GetRoot>("GetRoot", kStatic);
}
} // namespace Game
