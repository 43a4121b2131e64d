/*
 * Turns damage found in an object into an error line and, when FindStoredPlace knows its file, a
 * fault noted against that file.
 */
#include "serialize/ObjectDataFaults.h"
#include "core/log/LogOutput.h"
#include "scene/Object.h"
#include "serialize/DataFaults.h"
#include "serialize/StoredValueChecks.h"

bool ReportObjectDataFault(int instanceID, const std::string& what)
{
    std::string path;
    int64_t object = 0;
    if (!FindStoredPlace(instanceID, &path, &object))
    {
        ReportError(LogModeError, 0, "%s", ("Damaged data: " + what).c_str());
        return false;
    }
    // A repeated report prints and notes nothing but still answers true, since the object does
    // come from a file.
    if (!FirstReportOfStoredObject(path, object, what))
        return true;
    ReportError(LogModeError, 0, "The file '%s' has %s", path.c_str(), what.c_str());
    NoteDataFault(path.c_str(), ("has " + what).c_str());
    return true;
}

bool ReportObjectDataFault(const Object& object, const std::string& what)
{
    return ReportObjectDataFault(object.GetInstanceID(), what);
}
