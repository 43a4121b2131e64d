#include "scene/PPtr.h"

namespace
{
thread_local const SerializedFileWriteRemap* t_WriteRemap = nullptr;
}

const SerializedFileWriteRemap* SetSerializedFileWriteRemap(const SerializedFileWriteRemap* remap)
{
    const SerializedFileWriteRemap* previous = t_WriteRemap;
    t_WriteRemap = remap;
    return previous;
}

SerializedPPtr InstanceIDToSerializedPPtr(int instanceID, uint32_t transferFlags)
{
    SerializedPPtr stored;
    if ((transferFlags & kTransferSerializedFile) != 0 && t_WriteRemap != nullptr)
    {
        if (instanceID == 0)
        {
            stored.m_FileID = 0;
            stored.m_PathID = 0;
            return stored;
        }
        return t_WriteRemap->remap(t_WriteRemap->userData, instanceID);
    }
    if ((transferFlags & kTransferSerializedFile) != 0)
    {
        int fileID = 0;
        int64_t pathID = 0;
        InstanceIDToFileAndPathID(instanceID, fileID, pathID);
        stored.m_FileID = fileID;
        stored.m_PathID = pathID;
    }
    else
    {
        stored.m_FileID = instanceID;
        stored.m_PathID = 0;
    }
    return stored;
}

int SerializedPPtrToInstanceID(const SerializedPPtr& stored, uint32_t transferFlags)
{
    if ((transferFlags & kTransferSerializedFile) == 0)
        return stored.m_FileID;
    int instanceID = 0;
    FileAndPathIDToInstanceID(stored.m_FileID, stored.m_PathID, instanceID);
    return instanceID;
}

int SerializedPPtrToInstanceIDOfClass(const SerializedPPtr& stored, uint32_t transferFlags, int classID, const char* field)
{
    if ((transferFlags & kTransferSerializedFile) == 0)
        return stored.m_FileID;
    int instanceID = 0;
    FileAndPathIDToInstanceIDOfClass(stored.m_FileID, stored.m_PathID, classID, field, instanceID);
    return instanceID;
}
