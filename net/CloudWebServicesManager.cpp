#include "net/CloudWebServicesManager.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "net/CloudServiceHandlerBehaviour.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"

namespace
{
// Hide flags of the handler's game object: not saved, not shown, not
// unloaded with scenes.
const int kHandlerHideFlags = 61;

void CloudServicesPlayerLoopStep()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->Update();
}
} // namespace

CloudWebServicesManager::CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    GetPlayerLoopCallbacks().slots[kPlayerLoopSlot] = &CloudServicesPlayerLoopStep;
}

CloudServiceHandlerBehaviour* CloudWebServicesManager::FindServiceHandler(int serviceType) const
{
    const auto found = m_Handlers.find(serviceType);
    return found != m_Handlers.end() ? found->second : nullptr;
}

CloudServiceHandlerBehaviour* CloudWebServicesManager::GetServiceHandler(int serviceType)
{
    if (CloudServiceHandlerBehaviour* handler = FindServiceHandler(serviceType))
        return handler;
    if (serviceType != kAnalyticsServiceType)
        return nullptr;
    Quarn::GameObject& gameObject = CreateGameObjectWithTransform("");
    std::string error;
    Quarn::Component* component =
        AddComponent(gameObject, ClassID::CloudServiceHandlerBehaviour, nullptr, nullptr, &error);
    gameObject.SetHideFlags(kHandlerHideFlags);
    CloudServiceHandlerBehaviour* handler = static_cast<CloudServiceHandlerBehaviour*>(component);
    if (handler == nullptr)
        return nullptr;
    m_Handlers[kAnalyticsServiceType] = handler;
    handler->SetFolders("Cloud", "Analytics", kAnalyticsServiceType);
    return handler;
}

void CloudWebServicesManager::ForgetServiceHandler(int serviceType, CloudServiceHandlerBehaviour* handler)
{
    const auto found = m_Handlers.find(serviceType);
    if (found != m_Handlers.end() && found->second == handler)
        m_Handlers.erase(found);
}

void CloudWebServicesManager::AddHandler(CloudServiceHandlerBehaviour* handler)
{
    m_UpdateList.push_back(handler);
}

void CloudWebServicesManager::RemoveHandler(CloudServiceHandlerBehaviour* handler)
{
    m_UpdateList.remove(handler);
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_UpdateList.begin(); it != m_UpdateList.end();)
    {
        if ((*it)->UpdateHandler())
            ++it;
        else
            it = m_UpdateList.erase(it);
    }
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr()
{
    return static_cast<CloudWebServicesManager*>(GetManagerPtrFromTable(kCloudWebServicesManagerSlot));
}

CloudWebServicesManager& GetCloudWebServicesManager()
{
    return *GetCloudWebServicesManagerPtr();
}
