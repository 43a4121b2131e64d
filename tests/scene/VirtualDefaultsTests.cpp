/*
 * Pins down what objects answer when a class does not override a virtual, and how hide flags and
 * names are stored. The tests make objects through the fixture's Produce, except for one small
 * texture class built on the stack that supplies just its data size and dimension. State is
 * compared before and after the calls, using the packed bits or the allocator's count.
 */
#include "SceneTestSupport.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "render/camera/RenderTexture.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture.h"
#include "render/textures/Texture2D.h"
#include "scene/EditorExtension.h"
#include "scene/Transform.h"

using namespace scenetest;

namespace
{
class VirtualDefaultsTest : public SceneTest
{
};

// A texture class that gives only its data size.
class SizedTexture : public Texture
{
public:
    SizedTexture() : Texture(kMemTexture, kCreateObjectDefault) {}
    int GetDataWidth() const override { return 96; }
    int GetDataHeight() const override { return 40; }
    int GetDimension() const override { return 2; }
};

TEST_F(VirtualDefaultsTest, ObjectDefaultsDoNothingAndAnswerTheBaseValues)
{
    Transform* transform = Produce<Transform>();
    // Snapshot of the packed state, compared after the calls below to show that none of them
    // changed it.
    const uint32_t bits = transform->GetPackedBits();
    transform->AfterLoad(3);
    transform->AfterLoadOnWorker();
    transform->CheckConsistency();
    transform->ResetToDefaults();
    transform->ResetUsingContext();
    transform->ReservedVirtual22();
    EXPECT_EQ(transform->GetPackedBits(), bits);
    EXPECT_EQ(transform->GetInstanceID(), -12);
    EXPECT_FALSE(transform->IsScriptBehaviourVirtual());
    EXPECT_FALSE(transform->IgnoreInGarbageTracking());
    EXPECT_EQ(transform->GetRuntimeMemorySize(), 0);
    // A component without owner answers its class name.
    EXPECT_STREQ(transform->GetName(), "Transform");

    EditorExtension* extension = Produce<EditorExtension>();
    EXPECT_EQ(extension->GetClassID(), 18);
    EXPECT_STREQ(extension->GetClassName(), "EditorExtension");
}

TEST_F(VirtualDefaultsTest, SetHideFlagsStoresTheLowSixBitsOnly)
{
    Texture2D* texture = Produce<Texture2D>();
    texture->SetPersistentFlag(true);
    const uint32_t bits = texture->GetPackedBits();
    texture->SetHideFlags(0xFF);
    // The mask is six bits wide and starts at bit 14, so 0xFF is stored as 0x3F and its top two
    // bits are dropped. The checks that follow show that the label, class ID and persistent flag
    // sharing the word are not overwritten.
    EXPECT_EQ(texture->GetPackedBits(), bits | 0x000FC000u);
    EXPECT_EQ(texture->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(texture->GetClassIDFromBits(), 28);
    EXPECT_TRUE(texture->IsPersistent());
    texture->SetPersistentFlag(false);
}

TEST_F(VirtualDefaultsTest, TextureSamplingSizeDefaultsToTheDataSize)
{
    SizedTexture sized;
    // SizedTexture does not override the GL size, so the base class answers with the data size, 96
    // by 40.
    EXPECT_EQ(sized.GetGLWidth(), 96);
    EXPECT_EQ(sized.GetGLHeight(), 40);
    EXPECT_FALSE(sized.HasNonPowerOfTwoSupport());
    EXPECT_FALSE(sized.GetUnscaledTextureID().IsValid());
    EXPECT_TRUE(sized.IgnoreInGarbageTracking());

    Cubemap* cubemap = Produce<Cubemap>();
    EXPECT_EQ(cubemap->GetGLWidth(), cubemap->GetDataWidth());
    EXPECT_TRUE(cubemap->IsDerivedFromClassID(27));
    RenderTexture* target = Produce<RenderTexture>();
    EXPECT_EQ(target->GetGLWidth(), 256);
    EXPECT_EQ(target->GetGLHeight(), 256);
}

TEST_F(VirtualDefaultsTest, DestroyingANamedAssetReleasesItsName)
{
    Texture2D* texture = Produce<Texture2D>();
    texture->SetName("A name long enough for the heap");
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemBaseObject);
    // Counted after SetName, so the name's own allocation is included and the drop of two covers
    // both it and the object.
    const int before = allocator->GetNumberOfAllocations();
    Destroy(texture);
    // The object and its name copy (same label) are both gone.
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before - 2);
}
} // namespace
