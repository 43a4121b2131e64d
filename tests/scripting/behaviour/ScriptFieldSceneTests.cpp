// The fields of script components travel with the component: loaded from a
// serialized file, copied by Instantiate, described by the type tree.
#include "BehaviourTestSupport.h"
#include "files/FileSystem.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/CloneObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/core/CoreClasses.h"
#include "scripting/MonoScript.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/PersistentManager.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/SerializedFileWriter.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTree.h"
#include "tests/support/TempFolder.h"
#include <algorithm>
#include <cstring>

namespace QE = QuarnEngine;

namespace scenefields
{
// The target of a reference between two script components; its tag shows that the right data
// arrived in it.
struct Partner : QE::MonoBehaviour
{
    int32_t tag;
};
// The registered class name also appears in the type tree, where a reference to this class has the
// type PPtr<$Partner>.
MRT_CLASS(Partner, QE::MonoBehaviour, "Game.dll", "SceneFields", "Partner")
{
    c.Field("tag", &Partner::tag);
}

// Has one field of each kind that is tested: integer, double, string, array, reference to a script
// component and reference to an engine component.
struct Carrier : QE::MonoBehaviour
{
    int32_t count;
    double speed;
    mrt::String* label;
    mrt::ArrayOf<int32_t>* steps;
    // In memory this points at the other component's script instance, but it is stored as an
    // object reference, so loading and cloning have to find the matching instance again.
    Partner* partner;
    QE::Transform* anchor;
};
// The order of registration matters: the type tree test expects the fields in exactly this order,
// after the behaviour's own.
MRT_CLASS(Carrier, QE::MonoBehaviour, "Game.dll", "SceneFields", "Carrier")
{
    c.Field("count", &Carrier::count);
    c.Field("speed", &Carrier::speed);
    c.Field("label", &Carrier::label);
    c.Field("steps", &Carrier::steps);
    c.Field("partner", &Carrier::partner);
    c.Field("anchor", &Carrier::anchor);
}
} // namespace scenefields

