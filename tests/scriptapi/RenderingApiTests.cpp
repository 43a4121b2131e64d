/*
 * Drives the script-side rendering and resource classes against real engine objects: resources,
 * shaders, materials, textures, spherical harmonics and 128-bit hashes. Most tests create an
 * engine object, call through its managed wrapper and then check the engine's state, or go the
 * other way round. A wrapper outlives its engine object, so several tests destroy the object and
 * expect the next call to raise. Log text is part of the expected behaviour, and tests that
 * provoke messages count or clear them.
 */
#include "CoreApiTestSupport.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "files/ResourceManager.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/textures/Texture2D.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include "scriptapi/app/AsyncOperation.h"
#include "scriptapi/app/Resources.h"
#include "scriptapi/core/CoreBindings.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/math/Hash128.h"
#include "scriptapi/math/SphericalHarmonicsL2.h"
#include "tests/render/ImageFileFixtures.h"
#include <cstring>
#include <string>

namespace QE = QuarnEngine;
using ManagedSH = QE::Rendering::SphericalHarmonicsL2;
using sat::Raised;
using sat::Str;
using sat::Text;
using sat::TypeOf;

namespace
{
class RenderingApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        // The base must be set up first because the manager is produced through it. The log is
        // cleared last, so each test starts without messages from the setup.
        CoreApiTest::SetUp();
        m_Resources = Produce<ResourceManager>();
        SetManagerInTable(kResourceManagerSlot, m_Resources);
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        // The slot is emptied before the base tears down, so it doesn't keep pointing at a manager
        // that is going away.
        SetManagerInTable(kResourceManagerSlot, nullptr);
        CoreApiTest::TearDown();
    }

    ResourceManager* m_Resources = nullptr;
};

