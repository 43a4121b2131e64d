#pragma once
#include "scene/GlobalGameManager.h"
#include "scene/ManagerContext.h"

// The quality levels and the current one.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the camera subsystem.
class QualitySettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
public:
    QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

    // The vertical-sync count of the current quality level: 0 renders
    // without waiting for the display, n waits for every n-th refresh.
    int GetCurrentVSyncCount() const { return m_CurrentVSyncCount; }
    void SetCurrentVSyncCount(int count) { m_CurrentVSyncCount = count; }

private:
    int m_CurrentVSyncCount = 0;
};

// The manager in its global-manager slot, or null when there is none.
QualitySettings* GetQualitySettingsPtr();

inline QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromTable(kQualitySettingsSlot));
}