namespace
{
using scenefields::Carrier;
using scenefields::Partner;

// The cast is unchecked, so the caller must know the script class of the behaviour. A null
// behaviour gives null.
template<class T>
T* InstanceOf(MonoBehaviour* behaviour)
{
    return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
}

Object* Find(int instanceID)
{
    return FindObjectInInstanceIDMap(instanceID);
}

// Puts the process-wide table of allowed old field names back as it was, so
// that the names a test registers do not reach later tests (or a repeat).
class NameConversionRestorer
{
public:
    // The table is copied by value here and assigned back whole in the destructor, which also
    // removes the names registered in between. Copying is forbidden because each copy would
    // restore the table once more at its own end.
    NameConversionRestorer() : m_Saved(GetNameConversionTable()) {}
    ~NameConversionRestorer() { GetNameConversionTable() = m_Saved; }
    NameConversionRestorer(const NameConversionRestorer&) = delete;
    NameConversionRestorer& operator=(const NameConversionRestorer&) = delete;

private:
    NameConversionTable m_Saved;
};

class ScriptFieldSceneTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // The IDs are gathered before anything is destroyed, since destroying objects changes the
        // map during the walk.
        std::vector<int> ids;
        for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end();
             ++it)
            ids.push_back(it->first);
        CleanupPersistentManager();
        // Only game objects whose transform has no parent are destroyed directly. The lookup is
        // repeated for each ID, because an object collected above may have gone with an earlier
        // one.
        for (int id : ids)
            if (Object* object = Find(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject) &&
                    static_cast<Quarn::GameObject*>(object)->GetTransformPtr() != nullptr &&
                    static_cast<Quarn::GameObject*>(object)->GetTransformPtr()->GetParent() == nullptr)
                    DestroyObjectWithChecks(object, false);
        // The script assets go in a second pass, after the components that refer to them.
        for (int id : ids)
            if (Object* object = Find(id))
                if (object->IsDerivedFromClassID(ClassID::MonoScript))
                    DestroySingleObject(object);
        DestroyFileSystem();
        BehaviourTest::TearDown();
    }

    // "Holder" with a Partner and a Carrier whose fields are set, and
    // "Elsewhere", the Carrier's anchor.
    void BuildScene()
    {
        // The script assets come first because SetScript below needs their instance IDs. Each call
        // overwrites the member pointers, so a test that builds the scene again destroys the
        // previous one beforehand.
        m_PartnerScript = MonoScript::CreateForClass(mrt::GetClass<Partner>());
        m_CarrierScript = MonoScript::CreateForClass(mrt::GetClass<Carrier>());
        m_Holder = &NewGameObject("Holder");
        m_Elsewhere = &NewGameObject("Elsewhere");
        m_Partner = AddScript(*m_Holder, mrt::GetClass<Partner>());
        m_Carrier = AddScript(*m_Holder, mrt::GetClass<Carrier>());
        m_Partner->SetScript(m_PartnerScript->GetInstanceID(), nullptr);
        m_Carrier->SetScript(m_CarrierScript->GetInstanceID(), nullptr);
        InstanceOf<Partner>(m_Partner)->tag = 5;
        Carrier* carrier = InstanceOf<Carrier>(m_Carrier);
        carrier->count = -7;
        carrier->speed = 2.5;
        // The second letter takes two bytes in UTF-8, so the text has 6 bytes but 5 characters; a
        // mix-up of the two counts would show in the loaded label.
        carrier->label = mrt::StringNew("h\xc3\xa9llo");
        carrier->steps = mrt::ArrayNewOf<int32_t>(mrt::TypeRefOf<int32_t>().resolve(), 3);
        carrier->steps->Items()[0] = 3;
        carrier->steps->Items()[1] = 1;
        carrier->steps->Items()[2] = 4;
        // The two references differ on purpose: the partner sits on the same game object as the
        // carrier, the anchor on another one. A clone of Holder must redirect the first and keep
        // the second.
        carrier->partner = InstanceOf<Partner>(m_Partner);
        // A script field holds the script-side object of a transform, not the engine's Transform
        // itself, hence the conversion.
        carrier->anchor = static_cast<QE::Transform*>(GetOrCreateScriptingObject(m_Elsewhere->GetTransformPtr()));
        bt::TakeEvents();
    }

    // Compares the plain values only. The references are left to the callers, because the right
    // target differs between a loaded and a cloned carrier.
    void ExpectCarrierValues(Carrier* carrier)
    {
        ASSERT_NE(carrier, nullptr);
        EXPECT_EQ(carrier->count, -7);
        EXPECT_EQ(carrier->speed, 2.5);
        EXPECT_EQ(stt::Utf8(carrier->label), "h\xc3\xa9llo");
        ASSERT_NE(carrier->steps, nullptr);
        ASSERT_EQ(carrier->steps->Length(), 3);
        EXPECT_EQ(carrier->steps->Items()[0], 3);
        EXPECT_EQ(carrier->steps->Items()[1], 1);
        EXPECT_EQ(carrier->steps->Items()[2], 4);
    }

    // These pointers are null until BuildScene runs, and they dangle once a test has destroyed the
    // objects. After a load, objects are found by instance ID instead.
    MonoScript* m_PartnerScript = nullptr;
    MonoScript* m_CarrierScript = nullptr;
    Quarn::GameObject* m_Holder = nullptr;
    Quarn::GameObject* m_Elsewhere = nullptr;
    MonoBehaviour* m_Partner = nullptr;
    MonoBehaviour* m_Carrier = nullptr;
    TempFolder m_Folder;
};

// Streamed read (no type trees), safe read (type trees stored) and the
// byte-swapped read of a big-endian file all give the stored values.
struct FileCase
{
    // Label for the trace of a failing case; the two flags below go into the writer's options.
    const char* name;
    bool typeTrees;
    bool bigEndian;
};