TEST_F(RenderingApiTest, ResourcesLoadByPathAndType)
{
    Quarn::GameObject& prefab = CreateGameObjectWithTransform("Hero");
    Texture2D* texture = Produce<Texture2D>();
    texture->SetName("Snow");
    // Keys are stored in lower case. The "gone" entry names an ID that no object has, which stands
    // for an asset that can't be found.
    m_Resources->SetContainer({{"prefabs/hero", PPtr<Object>(prefab.GetInstanceID())},
                               {"textures/snow", PPtr<Object>(texture->GetInstanceID())},
                               {"gone", PPtr<Object>(123456)}});

    // Any letter case; a component of a game object asked for by its type.
    QE::Object* transform = QE::Resources::Load(Str("Prefabs/HERO"), TypeOf<QE::Transform>());
    ASSERT_NE(transform, nullptr);
    // The path leads to the game object, but the requested type picks the component on it.
    EXPECT_EQ(transform->GetInstanceID(), prefab.GetTransformPtr()->GetInstanceID());
    QE::Object* gameObject = QE::Resources::Load(Str("prefabs/hero"), TypeOf<QE::GameObject>());
    ASSERT_NE(gameObject, nullptr);
    EXPECT_EQ(gameObject->GetInstanceID(), prefab.GetInstanceID());
    // Asking for the base type Texture finds the Texture2D.
    EXPECT_EQ(QE::Resources::Load(Str("TEXTURES/Snow"), TypeOf<QE::Texture>())->GetInstanceID(), texture->GetInstanceID());
    // The path exists, but a texture is no Transform and has no components to search.
    EXPECT_EQ(QE::Resources::Load(Str("textures/snow"), TypeOf<QE::Transform>()), nullptr);
    // A folder part of a path is not an entry; the whole path has to match.
    EXPECT_EQ(QE::Resources::Load(Str("prefabs"), TypeOf<QE::Object>()), nullptr);
    EXPECT_EQ(QE::Resources::Load(Str("gone"), TypeOf<QE::Object>()), nullptr);
    // A missing type raises instead of answering null, even though the path is valid. "(null)" is
    // how the helper shows an exception without a message.
    EXPECT_EQ(Raised([&] { QE::Resources::Load(Str("prefabs/hero"), nullptr); }),
              std::make_pair(std::string("NullReferenceException"), std::string("(null)")));

    // A request loads its path and type when asked for its asset.
    QE::ResourceRequest* request =
        static_cast<QE::ResourceRequest*>(mrt::ObjectNew(mrt::GetClass<QE::ResourceRequest>()));
    // The fields are filled by hand, so nothing has been loaded before the asset is asked for.
    request->m_Path = Str("Textures/Snow");
    request->m_Type = TypeOf<QE::Texture2D>();
    ASSERT_NE(request->get_asset(), nullptr);
    EXPECT_EQ(request->get_asset()->GetInstanceID(), texture->GetInstanceID());
    // The misses above answer null without logging anything.
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(RenderingApiTest, ResourcesFindAllAndUnload)
{
    Texture2D* visible = Produce<Texture2D>();
    Texture2D* hidden = Produce<Texture2D>();
    // Hide flags must not keep an object out of the result.
    hidden->SetHideFlags(61);
    mrt::ArrayOf<QE::Object*>* all = QE::Resources::FindObjectsOfTypeAll(TypeOf<QE::Texture2D>());
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->Length(), 2);
    // The array is typed by the requested class, not by the common base.
    EXPECT_EQ(all->klass->elementClass, mrt::GetClass<QE::Texture2D>());
    // Results come in ascending instance ID order, so the first is the smaller of the two.
    EXPECT_EQ(all->Items()[0]->GetInstanceID(), std::min(visible->GetInstanceID(), hidden->GetInstanceID()));

    EXPECT_EQ(QE::Resources::FindObjectsOfTypeAll(nullptr), nullptr);
    EXPECT_EQ(scenetest::CountLog("FindAllObjectsOfType: Invalid Type"), 1);
    // ResourceRequest is a managed class but not an engine object type. It answers null like the
    // null type does, with a message that names the class.
    EXPECT_EQ(QE::Resources::FindObjectsOfTypeAll(TypeOf<QE::ResourceRequest>()), nullptr);
    EXPECT_EQ(scenetest::CountLog(
                  "FindAllObjectsOfType: The type has to be derived from QuarnEngine.Object. Type is ResourceRequest."),
              1);

    QE::Object* wrapper = all->Items()[0];
    // Read while the engine object is alive, because the ID is needed to look it up after the
    // unload.
    const int id = wrapper->GetInstanceID();
    // Must come before the unload: afterwards the ID map has no object to hand over.
    Forget(FindObjectInInstanceIDMap(id));
    QE::Resources::UnloadAsset(wrapper);
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    QE::Resources::UnloadAsset(wrapper); // dead now
    QE::Resources::UnloadAsset(nullptr);
}

