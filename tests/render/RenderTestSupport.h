#pragma once
// Render components and materials in tests: a fixture with a file system and
// the persistent manager (files written by the serialized file writer are
// read back through PPtr dereferences), and a builder for expected bytes.
#include "tests/scene/SceneTestSupport.h"
#include "files/FileSystem.h"
#include "render/shaders/ShaderTags.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "serialize/ObjectImage.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/TempFolder.h"
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace rendertest
{
typedef std::tuple<std::string, std::string, uint32_t> Field;

// The direct children of a type tree's root: name, type and meta flags
// (without the alignment marks the generator adds).
inline std::vector<Field> TopFields(Object& object)
{
    TypeTree tree;
    GenerateTypeTreeForObject(object, tree, 0);
    std::vector<Field> fields;
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
        fields.emplace_back(c.Name(), c.Type(), c.MetaFlags() & ~uint32_t(0xC000));
    return fields;
}

// Little-endian stored bytes, built field by field.
struct ExpectedBytes
{
    std::vector<uint8_t> bytes;

    template<class T>
    ExpectedBytes& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    // A reference outside a serialized file: the instance ID, path ID 0.
    ExpectedBytes& Ref(int instanceID) { return Put<int32_t>(instanceID).Put<int64_t>(0); }
    ExpectedBytes& Text(const std::string& text)
    {
        Put<int32_t>(int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Align();
    }
    ExpectedBytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

// The stored bytes of a mesh renderer with default values and no game
// object: the fields before the material list, and those after the subset
// list (up to "m_AdditionalVertexStreams").
inline ExpectedBytes& PutDefaultRendererHead(ExpectedBytes& r)
{
    r.Ref(0).Put<uint8_t>(1).Align();
    r.Put<uint8_t>(1).Put<uint8_t>(1).Align();
    r.Put<uint16_t>(0xFFFF).Put<uint16_t>(0xFFFF);
    for (int i = 0; i < 2; ++i)
        r.Put(1.0f).Put(1.0f).Put(0.0f).Put(0.0f);
    return r;
}
inline ExpectedBytes& PutDefaultMeshRendererTail(ExpectedBytes& r)
{
    r.Ref(0);
    r.Put<uint8_t>(1).Align();
    r.Put<int32_t>(1).Ref(0);
    r.Put<int32_t>(0).Put<int16_t>(0).Align();
    return r.Ref(0);
}

// The serialized-file forms every round trip goes through: native byte order
// with type trees, without type trees, and big-endian (read byte-swapped).
inline std::vector<std::pair<std::string, SerializedFileWriterOptions>> SerializedFileVariants()
{
    SerializedFileWriterOptions bigEndian;
    bigEndian.bigEndian = true;
    SerializedFileWriterOptions noTrees;
    noTrees.typeTrees = false;
    return {{"native", SerializedFileWriterOptions()}, {"plain", noTrees}, {"swapped", bigEndian}};
}

class RenderTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // Objects loaded from files go after the manager, as in the player.
        std::vector<int> loaded;
        if (InstanceIDToObjectMap* map = GetInstanceIDToObjectMap())
            for (InstanceIDToObjectMap::iterator it = map->begin(); it != map->end(); ++it)
                if (it->first > 0)
                    loaded.push_back(it->first);
        CleanupPersistentManager();
        for (int id : loaded)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        DestroyFileSystem();
        SceneTest::TearDown();
        CleanupShaderTags();
    }

    template<class T>
    T* Make()
    {
        return Produce<T>();
    }
    Quarn::GameObject* MakeGameObject(const char* name)
    {
        Quarn::GameObject* gameObject = Produce<Quarn::GameObject>();
        gameObject->SetName(name);
        return gameObject;
    }
    std::string Path(const std::string& name) const { return m_Folder / name; }
    static int InstanceIDAt(const std::string& path, int64_t localID)
    {
        return GetPersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), localID);
    }
    template<class T>
    static T* Load(const std::string& path, int64_t localID)
    {
        Object* object = PPtr<Object>(InstanceIDAt(path, localID)).Dereference();
        return object != nullptr && object->GetClassID() == T::kClassID ? static_cast<T*>(object) : nullptr;
    }

    TempFolder m_Folder;
};

// The same with the class hooks run and the message tables built, so
// components on game objects receive their messages.
class RenderComponentTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        CreateMessageDispatchTable();
        RunClassInitializers();
        RegisterTestHandlers();
        BuildMessageDispatchTables();
        RunClassPostInitializers();
        Quarn::GameObject::InitializeClass();
    }
    // Message handlers a test adds before the tables are built.
    virtual void RegisterTestHandlers() {}
};
} // namespace rendertest