TEST_F(ScriptFieldSceneTest, SceneFileLoadsTheScriptFieldsWithEveryReader)
{
    const FileCase cases[] = {
        {"streamed", false, false},
        {"type trees", true, false},
        {"big endian", false, true},
    };
    for (const FileCase& fileCase : cases)
    {
        SCOPED_TRACE(fileCase.name);
        // Every case needs a scene of its own, because the objects are destroyed after writing.
        BuildScene();
        SerializedFileWriterOptions options;
        options.typeTrees = fileCase.typeTrees;
        options.bigEndian = fileCase.bigEndian;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(*m_PartnerScript, 1));
        ASSERT_TRUE(writer.AddObject(*m_CarrierScript, 2));
        ASSERT_TRUE(writer.AddObject(*m_Holder, 3));
        ASSERT_TRUE(writer.AddObject(*m_Holder->GetTransformPtr(), 4));
        // The partner is added fifth but gets the highest ID, 9, while the carrier gets 6. This
        // makes the carrier's reference point to an object that is read later.
        ASSERT_TRUE(writer.AddObject(*m_Partner, 9));
        ASSERT_TRUE(writer.AddObject(*m_Carrier, 6));
        ASSERT_TRUE(writer.AddObject(*m_Elsewhere, 7));
        ASSERT_TRUE(writer.AddObject(*m_Elsewhere->GetTransformPtr(), 8));
        // Each script has its own stored type, as a build writes them.
        const uint32_t partnerHash[4] = {1, 2, 3, 4};
        const uint32_t carrierHash[4] = {5, 6, 7, 8};
        // Both components are of class MonoBehaviour but have different fields, so a single layout
        // for the class could not describe both. Each type names its script by that asset's ID in
        // this file, 1 for the partner and 2 for the carrier.
        LocalSerializedObjectIdentifier partnerScript;
        partnerScript.localIdentifierInFile = 1;
        LocalSerializedObjectIdentifier carrierScript;
        carrierScript.localIdentifierInFile = 2;
        // The first argument is the ID under which the behaviour was added, 9 or 6, not its
        // position in the file.
        ASSERT_TRUE(writer.SetScriptType(9, -1, partnerHash, partnerScript));
        ASSERT_TRUE(writer.SetScriptType(6, -2, carrierHash, carrierScript));
        // The names come out as scene-sl, scene-tl and scene-sb, so that no case writes over the
        // file of another.
        const std::string path = m_Folder / (std::string("scene-") + (fileCase.typeTrees ? "t" : "s") +
                                             (fileCase.bigEndian ? "b" : "l"));
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        // With the originals and their scripts gone, the lookups below can only find loaded
        // objects.
        DestroyNow(*m_Holder);
        DestroyNow(*m_Elsewhere);
        DestroySingleObject(m_PartnerScript);
        DestroySingleObject(m_CarrierScript);
        bt::TakeEvents();
        scenetest::ClearLog();

        PersistentManager& persistent = *GetPersistentManager();
        std::vector<int64_t> localIDs;
        std::vector<int> ids;
        LoadProgress progress;
        AfterLoadQueue queue(kMemTempAlloc);
        // The lock is held from the load until the objects are in the queue, so both calls work on
        // the same state of the manager.
        persistent.Lock();
        ASSERT_EQ(persistent.LoadWholeFileOnWorker(path.c_str(), localIDs, ids, -1, true, progress), 0);
        persistent.MoveLoadedObjectsToQueueByID(ids.data(), int(ids.size()), queue);
        persistent.Unlock();
        // The fixed offsets below need all eight IDs. In file order positions 4 to 7 hold the
        // objects 6, 7, 8 and 9; the rotation makes that 9, 6, 7, 8, which is the order of the
        // AddObject calls.
        ASSERT_EQ(ids.size(), 8u);
        // Loaded in path ID order: the partner (path ID 9) comes last, after
        // the carrier that refers to it; put it back in scene order.
        std::rotate(ids.begin() + 4, ids.begin() + 7, ids.end());
        // The objects are entered under their instance IDs first, so that references between them
        // can be resolved when the after-load step runs.
        queue.InsertInstanceIDs();
        queue.RunAfterLoadSortedByID();
        // Nothing was read short or long.
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // The message with log.front() is evaluated only when the check fails, that is, when the
        // log has at least one entry.
        EXPECT_TRUE(log.empty()) << log.front().message;

        // After the rotation the indices are: 0 and 1 the scripts of partner and carrier, 2
        // Holder, 3 its transform, 4 the partner, 5 the carrier, 6 Elsewhere, 7 its transform.
        MonoBehaviour* partner = static_cast<MonoBehaviour*>(Find(ids[4]));
        MonoBehaviour* carrierBehaviour = static_cast<MonoBehaviour*>(Find(ids[5]));
        ASSERT_NE(carrierBehaviour, nullptr);
        EXPECT_EQ(carrierBehaviour->GetScriptInstanceID(), ids[1]);
        Carrier* carrier = InstanceOf<Carrier>(carrierBehaviour);
        ExpectCarrierValues(carrier);
        ASSERT_NE(InstanceOf<Partner>(partner), nullptr);
        EXPECT_EQ(InstanceOf<Partner>(partner)->tag, 5);
        // References to objects of the same file that are read after it.
        EXPECT_EQ(carrier->partner, InstanceOf<Partner>(partner));
        // Comparing pointers is enough: asking again for the script-side object of the loaded
        // transform must give the one that the field holds.
        EXPECT_EQ(carrier->anchor, GetOrCreateScriptingObject(Find(ids[7])));

        Quarn::GameObject* holder = static_cast<Quarn::GameObject*>(Find(ids[2]));
        Quarn::GameObject* elsewhere = static_cast<Quarn::GameObject*>(Find(ids[6]));
        DestroyNow(*holder);
        DestroyNow(*elsewhere);
        // The scripts go after the game objects that use them, so that the next case starts
        // without leftovers of this one.
        for (int scriptIndex : {0, 1})
            if (Object* script = Find(ids[size_t(scriptIndex)]))
                DestroySingleObject(script);
        bt::TakeEvents();
    }
}

