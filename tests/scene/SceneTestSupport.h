#pragma once
// A fresh object registry with every engine class registered, log capture,
// a stand-in managed wrapper and a transfer visitor that stores fields by name.
#include "core/log/LogOutput.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include "scripting/ScriptingRuntime.h"
#include <gtest/gtest.h>
#include <any>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace scenetest
{
struct LogEntry
{
    std::string message;
    int mode;
    int instanceID;
};

// Every report since the last ClearLog (any thread).
std::vector<LogEntry> TakeLog();
void ClearLog();
int CountLog(const std::string& message);

// The last object of the class (or a class derived from it) with the name,
// or null.
Object* FindNamedObject(int classID, const std::string& name);

// A managed wrapper as compiled managed code sees it: object header, then the
// instance ID at +16 and the native pointer at +24. Strong handles to it come
// from the runtime's handle table.
struct FakeWrapper
{
    void* klass = nullptr;
    void* monitor = nullptr;
    int32_t instanceID = 0;
    int32_t padding = 0;
    Object* cachedPtr = nullptr;

    ScriptingObjectPtr AsScriptingObject() { return reinterpret_cast<ScriptingObjectPtr>(this); }
};
static_assert(offsetof(FakeWrapper, instanceID) == 16 && offsetof(FakeWrapper, cachedPtr) == 24);

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A produced object that TearDown destroys when the test has not.
    template<class T>
    T* Produce(int instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
    {
        Object* object = ProduceObject(T::kClassID, instanceID, kMemBaseObject, mode);
        Track(object);
        return static_cast<T*>(object);
    }
    void Track(Object* object) { m_Objects.push_back(object); }
    // Destroys an object made by the test (and forgets it).
    void Destroy(Object* object);
    // For an object the test destroys in another way.
    void Forget(Object* object);

private:
    std::vector<Object*> m_Objects;
};

// A transfer visitor that keeps each field's value by name (the serialized
// bytes are not its business): a write stores, a read takes the stored value
// when there is one. It records names, meta flags and order.
class FieldStoreTransfer
{
public:
    explicit FieldStoreTransfer(bool reading) : m_Reading(reading) {}

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    void SetVersion(int version) { m_DeclaredVersion = version; }
    bool IsOldVersion(int version) const { return m_Reading && m_StoredVersion == version; }
    bool DidReadLastField() const { return m_DidRead; }
    void Align() { ++m_AlignCount; }

    template<class T>
    void TransferWithTypeName(T& value, const char* name, const char*, int metaFlags = 0)
    {
        Transfer(value, name, metaFlags);
    }

    template<class T>
    void Transfer(T& value, const char* name, int metaFlags = 0)
    {
        m_Order.push_back(name);
        m_MetaFlags[name] = metaFlags;
        if (!m_Reading)
        {
            m_Fields[name] = value;
            return;
        }
        std::map<std::string, std::any>::const_iterator it = m_Fields.find(name);
        m_DidRead = it != m_Fields.end();
        if (m_DidRead)
            value = std::any_cast<T>(it->second);
    }

    // The stored data of a write, handed to a reader.
    FieldStoreTransfer ToReader() const
    {
        FieldStoreTransfer reader(true);
        reader.m_Fields = m_Fields;
        reader.m_StoredVersion = m_DeclaredVersion;
        return reader;
    }

    std::map<std::string, std::any> m_Fields;
    std::map<std::string, int> m_MetaFlags;
    std::vector<std::string> m_Order;
    int m_StoredVersion = 0;
    int m_DeclaredVersion = 0;
    int m_AlignCount = 0;

private:
    bool m_Reading;
    bool m_DidRead = false;
};
} // namespace scenetest
