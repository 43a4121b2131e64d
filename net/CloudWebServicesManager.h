#pragma once
#include "scene/GlobalGameManager.h"
#include <list>
#include <map>

class CloudServiceHandlerBehaviour;

// Owns the cloud service handlers by service type and runs them once per
// frame from the player loop's cloud services slot (early in the frame).
// Serializes nothing beyond its base. Main thread only.
class CloudWebServicesManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(CloudWebServicesManager, GlobalGameManager)
public:
    enum
    {
        kAnalyticsServiceType = 1,
        kPlayerLoopSlot = 29,
    };

    // Installs Update into the player loop's cloud services slot.
    CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode);

    // The handler of that type. The analytics handler (type 1) is created on
    // first request, on a hidden game object of its own; other types without
    // a handler give null.
    CloudServiceHandlerBehaviour* GetServiceHandler(int serviceType);
    // The handler map's entry, without creating one.
    CloudServiceHandlerBehaviour* FindServiceHandler(int serviceType) const;
    // Drops the map entry of that type when it is that handler.
    void ForgetServiceHandler(int serviceType, CloudServiceHandlerBehaviour* handler);

    // The update list: initialised handlers in order of initialisation.
    void AddHandler(CloudServiceHandlerBehaviour* handler);
    void RemoveHandler(CloudServiceHandlerBehaviour* handler);
    size_t GetUpdateListSize() const { return m_UpdateList.size(); }
    size_t GetHandlerCount() const { return m_Handlers.size(); }

    // Each handler of the update list in order; one whose update answers drop
    // leaves the list.
    void Update();

private:
    std::map<int, CloudServiceHandlerBehaviour*> m_Handlers;
    std::list<CloudServiceHandlerBehaviour*> m_UpdateList;
};

// The manager in global slot 18, or null.
CloudWebServicesManager* GetCloudWebServicesManagerPtr();
CloudWebServicesManager& GetCloudWebServicesManager();
