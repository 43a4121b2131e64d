#include "render/camera/ImageFilters.h"
#include "core/memory/MemoryLabels.h"
#include "scene/Component.h"
#include "scene/GameObject.h"

namespace
{
// The component's position on its game object; -1 without a game object.
int ComponentPosition(const Quarn::Component* component)
{
    const Quarn::GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}
} // namespace

ImageFilters::ImageFilters()
    : m_AfterOpaque(kMemDynamicArray), m_AfterEverything(kMemDynamicArray), m_FirstTarget(nullptr), m_SecondTarget(nullptr)
{
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>& chain = filter.afterOpaque ? m_AfterOpaque : m_AfterEverything;
    const int position = ComponentPosition(filter.target);
    auto it = chain.end();
    while (it != chain.begin() && ComponentPosition((it - 1)->target) > position)
        --it;
    chain.insert(it, filter);
}

void ImageFilters::RemoveImageFilter(Quarn::Component* target, ImageFilterCallback callback)
{
    for (dynamic_array<ImageFilter>* chain : {&m_AfterOpaque, &m_AfterEverything})
    {
        for (auto it = chain->begin(); it != chain->end();)
        {
            if (it->target == target && it->callback == callback)
                it = chain->erase(it);
            else
                ++it;
        }
    }
}

void ImageFilters::Prepare(bool sceneInTexture, bool hdr, int antiAliasing)
{
    (void)hdr;
    (void)antiAliasing;
    if (!HasImageFilters() && !sceneInTexture)
        return;
    // The intermediate targets are temporary render textures; the pool hands
    // none out, so the scene is drawn into the camera's own target.
    m_FirstTarget = nullptr;
    m_SecondTarget = nullptr;
}