TEST_F(RenderingApiTest, ShaderPropertyIDsAndMaterialMembers)
{
    const int32_t id = QE::Shader::PropertyToID(Str("_SnowTint"));
    // The same name has to give the same ID each time, since IDs serve as keys into a material's
    // saved values.
    EXPECT_EQ(QE::Shader::PropertyToID(Str("_SnowTint")), id);
    EXPECT_NE(QE::Shader::PropertyToID(Str("_Other")), id);
    // A null name gives -1 rather than an exception.
    EXPECT_EQ(QE::Shader::PropertyToID(nullptr), -1);

    Quarn::Material* material = Produce<Quarn::Material>();
    // A reference to the material's own sheet, so writes made through the wrapper can be seen here
    // and the other way round.
    Quarn::QuarnPropertySheet& saved = material->GetSavedProperties();
    const FastPropertyName color(QE::Shader::PropertyToID(Str("_Color")));
    const FastPropertyName mainTex(QE::Shader::PropertyToID(Str("_MainTex")));
    const FastPropertyName glossiness(QE::Shader::PropertyToID(Str("_Glossiness")));
    saved.m_Colors[color] = Quarn::QuarnSavedColor{0.5f, 0.5f, 0.5f, 0.5f};
    // Sets just the offset; the entry then exists without a texture, which the null main texture
    // below depends on.
    saved.m_TexEnvs[mainTex].m_Offset = Vector2f(0.25f, 0.5f);
    saved.m_Floats[glossiness] = 0.5f;
    Texture2D* texture = Produce<Texture2D>();

    QE::Material* wrapper = WrapperOf<QE::Material>(material);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->klass, mrt::GetClass<QE::Material>());
    QE::Color c = wrapper->get_color();
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.a, 0.5f);
    wrapper->set_color(QE::Color(1.0f, 0.0f, 0.25f, 1.0f));
    // The setter changes the engine's saved colour, not a copy held by the wrapper.
    EXPECT_TRUE(saved.m_Colors[color] == (Quarn::QuarnSavedColor{1.0f, 0.0f, 0.25f, 1.0f}));
    EXPECT_EQ(wrapper->get_mainTextureOffset().y, 0.5f);
    wrapper->SetTextureOffset(Str("_MainTex"), QE::Vector2(0.75f, 0.125f));
    EXPECT_EQ(saved.m_TexEnvs[mainTex].m_Offset.x, 0.75f);
    // An unknown name and a null name both read as a zero offset.
    EXPECT_EQ(wrapper->GetTextureOffset(Str("_Missing")).x, 0.0f);
    EXPECT_EQ(wrapper->GetTextureOffset(nullptr).x, 0.0f);
    EXPECT_EQ(wrapper->get_mainTexture(), nullptr);
    wrapper->set_mainTexture(WrapperOf<QE::Texture>(texture));
    ASSERT_NE(wrapper->get_mainTexture(), nullptr);
    EXPECT_EQ(wrapper->get_mainTexture()->GetInstanceID(), texture->GetInstanceID());
    wrapper->SetFloat(Str("_Glossiness"), 2.0f);
    EXPECT_EQ(saved.m_Floats[glossiness], 2.0f);
    // A saved float alone doesn't make the property exist: the value was written and read back
    // just above, yet the answer is false.
    EXPECT_FALSE(wrapper->HasProperty(Str("_Glossiness")));

    // The wrapper stays behind with no engine object, and using it raises with an empty message.
    Destroy(material);
    EXPECT_EQ(Raised([&] { wrapper->get_color(); }), std::make_pair(std::string("NullReferenceException"), std::string("")));
}

TEST_F(RenderingApiTest, TextureSizes)
{
    Texture2D* texture = Produce<Texture2D>();
    // Width and height differ so that swapped getters would be noticed.
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 0, 1));
    QE::Texture* wrapper = WrapperOf<QE::Texture>(texture);
    EXPECT_EQ(wrapper->get_width(), 100);
    EXPECT_EQ(wrapper->get_height(), 60);
    // The size comes from the engine object, so it can't be read once that is destroyed.
    Destroy(texture);
    EXPECT_EQ(Raised([&] { wrapper->get_width(); }).first, "NullReferenceException");

    // A render texture answers its stored size through its own calls.
    RenderTexture* target = Produce<RenderTexture>();
    // Only the stored size is set; the getters must answer it without the texture having been
    // created for rendering.
    target->SetWidth(300);
    target->SetHeight(20);
    QE::RenderTexture* targetWrapper = WrapperOf<QE::RenderTexture>(target);
    EXPECT_EQ(targetWrapper->get_width(), 300);
    EXPECT_EQ(targetWrapper->get_height(), 20);
    Destroy(target);
    EXPECT_EQ(Raised([&] { targetWrapper->get_height(); }).first, "NullReferenceException");
}

// Textures made from code.
class Texture2DApiTest : public RenderingApiTest
{
protected:
    QE::Texture2D* NewTexture(int width, int height)
    {
        // Allocation and construction are separate steps: ObjectNew gives an unbound wrapper, and
        // Constructor creates the engine texture and binds it.
        QE::Texture2D* wrapper = static_cast<QE::Texture2D*>(mrt::ObjectNew(mrt::GetClass<QE::Texture2D>()));
        wrapper->Constructor(width, height);
        // Hands the new engine texture to the fixture. When the constructor raises, this line is
        // not reached and there is nothing to track.
        if (Texture2D* texture = Engine(wrapper))
            Track(texture);
        return wrapper;
    }
    static Texture2D* Engine(QE::Texture2D* wrapper)
    {
        // The cached pointer was stored as an Object address, so it is cast back to Object first
        // and then down to the texture.
        return static_cast<Texture2D*>(static_cast<Object*>(wrapper->m_CachedPtr));
    }
    static std::vector<uint8_t> Pixel(Texture2D& texture, int x, int y, int level)
    {
        ColorRGBA32 color;
        // The non-fatal form is needed, since the fatal checks can't be used in a function that
        // returns a value.
        EXPECT_TRUE(texture.GetPixels32(0, x, y, 1, 1, level, &color));
        return {color.r, color.g, color.b, color.a};
    }
};

