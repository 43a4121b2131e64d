#include "serialize/ObjectDataFaults.h"
#include "core/log/LogOutput.h"
#include "scene/Object.h"
#include "serialize/DataFaults.h"
#include "serialize/PersistentManager.h"

bool ReportObjectDataFault(int instanceID, const std::string& what)
{
    PersistentManager* manager = GetPersistentManager();
    SerializedObjectIdentifier identifier;
    std::string path;
    if (manager != nullptr && instanceID != 0 && manager->InstanceIDToFileAndPathID(instanceID, identifier))
        path = manager->GetPathName(identifier.serializedFileIndex);
    if (path.empty())
    {
        ReportError(LogModeError, 0, "%s", ("Damaged data: " + what).c_str());
        return false;
    }
    ReportError(LogModeError, 0, "The file '%s' has %s", path.c_str(), what.c_str());
    NoteDataFault(path.c_str(), ("has " + what).c_str());
    return true;
}

bool ReportObjectDataFault(const Object& object, const std::string& what)
{
    return ReportObjectDataFault(object.GetInstanceID(), what);
}
