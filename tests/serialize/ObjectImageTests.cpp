/*
 * Checks the functions that turn whole objects into byte images and back, copy one object onto
 * another, collect referenced IDs and generate a type tree. SampleClip supplies a simple object
 * whose image is just its name. Linker supplies references and records the calls made on it, so
 * the tests can see how often an object was visited and which AfterLoad mode it got.
 */
#include "SerializeTestSupport.h"
#include "audio/SampleClip.h"
#include "render/shaders/Material.h"
#include "serialize/ObjectImage.h"
#include "serialize/ObjectTransfers.h"

using namespace serializetest;

namespace
{
// An object with one reference that keeps its target alive and one that
// does not.
class Linker : public Object
{
public:
    Linker() : Object(kMemBaseObject, kCreateObjectDefault) {}
    PPtr<Object> m_Strong;
    PPtr<Object> m_Weak;
    // Stays -1 until AfterLoad is called, so a missing call can be told from any expected mode.
    int afterLoadMode = -1;

    template<class T>
    void Transfer(T& transfer)
    {
        Object::Transfer(transfer);
        // The 0x40 flag is what sets this reference apart from m_Weak: collecting IDs follows this
        // one and passes over the other.
        transfer.Transfer(m_Strong, "m_Strong", 0x40);
        transfer.Transfer(m_Weak, "m_Weak", 0);
    }
    void AfterLoad(int mode) override { afterLoadMode = mode; }
    void VirtualTransferWrite(StreamWriteVisitor& t) override { objecttransfer::Plain(*this, t); }
    void VirtualTransferRead(StreamReadVisitor& t) override { objecttransfer::Plain(*this, t); }
    void VirtualTransferRemap(PPtrRemapVisitor& t) override
    {
        // Counted before the transfer, so one visit to this object adds exactly one however many
        // references it holds.
        ++remapCount;
        objecttransfer::Plain(*this, t);
    }
    int remapCount = 0;
};

class ObjectImageTest : public SerializeTest
{
protected:
    Linker* MakeLinker()
    {
        // The new object needs an instance ID before another Linker can refer to it, because a
        // PPtr stores only that ID.
        Linker* linker = new Linker();
        linker->AssignNewInstanceID();
        Track(linker);
        return linker;
    }
};
} // namespace

TEST_F(ObjectImageTest, WriteAndReadBackGiveTheSameImage)
{
    SampleClip* source = Produce<SampleClip>();
    source->SetName("Rock01");
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*source, image, 0);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()),
              (std::vector<uint8_t>{6, 0, 0, 0, 'R', 'o', 'c', 'k', '0', '1', 0, 0}));
    SampleClip* target = Produce<SampleClip>();
    ReadObjectFromMemory(*target, image, 0);
    EXPECT_STREQ(target->GetName(), "Rock01");
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToMemory(*target, again, 0);
    // The four-iterator form of std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), again.begin(), again.end()));
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // A short image: the corrupted-data report, then the read-error report.
    image.resize_initialized(6);
    // The length still asks for six characters, but after its four bytes only "Ro" is left in the
    // image.
    ReadObjectFromMemory(*target, image, 0);
    EXPECT_EQ(scenetest::CountLog("Error while reading serialized data."), 0);
    EXPECT_EQ(CorruptionReports(), 1);
}

TEST_F(ObjectImageTest, CopySerializedObject)
{
    SampleClip* clip = Produce<SampleClip>();
    clip->SetName("Shared");
    Quarn::Material* material = Produce<Quarn::Material>();
    material->SetName("Mat");
    // Objects of different types are refused with one message, and the destination keeps its name.
    CopySerializedObject(*clip, *material);
    EXPECT_EQ(scenetest::CountLog("Source and Destination Types do not match"), 1);
    EXPECT_STREQ(material->GetName(), "Mat");

    SampleClip* copy = Produce<SampleClip>();
    CopySerializedObject(*clip, *copy);
    EXPECT_STREQ(copy->GetName(), "Shared");
    // Only the serialized state is copied; the destination keeps its own identity.
    EXPECT_NE(copy->GetInstanceID(), clip->GetInstanceID());

    Linker* a = MakeLinker();
    Linker* b = MakeLinker();
    a->m_Strong = PPtr<Object>(clip->GetInstanceID());
    CopySerializedObject(*a, *b);
    EXPECT_EQ(b->m_Strong.GetInstanceID(), clip->GetInstanceID()) << "references point to the same objects";
    // The copy finishes by calling AfterLoad on the destination with mode 4.
    EXPECT_EQ(b->afterLoadMode, 4);
}

TEST_F(ObjectImageTest, CollectReferencedInstanceIDsFollowsStrongReferencesOnce)
{
    Linker* a = MakeLinker();
    Linker* b = MakeLinker();
    Linker* c = MakeLinker();
    Linker* weakOnly = MakeLinker();
    // The strong references form a cycle, a to b to c and back to a, so the walk ends only if
    // objects already collected are not entered again.
    a->m_Strong = PPtr<Object>(b->GetInstanceID());
    b->m_Strong = PPtr<Object>(c->GetInstanceID());
    c->m_Strong = PPtr<Object>(a->GetInstanceID());
    c->m_Weak = PPtr<Object>(weakOnly->GetInstanceID());
    // A weak reference to an object that is also strongly referenced must not cause a second
    // visit.
    b->m_Weak = PPtr<Object>(c->GetInstanceID());
    std::set<int> ids;
    CollectReferencedInstanceIDs(*a, ids);
    // The starting object is part of the result. The set is ordered by ID, so the order of the
    // visits does not matter here.
    EXPECT_EQ(ids, (std::set<int>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}));
    EXPECT_EQ(a->remapCount, 1);
    EXPECT_EQ(b->remapCount, 1);
    EXPECT_EQ(c->remapCount, 1);
    EXPECT_EQ(weakOnly->remapCount, 0);
}

TEST_F(ObjectImageTest, GenerateTypeTreeForObjectResetsTheTree)
{
    SampleClip* clip = Produce<SampleClip>();
    TypeTree tree;
    // Leaves a stray node in the tree that generation has to discard.
    tree.AddChildNode(0);
    GenerateTypeTreeForObject(*clip, tree, 0x4000);
    EXPECT_STREQ(TypeTreeCursor(tree).Name(), "Base");
    EXPECT_STREQ(TypeTreeCursor(tree).FindChild("m_Name.Array.data").Type(), "char");
    // The five nodes are Base, m_Name, its Array, and the size and data below that. A surviving
    // stray node would make six.
    EXPECT_EQ(tree.Nodes().size(), 5u);
}