// Each side may be up to 16384; a side above it or a negative width is
// logged and raises the creation error, leaving the wrapper unbound.
TEST_F(Texture2DApiTest, CreationChecksTheSizeAndRaisesOnBadParameters)
{
    // The limit applies to each side alone, so long thin textures reach it without much memory.
    for (const auto& size : {std::make_pair(16384, 1), std::make_pair(1, 16384), std::make_pair(4, 2)})
    {
        QE::Texture2D* wrapper = NewTexture(size.first, size.second);
        Texture2D* texture = Engine(wrapper);
        ASSERT_NE(texture, nullptr) << size.first << " x " << size.second;
        EXPECT_EQ(wrapper->get_width(), size.first);
        EXPECT_EQ(wrapper->get_height(), size.second);
        // The two-argument constructor picks these defaults: ARGB32, mip levels, readable.
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
        EXPECT_TRUE(texture->HasMipMap());
        EXPECT_TRUE(texture->IsReadable());
        EXPECT_EQ(texture->GetStoredColorSpace(), 1);
    }
    EXPECT_TRUE(scenetest::TakeLog().empty());

    for (const auto& size : {std::make_pair(16385, 4), std::make_pair(4, 16385), std::make_pair(-1, 4)})
    {
        // Shows just the width, which is still different for each of the three cases.
        SCOPED_TRACE(size.first);
        QE::Texture2D* wrapper = nullptr;
        EXPECT_EQ(Raised([&] { wrapper = NewTexture(size.first, size.second); }),
                  std::make_pair(std::string("QuarnException"),
                                 std::string("Failed to create texture because of invalid parameters.")));
        // Exactly one message per attempt; the clearing below makes the next count start from
        // zero.
        EXPECT_EQ(scenetest::CountLog("Texture has out of range width / height"), 1);
        scenetest::ClearLog();
    }
    // Repeats the failure on a wrapper the test holds itself, because NewTexture returns nothing
    // when the constructor raises.
    QE::Texture2D* unbound = static_cast<QE::Texture2D*>(mrt::ObjectNew(mrt::GetClass<QE::Texture2D>()));
    EXPECT_EQ(Raised([&] { unbound->Constructor(-1, 4); }).first, "QuarnException");
    EXPECT_EQ(unbound->m_CachedPtr, nullptr);
    // An unbound wrapper behaves like one whose texture was destroyed.
    EXPECT_EQ(Raised([&] { unbound->Apply(); }).first, "NullReferenceException");
    scenetest::ClearLog();
}

