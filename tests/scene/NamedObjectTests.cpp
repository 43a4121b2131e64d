#include "SceneTestSupport.h"
#include "core/utility/CommonString.h"
#include "render/mesh/Mesh.h"
#include "render/textures/Texture2D.h"
#include "scene/NamedObject.h"
#include "scene/Transform.h"
#include <cstring>

using namespace scenetest;

namespace
{
class NamedObjectTest : public SceneTest
{
};

// The label of a CommonStringRef heap copy: bits 16-31 of the 32-bit header
// in front of the characters.
MemLabelIdentifier HeapCopyLabel(const char* text)
{
    uint32_t header;
    std::memcpy(&header, text - sizeof(header), sizeof(header));
    return MemLabelIdentifier(header >> 16);
}

TEST_F(NamedObjectTest, NamesStartEmptyAndChangeOnlyWhenDifferent)
{
    Mesh* mesh = Produce<Mesh>(0, kCreateObjectDefault);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "");
    EXPECT_TRUE(IsCommonStringPointer(mesh->GetName()));

    mesh->SetName("Hero Mesh");
    EXPECT_STREQ(mesh->GetName(), "Hero Mesh");
    EXPECT_FALSE(IsCommonStringPointer(mesh->GetName()));
    EXPECT_EQ(HeapCopyLabel(mesh->GetName()), mesh->GetMemoryLabel());

    // The same text again keeps the very same copy: nothing is allocated.
    const char* copy = mesh->GetName();
    std::string sameText = "Hero Mesh";
    mesh->SetName(sameText.c_str());
    EXPECT_EQ(mesh->GetName(), copy);

    // A common type name refers to the table.
    mesh->SetName("Texture2D");
    EXPECT_TRUE(IsCommonStringPointer(mesh->GetName()));
    EXPECT_STREQ(mesh->GetName(), "Texture2D");

    mesh->SetName(nullptr);
    EXPECT_STREQ(mesh->GetName(), "");
}

TEST_F(NamedObjectTest, ObjectsWithoutOwnNameIgnoreIt)
{
    EditorExtension* extension = Produce<EditorExtension>();
    extension->SetName("Ignored");
    EXPECT_STREQ(extension->GetName(), "");
}

TEST_F(NamedObjectTest, TransferRoundTripsTheName)
{
    Texture2D* source = Produce<Texture2D>();
    source->SetName("Texture2D");
    FieldStoreTransfer writer(false);
    source->NamedObject::Transfer(writer);
    EXPECT_EQ(writer.m_Order, (std::vector<std::string>{"m_Name"}));
    EXPECT_EQ(writer.m_MetaFlags["m_Name"], 0x1);
    EXPECT_EQ(writer.m_AlignCount, 1);

    Texture2D* target = Produce<Texture2D>();
    FieldStoreTransfer reader = writer.ToReader();
    target->NamedObject::Transfer(reader);
    EXPECT_STREQ(target->GetName(), "Texture2D");
    EXPECT_TRUE(IsCommonStringPointer(target->GetName()));

    // A read name that is not a common string is copied under the string label.
    source->SetName("Snow");
    FieldStoreTransfer writer2(false);
    source->NamedObject::Transfer(writer2);
    FieldStoreTransfer reader2 = writer2.ToReader();
    target->NamedObject::Transfer(reader2);
    EXPECT_STREQ(target->GetName(), "Snow");
    EXPECT_EQ(HeapCopyLabel(target->GetName()), kMemString);

    // Stored data without the field leaves the name as it is.
    FieldStoreTransfer empty(true);
    target->NamedObject::Transfer(empty);
    EXPECT_STREQ(target->GetName(), "Snow");
}
} // namespace