TEST_F(ScriptFieldSceneTest, InstantiateCopiesFieldsAndPointsInternalReferencesAtTheCopy)
{
    BuildScene();
    Object* copy = CloneObject(*m_Holder);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsDerivedFromClassID(ClassID::GameObject));
    Quarn::GameObject& clone = static_cast<Quarn::GameObject&>(*copy);
    MonoBehaviour* clonePartner = nullptr;
    MonoBehaviour* cloneCarrier = nullptr;
    // The clone is returned as a game object only, so its two script components are picked out by
    // their script class. Other components, such as the transform, are skipped.
    for (int i = 0; i < clone.GetComponentCount(); ++i)
    {
        Quarn::Component& component = clone.GetComponentAtIndex(i);
        if (!component.IsDerivedFromClassID(ClassID::MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        if (behaviour.GetClass() == mrt::GetClass<Partner>())
            clonePartner = &behaviour;
        else if (behaviour.GetClass() == mrt::GetClass<Carrier>())
            cloneCarrier = &behaviour;
    }
    ASSERT_NE(clonePartner, nullptr);
    ASSERT_NE(cloneCarrier, nullptr);
    Carrier* carrier = InstanceOf<Carrier>(cloneCarrier);
    ExpectCarrierValues(carrier);
    // The copy has its own array; the source's is untouched.
    EXPECT_NE(carrier->steps, InstanceOf<Carrier>(m_Carrier)->steps);
    // Writing through the copy and reading 3 from the source proves that the elements are
    // separate, not just the array pointers.
    carrier->steps->Items()[0] = 99;
    EXPECT_EQ(InstanceOf<Carrier>(m_Carrier)->steps->Items()[0], 3);
    EXPECT_EQ(InstanceOf<Partner>(clonePartner)->tag, 5);
    // The partner inside the copied hierarchy is the copy's partner; the
    // anchor outside it stays the original.
    EXPECT_EQ(carrier->partner, InstanceOf<Partner>(clonePartner));
    EXPECT_NE(carrier->partner, InstanceOf<Partner>(m_Partner));
    EXPECT_EQ(carrier->anchor, GetOrCreateScriptingObject(m_Elsewhere->GetTransformPtr()));
    // Redirecting the copy's reference must not have touched the source, which still points to its
    // own partner.
    EXPECT_EQ(InstanceOf<Carrier>(m_Carrier)->partner, InstanceOf<Partner>(m_Partner));
    bt::TakeEvents();
}

TEST_F(ScriptFieldSceneTest, TypeTreeOfABehaviourListsItsScriptFieldsAfterItsOwn)
{
    BuildScene();
    TypeTree tree;
    GenerateTypeTreeForObject(*m_Carrier, tree, 0);
    TypeTreeCursor root(tree);
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "MonoBehaviour");
    std::vector<std::string> names;
    std::vector<std::string> types;
    // Walks the direct children of the root only, so the inner nodes of strings, arrays and
    // references do not show up in the lists.
    for (TypeTreeCursor child = root.FirstChild(); child.IsValid(); child = child.Next())
    {
        names.push_back(child.Name());
        types.push_back(child.Type());
    }
    // Guards the iterator arithmetic below, which steps back eight entries from the end.
    ASSERT_GE(names.size(), 8u);
    const std::vector<std::string> tail(names.end() - 8, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"m_Script", "m_Name", "count", "speed", "label", "steps", "partner", "anchor"}));
    // Six entries here instead of eight: the types of m_Script and m_Name are left out, and only
    // those of the script's fields are compared.
    const std::vector<std::string> tailTypes(types.end() - 6, types.end());
    EXPECT_EQ(tailTypes, (std::vector<std::string>{"int", "double", "string", "vector", "PPtr<$Partner>", "PPtr<$Transform>"}));

    // Without a script instance only the behaviour's own fields remain.
    Quarn::GameObject& bare = NewGameObject("Bare");
    // A null class gives a behaviour that has no script instance to describe.
    MonoBehaviour* missing = AddScript(bare, nullptr);
    ASSERT_NE(missing, nullptr);
    TypeTree bareTree;
    GenerateTypeTreeForObject(*missing, bareTree, 0);
    std::string last;
    // Keeps overwriting the name, so that the last child remains. If it is m_Name, no script field
    // follows.
    for (TypeTreeCursor child = TypeTreeCursor(bareTree).FirstChild(); child.IsValid(); child = child.Next())
        last = child.Name();
    EXPECT_EQ(last, "m_Name");
    DestroyNow(bare);
    bt::TakeEvents();
    scenetest::ClearLog();
}

