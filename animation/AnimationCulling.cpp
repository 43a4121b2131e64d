// Culling of the legacy animation component: the renderers whose visibility
// decides whether it is stepped while out of sight.
#include "animation/Animation.h"
#include "render/mesh/Renderer.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"

// ---------------------------------------------------------------------------
// Culling

void Animation::SetupCulling()
{
    // The callbacks of the previous collection are removed before the hierarchy is walked again;
    // otherwise a renderer still in the list would be registered twice.
    ClearCullingRenderers();
    if (Quarn::GameObject* owner = GetGameObjectPtr())
        if (Transform* transform = owner->GetTransformPtr())
            CollectCullingRenderers(*transform);
    UpdateVisibilityFromRenderers();
}

void Animation::ClearCullingRenderers()
{
    // The list has to be intact here, since it is the record of which renderers hold a callback
    // with this component as user data.
    for (Object* renderer : m_CullingRenderers)
        renderer->RemoveEventCallback(&Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animation::CollectCullingRenderers(Transform& transform)
{
    if (Quarn::GameObject* owner = transform.GetGameObjectPtr())
    {
        if (Object* renderer = owner->QueryComponentByClass(ClassID::Renderer))
        {
            m_CullingRenderers.push_back(renderer);
            renderer->AddEventCallback(&Animation::OnRendererEvent, this);
        }
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectCullingRenderers(transform.GetChild(i));
}

void Animation::UpdateVisibilityFromRenderers()
{
    // An empty list gives false, so a component without renderers counts as out of sight.
    bool visible = false;
    for (Object* renderer : m_CullingRenderers)
        if (static_cast<Renderer*>(renderer)->IsVisibleInScene())
            visible = true;
    SetVisible(visible);
}

void Animation::OnRendererEvent(void* userData, Object* renderer, int event)
{
    Animation& self = *static_cast<Animation*>(userData);
    switch (event)
    {
    // One visible renderer is enough, so event 0 needs no scan. Event 1 does, as another renderer
    // in the list may still be visible.
    case 0:
        self.SetVisible(true);
        break;
    case 1:
        self.UpdateVisibilityFromRenderers();
        break;
    case 2:
    {
        dynamic_array<Object*>& list = self.m_CullingRenderers;
        // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
        // The entry has to go before the rescan, which calls into each listed renderer.
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i] == renderer)
            {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        }
        self.UpdateVisibilityFromRenderers();
        break;
    }
    default:
        break;
    }
}

void Animation::SetVisible(bool visible)
{
    m_IsVisible = visible;
    if (!IsInPlayMode())
        return;
    // Membership is read before joining, so that only a component newly put in the list is updated
    // here, at the current engine time.
    const bool wasListed = m_UpdateNode.IsInList();
    JoinUpdateManagers();
    if (m_UpdateNode.IsInList() && !wasListed)
        UpdateAnimation(GetAnimationEngineTime());
}
