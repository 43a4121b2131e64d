// The script of the default data's scene, compiled in as the game's managed
// code is: a behaviour that moves its game object sideways and logs where it
// went. The game's own scripts take its place once gameplay is built.
#include "core/log/LogOutput.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/Component.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "scriptapi/engine/EngineClasses.h"
#include <cmath>

namespace DefaultScene
{
struct Mover : QuarnEngine::MonoBehaviour
{
    float speed;
    int32_t updates;

    void Update()
    {
        ++updates;
        Quarn::Component* component = static_cast<Quarn::Component*>(m_CachedPtr);
        Quarn::GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
        if (transform == nullptr)
            return;
        Vector3f position = transform->GetLocalPosition();
        // A speed the data leaves at 0 moves at the default rate.
        const float rate = speed != 0.0f ? speed : 1.0f;
        position.y = std::sin(float(updates) * rate * 0.1f);
        transform->SetLocalPosition(position);
        if (updates % 30 == 1)
            PrintConsole("Mover \"%s\": update %d, height %.3f\n", gameObject->GetName(), int(updates), position.y);
    }
};

MRT_CLASS(Mover, QuarnEngine::MonoBehaviour, "Assembly-CSharp.dll", "", "Mover")
{
    c.Field("speed", &Mover::speed);
    c.Field("updates", &Mover::updates, mrt::kFieldPrivate);
    c.Method<&Mover::Update>("Update", mrt::kMethodPrivate);
}
} // namespace DefaultScene