// SetPixel then Apply() writes level 0 and rebuilds the mip levels from it;
// Apply(false, true) makes the texture unreadable, after which pixel access
// raises with the texture's name and changes nothing.
TEST_F(Texture2DApiTest, SetPixelApplyAndTheUnreadableTexture)
{
    // A 2 x 2 texture has two levels: the four pixels and a single averaged one, so one read shows
    // whether the mip level was rebuilt.
    QE::Texture2D* wrapper = NewTexture(2, 2);
    Texture2D* texture = Engine(wrapper);
    texture->SetName("Photo");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            wrapper->SetPixel(x, y, QE::Color{1.0f, 0.0f, 0.0f, 1.0f});
    // SetPixel reaches level 0 at once, before any Apply.
    EXPECT_EQ(Pixel(*texture, 1, 1, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    wrapper->Apply();
    EXPECT_EQ(Pixel(*texture, 0, 0, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    wrapper->SetPixel(0, 0, QE::Color{0.0f, 0.0f, 1.0f, 1.0f});
    // The first argument asks for the mip levels to be rebuilt. With false, the change to level 0
    // doesn't reach level 1.
    wrapper->Apply(false, false);
    EXPECT_EQ(Pixel(*texture, 0, 0, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(*texture, 0, 0, 1), (std::vector<uint8_t>{255, 0, 0, 255})) << "mip levels kept";
    wrapper->Apply(true, false);
    const std::vector<uint8_t> mixed = Pixel(*texture, 0, 0, 1);
    // Three red pixels and one blue average to 3 * 255 / 4 = 191.25 in red and 255 / 4 = 63.75 in
    // blue; the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(mixed[0], 191, 1);
    EXPECT_NEAR(mixed[2], 64, 1);

    // This can't be undone within the test, so it comes after the checks that read pixels.
    wrapper->Apply(false, true);
    EXPECT_FALSE(texture->IsReadable());
    const std::string notReadable = "Texture 'Photo' is not readable, the texture memory can not be accessed from "
                                    "scripts. You can make the texture readable in the Texture Import Settings.";
    EXPECT_EQ(Raised([&] { wrapper->SetPixel(0, 0, QE::Color{0, 1, 0, 1}); }),
              std::make_pair(std::string("QuarnException"), notReadable));
    // Apply itself needs readable memory too, so a second call raises the same error.
    EXPECT_EQ(Raised([&] { wrapper->Apply(); }), std::make_pair(std::string("QuarnException"), notReadable));
    scenetest::ClearLog();
}

// PNG and JPEG bytes decode into the texture at their size; bytes that are
// neither leave the 8 x 8 placeholder and answer false; no bytes answer
// true with the placeholder.
TEST_F(Texture2DApiTest, LoadImageDecodesPngAndJpegBytes)
{
    // Copies the bytes into a managed array. The copy is skipped for an empty input, whose data
    // pointer may be null.
    auto bytesOf = [](const std::vector<uint8_t>& bytes) {
        mrt::ArrayOf<uint8_t>* array = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(bytes.size()));
        if (!bytes.empty())
            memcpy(array->Items(), bytes.data(), bytes.size());
        return array;
    };
    QE::Texture2D* wrapper = NewTexture(2, 2);
    Texture2D* texture = Engine(wrapper);

    imagefixtures::PngSpec png;
    png.width = 3;
    png.height = 2;
    // Three bytes per pixel, top row first: red, green, blue, then white, black, yellow.
    png.rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 255, 0};
    // The texture was made as 2 x 2, so a successful load has to replace its size as well.
    ASSERT_TRUE(wrapper->LoadImage(bytesOf(imagefixtures::MakePng(png))));
    EXPECT_EQ(wrapper->get_width(), 3);
    EXPECT_EQ(wrapper->get_height(), 2);
    // Rows are stored bottom first: the picture's top row is row 1.
    EXPECT_EQ(Pixel(*texture, 1, 1, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
    // Row 0 is the picture's bottom row, whose last pixel is yellow. The file has no alpha, so it
    // reads as 255.
    EXPECT_EQ(Pixel(*texture, 2, 0, 0), (std::vector<uint8_t>{255, 255, 0, 255}));

    // 16 * 8 pixels with three bytes each, 384 bytes of the same grey.
    const std::vector<uint8_t> grey(16 * 8 * 3, 128);
    ASSERT_TRUE(wrapper->LoadImage(bytesOf(imagefixtures::MakeJpeg(16, 8, grey))));
    EXPECT_EQ(wrapper->get_width(), 16);
    EXPECT_EQ(wrapper->get_height(), 8);
    // JPEG is lossy, so the value is compared with a tolerance.
    EXPECT_NEAR(Pixel(*texture, 5, 5, 0)[1], 128, 3);

    // Just a GIF signature, with no picture behind it. The failed load still changes the texture:
    // the 16 x 8 picture gives way to the placeholder.
    EXPECT_FALSE(wrapper->LoadImage(bytesOf({'G', 'I', 'F', '8', '9', 'a'})));
    EXPECT_EQ(wrapper->get_width(), 8);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_TRUE(wrapper->LoadImage(bytesOf({})));
    // A null array counts as no bytes, like the empty one, and doesn't raise.
    EXPECT_TRUE(wrapper->LoadImage(nullptr));
    EXPECT_EQ(wrapper->get_width(), 8);
    scenetest::ClearLog();
}

TEST_F(RenderingApiTest, SphericalHarmonicsL2Operations)
{
    ManagedSH sh;
    // Fills the struct with non-zero bytes, so a coefficient that Clear forgets shows up in the
    // loop below.
    std::memset(&sh, 0x7F, sizeof(sh));
    sh.Clear();
    sh.AddAmbientLight(QE::Color(1.0f, 0.0f, 0.0f, 1.0f));
    // 27 values: i / 9 is the colour channel and i % 9 the coefficient. Red ambient light touches
    // just the first coefficient of the first channel.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sh.get_Item(i / 9, i % 9), i == 0 ? 1.0f : 0.0f) << i;

    // Only the combined index is checked.
    sh.set_Item(0, 12, 3.0f);
    // 0 * 9 + 12 is 12, the same place as channel 1, coefficient 3, so the write lands in green.
    EXPECT_EQ(sh.shg3, 3.0f);
    // 3 * 9 + 0 is 27, one past the end.
    EXPECT_EQ(Raised([&] { sh.get_Item(3, 0); }).first, "IndexOutOfRangeException");
    EXPECT_EQ(Raised([&] { sh.set_Item(0, -1, 1.0f); }).first, "IndexOutOfRangeException");

    ManagedSH other = sh;
    EXPECT_TRUE(ManagedSH::op_Equality(sh, other));
    EXPECT_EQ(sh.GetHashCode(), other.GetHashCode());
    // Recomputes the hash independently: start at 17, then multiply by 23 and add the bits of each
    // value in index order. Unsigned arithmetic wraps on overflow, which is undefined for signed
    // integers.
    uint32_t expected = 17;
    for (int i = 0; i < 27; ++i)
    {
        uint32_t bits;
        const float value = sh.get_Item(i / 9, i % 9);
        // Takes the float's bit pattern, not its value converted to an integer.
        std::memcpy(&bits, &value, 4);
        expected = expected * 23u + bits;
    }
    EXPECT_EQ(uint32_t(sh.GetHashCode()), expected);
    EXPECT_TRUE(sh.Equals(mrt::Box(mrt::GetClass<ManagedSH>(), &other)));
    // An object of another class is unequal and must not raise.
    EXPECT_FALSE(sh.Equals(Str("probe")));

    ManagedSH doubled = ManagedSH::op_Multiply(2.0f, sh);
    EXPECT_EQ(doubled.shr0, 2.0f);
    // Exact comparison works because doubling a float and adding it to itself give the same bits.
    EXPECT_TRUE(ManagedSH::op_Equality(doubled, ManagedSH::op_Addition(sh, sh)));
    EXPECT_TRUE(ManagedSH::op_Equality(doubled, ManagedSH::op_Multiply(sh, 2.0f)));
    EXPECT_TRUE(ManagedSH::op_Inequality(doubled, sh));

    // A directional light is the engine's with the colour times 2 x intensity.
    ManagedSH light;
    light.Clear();
    // With an intensity of 0.5 the factor is 2 * 0.5 = 1, so the engine call below gets the colour
    // unscaled.
    light.AddDirectionalLight(QE::Vector3(0.0f, 1.0f, 0.0f), QE::Color(0.5f, 0.25f, 1.0f, 1.0f), 0.5f);
    ::SphericalHarmonicsL2 engine;
    engine.SetZero();
    engine.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    // Compares raw bytes, so the managed struct must keep the engine's layout and order of
    // coefficients as well as its values.
    EXPECT_EQ(std::memcmp(&light, &engine, sizeof(light)), 0);
}

TEST_F(RenderingApiTest, Hash128PrintsItsBytesInMemoryOrder)
{
    QE::Hash128 hash;
    hash.Constructor(1, 0, 0, 0);
    // In little-endian memory the first word is 01 00 00 00, so the text starts with "01" and 30
    // zeros complete the 32 digits.
    EXPECT_EQ(Text(hash.ToString()), "01" + std::string(30, '0'));
    hash.Constructor(0x04030201u, 0, 0, 0xABCDEF00u);
    // The last word, 0xABCDEF00, lies in memory as 00 ef cd ab and prints in lower case. The two
    // zero words between give the 16 zeros.
    EXPECT_EQ(Text(hash.ToString()), "01020304" + std::string(16, '0') + "00efcdab");
}
} // namespace