TEST_F(ScriptFieldSceneTest, SafeReadFindsARenamedFieldByTheNamesOfItsScriptClass)
{
    // Declared first and therefore destroyed last, so the names registered below are removed again
    // even when an ASSERT ends the test early.
    NameConversionRestorer restoreNames;
    BuildScene();
    TypeTree tree;
    GenerateTypeTreeForObject(*m_Carrier, tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The writer is finished with End inside this block, so that the bytes are complete before
        // they are read back below.
        MemoryCacheWriter sink(bytes);
        StreamWriteVisitor write(0);
        write.GetCachedWriter().Init(&sink);
        m_Carrier->VirtualTransferWrite(write);
        write.GetCachedWriter().End();
    }
    // The stored data names the field "pace"; the script now calls it "speed".
    int renamed = 0;
    // SetFieldName needs an index, which the cursor does not give, so the node is found by
    // comparing addresses. The ++renamed in the condition is never zero at that point; it only
    // counts the matches.
    for (TypeTreeCursor child = TypeTreeCursor(tree).FirstChild(); child.IsValid(); child = child.Next())
        if (std::strcmp(child.Name(), "speed") == 0)
            for (size_t i = 0; i < tree.Nodes().size(); ++i)
                if (&tree.Nodes()[i] == &child.GetNode() && ++renamed)
                    tree.SetFieldName(int(i), "pace");
    // Without exactly one rename the steps below would not test the name conversion.
    ASSERT_EQ(renamed, 1);

    // Renames apply under the script class's own name only.
    struct Step
    {
        // The class name under which the change from "pace" to "speed" is registered.
        const char* registeredUnder;
        // The value expected in the field after the read: 0.0 when the conversion does not apply,
        // 2.5 when it does.
        double speed;
    };
    // The order matters, because registrations stay in the table for the rest of the test. Were
    // Carrier registered first, its conversion would still apply in the Partner step and speed
    // would read 2.5 instead of 0.0.
    for (const Step& step : {Step{"Partner", 0.0}, Step{"Carrier", 2.5}})
    {
        SCOPED_TRACE(step.registeredUnder);
        RegisterAllowNameConversion(step.registeredUnder, "pace", "speed");
        // A new component for each step keeps a value read in one step from passing as the result
        // of the next.
        MonoBehaviour* fresh = AddScript(*m_Holder, mrt::GetClass<Carrier>());
        ASSERT_NE(fresh, nullptr);
        fresh->SetScript(m_CarrierScript->GetInstanceID(), nullptr);
        MemoryCacheReader source(bytes);
        SafeReadVisitor read;
        // The renamed tree describes the unchanged bytes: the rename affects only how the reader
        // matches stored fields to the script's, not the data itself.
        read.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), 0, kMemTempAlloc);
        read.GetCachedReader().Init(&source, 0, bytes.size());
        fresh->VirtualTransferSafeRead(read);
        Carrier* carrier = InstanceOf<Carrier>(fresh);
        ASSERT_NE(carrier, nullptr);
        // An unmatched field keeps its zero. The label is stored after speed, so reading it
        // correctly shows that the unmatched value does not shift what follows.
        EXPECT_EQ(carrier->speed, step.speed);
        EXPECT_EQ(carrier->count, -7); // the fields around it read either way
        EXPECT_EQ(stt::Utf8(carrier->label), "h\xc3\xa9llo");
    }
    // Takes the components added in the loop along, as they all sit on Holder; the script assets
    // are left to TearDown.
    DestroyNow(*m_Holder);
    DestroyNow(*m_Elsewhere);
    bt::TakeEvents();
    scenetest::ClearLog();
}
} // namespace
