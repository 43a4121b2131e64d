// The two animation bindings of renderers: material slots by object-reference
// curves, and material property values written into the renderer's own
// property block, over materials of a parsed shader.
#include "animation/AnimationClip.h"
#include "animator/IAnimation.h"
#include "core/math/ColorSpace.h"
#include "core/utility/IEnlighten.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/RendererAnimationBinding.h"
#include "render/shaders/Material.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "tests/render/shaders/ShaderBuildSupport.h"
#include <cmath>

namespace
{
using namespace shadertest;
using Quarn::Material;

// Stands in as the colour space source; the value 1 selects linear.
int LinearSpace() { return 1; }

// Switches to linear space for one scope. The destructor also runs when an ASSERT leaves the test
// early, so later tests are not affected. It clears the source rather than putting back an earlier
// one, so these scopes must not be nested.
struct ScopedLinearColorSpace
{
    ScopedLinearColorSpace() { SetActiveColorSpaceSource(&LinearSpace); }
    ~ScopedLinearColorSpace() { SetActiveColorSpaceSource(nullptr); }
};

// Looking a name up also registers it. A test that needs an unregistered name must therefore not
// pass it through here.
FastPropertyName Name(const char* name)
{
    return FastPropertyName(FastPropertyName::GetOrRegisterIndex(name));
}

// Records what the real-time global illumination is told.
class RecordingGI : public IEnlighten
{
public:
    // Keeps the calls in order, with the colour copied at the time of the call, so later writes do
    // not alter what was recorded.
    bool SetEmissive(Renderer* renderer, const ColorRGBAf& color) override
    {
        emissive.emplace_back(renderer, color);
        return true;
    }
    bool RequestAlbedoUpdate(int) override { return false; }
    std::vector<std::pair<Renderer*, ColorRGBAf>> emissive;
};

// Supplies both bindings, a recorder for global illumination, and helpers that lead from property
// text to shader, material, renderer and finally a bound curve. Tests then read and write through
// that curve as the animation system would.
class RendererBindingTest : public ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        LoadDefaultShader();
        // The module pointer refers to a member of this fixture, so TearDown has to clear it
        // before the fixture is gone.
        SetIEnlighten(&m_GI);
    }
    void TearDown() override
    {
        // Goes first, so that nothing done while the materials are destroyed can reach the
        // recorder.
        SetIEnlighten(nullptr);
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        // Class-wide cleanup waits until the test's materials are gone, and both come before the
        // base takes down what it set up.
        Material::CleanupClass();
        ShaderBuildTest::TearDown();
    }

    // Builds a shader around the given property text and a material on top of it. The material is
    // listed for destruction in TearDown, so callers do not free it.
    Material* MakeMaterial(const std::string& properties)
    {
        // The number of materials made so far is part of the name, giving "S0", "S1" and so on, so
        // shaders within a test do not share a name.
        Shader* shader = MakeShader("Shader \"S" + std::to_string(m_Materials.size()) + "\" { Properties { " + properties +
                                    " } SubShader { " + PassWith("") + " } }");
        Material* material = Material::CreateObject(4, kMemShader);
        m_Materials.push_back(material);
        material->SetShaderPPtr(PPtr<Shader>(shader->GetInstanceID()));
        // Comes after the shader is assigned, since the declared properties and their defaults are
        // taken from it.
        material->BuildProperties();
        return material;
    }
    // A renderer with the materials in its slots.
    MeshRenderer* MakeRenderer(std::initializer_list<Material*> materials)
    {
        MeshRenderer* renderer = Produce<MeshRenderer>();
        // The slots have to exist before they are filled: a write past the count is ignored, as
        // the slot test shows.
        renderer->SetMaterialCount(int(materials.size()));
        int slot = 0;
        // A null material becomes identifier 0, which leaves an empty slot in the middle of the
        // list.
        for (Material* material : materials)
            renderer->SetMaterialID(slot++, material != nullptr ? material->GetInstanceID() : 0);
        return renderer;
    }
    // The record of a material value path bound on the renderer.
    BoundCurve BindValue(Renderer* renderer, const char* path)
    {
        // Runs the two steps of binding: the path first becomes an attribute holding a name hash,
        // then Bind turns that into an attribute holding a property identifier.
        GenericBinding binding;
        BoundCurve bound;
        // EXPECT is used because ASSERT works only in functions returning void; the path in the
        // message shows which binding failed.
        EXPECT_TRUE(m_Values.GenerateBinding(path, false, binding)) << path;
        // 100002 is the result of a successful bind for material values; a refusal gives -1.
        EXPECT_EQ(m_Values.Bind(renderer, binding, bound), 100002) << path;
        // The target is filled in here by the caller; the later reads and writes get only the
        // bound curve and need it to find the renderer.
        bound.targetObject = renderer;
        return bound;
    }

    RendererAnimationBinding m_Slots;
    RendererMaterialAnimationBinding m_Values;
    RecordingGI m_GI;
    // The materials that TearDown destroys.
    std::vector<Material*> m_Materials;
};

TEST_F(RendererBindingTest, MaterialValuePathsGiveKindComponentAndNameHash)
{
    // The suffix decides the kind: x, y, z, w give 0, r, g, b, a give 1, and no suffix gives 2.
    // The component is the letter's position, so _MainTex_ST.z is kind 0, component 2.
    const struct
    {
        const char* path;
        const char* property;
        uint32_t kind, component;
    } accepted[] = {{"material._Color.a", "_Color", 1, 3}, {"material._Color.r", "_Color", 1, 0},
                    {"material._MainTex_ST.z", "_MainTex_ST", 0, 2}, {"material._V.x", "_V", 0, 0},
                    {"material._V.w", "_V", 0, 3}, {"material._Glossiness", "_Glossiness", 2, 0}};
    for (const auto& c : accepted)
    {
        GenericBinding binding;
        ASSERT_TRUE(m_Values.GenerateBinding(c.path, false, binding)) << c.path;
        EXPECT_EQ(RendererMaterialAnimationBinding::GetKind(binding.attribute), c.kind) << c.path;
        EXPECT_EQ(RendererMaterialAnimationBinding::GetComponent(binding.attribute), c.component) << c.path;
        // The low 28 bits hold the hash of the name without prefix and suffix; the upper four are
        // left for kind and component.
        EXPECT_EQ(binding.attribute & 0x0FFFFFFFu, ComputePropertyNameHash(c.property)) << c.path;
    }
    // A suffix must be exactly one known letter, the name must not be empty, and the prefix must
    // match in case and spelling.
    for (const char* path : {"material._Color.rg", "material._Color.s", "material._Color.", "material.", "material..r",
                             "Material._Color.r", "materials._Color", "_Color.r"})
    {
        GenericBinding binding;
        EXPECT_FALSE(m_Values.GenerateBinding(path, false, binding)) << path;
    }
    GenericBinding binding;
    // The flag marks an object-reference curve. Value paths refuse it, while slot paths demand it.
    EXPECT_FALSE(m_Values.GenerateBinding("material._Color.r", true, binding));

    // Bind swaps the hash for the property identifier and keeps kind and
    // component; a hash no registered name has binds to 0x0FFFFFFF.
    MeshRenderer* renderer = MakeRenderer({});
    ASSERT_TRUE(m_Values.GenerateBinding("material._Color.a", false, binding));
    BoundCurve bound;
    EXPECT_EQ(m_Values.Bind(renderer, binding, bound), 100002);
    // 0x7 is binary 0111: the top two bits hold kind 1, the next two component 3, for the alpha of
    // a colour.
    EXPECT_EQ(bound.attribute, (uint32_t(Name("_Color").index) & 0x0FFFFFFFu) | 0x70000000u);
    // Keeps the upper four bits and swaps in the hash of a name that was never registered. The
    // hash is computed directly, because Name() would register it.
    binding.attribute = (binding.attribute & 0xF0000000u) | (ComputePropertyNameHash("_NeverRegistered") & 0x0FFFFFFFu);
    EXPECT_EQ(m_Values.Bind(renderer, binding, bound), 100002);
    EXPECT_EQ(bound.attribute, 0x7FFFFFFFu);
    // Only renderers are bound; kind 3 never comes from a path.
    EXPECT_EQ(m_Values.Bind(m_Materials.empty() ? nullptr : m_Materials[0], binding, bound), -1);
    // Setting both top bits turns kind 1 into kind 3, which Bind refuses even for a renderer.
    binding.attribute |= 0xC0000000u;
    EXPECT_EQ(m_Values.Bind(renderer, binding, bound), -1);
}

TEST_F(RendererBindingTest, MaterialSlotPathsTakeOnlyPlainDecimalIndices)
{
    // The slot is 64 bits wide so that -1 can mark a refusal beside the largest index, 2147483647.
    // One more is refused, and so is 4294967297, which would wrap to slot 1 if cut to 32 bits.
    // Leading zeros are accepted, but signs, spaces and trailing text are not.
    const struct
    {
        const char* path;
        int64_t slot;  // -1: refused
    } cases[] = {{"m_Materials.Array.data[2]", 2}, {"m_Materials.Array.data[0]", 0}, {"m_Materials.Array.data[007]", 7},
                 {"m_Materials.Array.data[2147483647]", 2147483647}, {"m_Materials.Array.data[2147483648]", -1},
                 {"m_Materials.Array.data[4294967297]", -1}, {"m_Materials.Array.data[-1]", -1},
                 {"m_Materials.Array.data[+1]", -1}, {"m_Materials.Array.data[ 1]", -1}, {"m_Materials.Array.data[1x]", -1},
                 {"m_Materials.Array.data[]", -1}, {"m_Materials.Array.data[1", -1}, {"m_Materials.Array.data[1]x", -1},
                 {"m_Materials.Array.data1]", -1}, {"m_Materials.Array.size", -1}};
    for (const auto& c : cases)
    {
        GenericBinding binding;
        EXPECT_EQ(m_Slots.GenerateBinding(c.path, true, binding), c.slot >= 0) << c.path;
        // The attribute is compared only for accepted paths; a refused one promises nothing about
        // it.
        if (c.slot >= 0)
        {
            EXPECT_EQ(binding.attribute, uint32_t(c.slot)) << c.path;
        }
    }
    GenericBinding binding;
    EXPECT_FALSE(m_Slots.GenerateBinding("m_Materials.Array.data[1]", false, binding));

    // Slot 2 of a renderer with two materials: writes ignored, reads 0.
    Material* first = MakeMaterial("_Glossiness (\"g\", Float) = 0.5");
    Material* second = MakeMaterial("_Glossiness (\"g\", Float) = 0.5");
    MeshRenderer* renderer = MakeRenderer({first, second});
    ASSERT_TRUE(m_Slots.GenerateBinding("m_Materials.Array.data[2]", true, binding));
    BoundCurve bound;
    // Slot bindings answer 21, the same number they are registered under. Bind does not check the
    // index against the renderer's count, so slot 2 is still accepted here.
    EXPECT_EQ(m_Slots.Bind(renderer, binding, bound), 21);
    bound.targetObject = renderer;
    EXPECT_EQ(bound.attribute, 2u);
    m_Slots.SetPPtrValue(bound, first->GetInstanceID());
    // An out-of-range write does not grow the list either.
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(m_Slots.GetPPtrValue(bound), 0);
    EXPECT_EQ(m_Slots.GetFloatValue(bound), 0.0f);
    // Slot 1 takes the material.
    bound.attribute = 1;
    // Slot 1 held the second material until now, so reading back the first one's identifier proves
    // the write took effect.
    m_Slots.SetPPtrValue(bound, first->GetInstanceID());
    EXPECT_EQ(m_Slots.GetPPtrValue(bound), first->GetInstanceID());
    // A material is not a renderer and is refused as a target.
    EXPECT_EQ(m_Slots.Bind(first, binding, bound), -1);
}

// Values the block lacks come from the first material that has the
// property; a write adds it to the block and never touches the materials.
TEST_F(RendererBindingTest, ValuesGoIntoTheRenderersBlock)
{
    Material* plain = MakeMaterial("_Other (\"o\", Float) = 3");
    Material* lit = MakeMaterial("_Glossiness (\"g\", Float) = 0.5 _Color (\"c\", Color) = (1, 0.5, 0.25, 1) "
                                 "_Vec (\"v\", Vector) = (1, 2, 3, 4)");
    // The search has to pass an empty slot and then a material without _Glossiness before it
    // reaches the third, which has it.
    MeshRenderer* renderer = MakeRenderer({nullptr, plain, lit});
    const BoundCurve gloss = BindValue(renderer, "material._Glossiness");
    const BoundCurve green = BindValue(renderer, "material._Color.g");
    const BoundCurve vecZ = BindValue(renderer, "material._Vec.z");
    const BoundCurve missing = BindValue(renderer, "material._Missing");
    EXPECT_FLOAT_EQ(m_Values.GetFloatValue(gloss), 0.5f);
    EXPECT_FLOAT_EQ(m_Values.GetFloatValue(green), 0.5f);
    EXPECT_FLOAT_EQ(m_Values.GetFloatValue(vecZ), 3.0f);
    // A property found in neither block nor materials reads as 0; binding it is still allowed.
    EXPECT_EQ(m_Values.GetFloatValue(missing), 0.0f);
    // Reading alone must not create a block; the first write below does.
    EXPECT_EQ(renderer->GetCustomProperties(), nullptr);

    m_Values.SetFloatValue(gloss, 0.75f);
    m_Values.SetFloatValue(vecZ, -2.0f);
    // Fetched only after a write, as it was null before. The same pointer is used to the end of
    // the test, so later writes are expected to change this block in place.
    const MaterialPropertyBlock* block = renderer->GetCustomProperties();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(*block->GetFloat(Name("_Glossiness")), 0.75f);
    EXPECT_FLOAT_EQ(m_Values.GetFloatValue(gloss), 0.75f);
    EXPECT_FLOAT_EQ(m_Values.GetFloatValue(vecZ), -2.0f);
    EXPECT_FLOAT_EQ(m_Values.GetFloatValue(green), 0.5f);  // still the material's
    EXPECT_FLOAT_EQ(lit->GetFloat(Name("_Glossiness")), 0.5f);
    // The block's hash follows each write.
    const uint32_t hash = block->GetHash();
    // The stored hash is compared with one computed afresh. This is done on a copy, so the
    // renderer's own block is not touched.
    EXPECT_EQ(hash, MaterialPropertyBlock(*block).ComputeHash());
    m_Values.SetFloatValue(gloss, 0.25f);
    EXPECT_NE(block->GetHash(), hash);
}

// In linear colour space a colour component is stored linear and reads back
// as written.
TEST_F(RendererBindingTest, ColourWritesAreConvertedToLinearSpace)
{
    ScopedLinearColorSpace linear;
    // With no materials, _Tint exists nowhere at first, so what is read below comes from the two
    // writes.
    MeshRenderer* renderer = MakeRenderer({});
    const BoundCurve red = BindValue(renderer, "material._Tint.r");
    const BoundCurve alpha = BindValue(renderer, "material._Tint.a");
    // By the sRGB curve 0.5 becomes about 0.214 in the block. Alpha is not a colour intensity and
    // stays exactly 0.5.
    m_Values.SetFloatValue(red, 0.5f);
    m_Values.SetFloatValue(alpha, 0.5f);
    const float* stored = renderer->GetCustomProperties()->GetVector(Name("_Tint"));
    ASSERT_NE(stored, nullptr);
    EXPECT_NEAR(stored[0], GammaToLinearSpace(0.5f), 1e-6f);
    EXPECT_EQ(stored[3], 0.5f);
    // Reading converts back to gamma. The tolerance is wider here since the value has gone through
    // both conversions.
    EXPECT_NEAR(m_Values.GetFloatValue(red), 0.5f, 1e-4f);
}

// Only the blue component of "_EmissionColor" reaches the global
// illumination, and only for a dynamic lightmap index of at most 0xFFFD.
TEST_F(RendererBindingTest, EmissionBlueNotifiesTheGlobalIllumination)
{
    MeshRenderer* renderer = MakeRenderer({});
    const BoundCurve red = BindValue(renderer, "material._EmissionColor.r");
    const BoundCurve blue = BindValue(renderer, "material._EmissionColor.b");
    // The blue of another property shows that the name counts as well as the component.
    const BoundCurve otherBlue = BindValue(renderer, "material._Tint.b");
    // 0xFFFD is the last index that notifies and 0xFFFE the first that does not. -1 is refused
    // too, although as a signed number it lies below the limit.
    const struct
    {
        int index;
        bool notified;
    } cases[] = {{-1, false}, {0xFFFE, false}, {0xFFFD, true}, {0, true}};
    for (const auto& c : cases)
    {
        renderer->SetLightmapIndex(c.index, 1);
        m_GI.emissive.clear();
        // Red is written before blue because the notification carries the whole colour: when blue
        // sets it off, the 0.25 must already be in the block.
        m_Values.SetFloatValue(red, 0.25f);
        m_Values.SetFloatValue(otherBlue, 0.5f);
        EXPECT_TRUE(m_GI.emissive.empty()) << c.index;
        m_Values.SetFloatValue(blue, 0.75f);
        // An ASSERT, so that a missing notification ends the test before the first element is
        // read.
        ASSERT_EQ(m_GI.emissive.size(), c.notified ? 1u : 0u) << c.index;
        if (c.notified)
        {
            EXPECT_EQ(m_GI.emissive[0].first, renderer);
            EXPECT_FLOAT_EQ(m_GI.emissive[0].second.r, 0.25f);
            EXPECT_FLOAT_EQ(m_GI.emissive[0].second.b, 0.75f);
        }
    }
    // Without the module nothing is told.
    SetIEnlighten(nullptr);
    m_Values.SetFloatValue(blue, 1.0f);
    // The write still goes to the block without the module, and changing blue leaves red, the
    // first component, at 0.25.
    EXPECT_EQ(*renderer->GetCustomProperties()->GetVector(Name("_EmissionColor")), 0.25f);
}

// The bindings exist only with the animation module.
TEST_F(RendererBindingTest, NoBindingsWithoutTheAnimationModule)
{
    // A precondition: a module left installed by another test would make the registration below
    // succeed.
    ASSERT_EQ(GetIAnimation(), nullptr);
    Renderer::RegisterAnimationBindings();
    EXPECT_EQ(GetRendererAnimationBinding(21), nullptr);
    EXPECT_EQ(GetRendererAnimationBinding(22), nullptr);
}

// Records the bindings the animation module is given.
class RecordingAnimation : public IAnimation
{
public:
    // Holds one call's arguments; the binding is only pointed to, not owned.
    struct Registration
    {
        int classID;
        int bindingType;
        IAnimationBinding* binding;
    };
    bool ResolveBoneIndices(Animator&, const uint32_t*, int, uint16_t*) override { return false; }
    void RegisterBinding(int classID, int bindingType, IAnimationBinding* binding) override
    {
        registrations.push_back({classID, bindingType, binding});
    }
    // Returned by reference, so the fence has to be a member that outlives the call.
    JobFence& GetBindingFence(Animator&) override { return fence; }

    std::vector<Registration> registrations;
    JobFence fence;
};

// With the module, both bindings are made and registered for renderers
// (class 25), the slot binding as type 21 and the value binding as type 22;
// a second registration adds nothing, and unregistering frees both.
TEST_F(RendererBindingTest, BindingsAreRegisteredWithTheAnimationModule)
{
    RecordingAnimation animation;
    // The module is a local object, so the pointer is cleared again at the end of the test, before
    // it goes out of scope.
    SetIAnimation(&animation);
    Renderer::RegisterAnimationBindings();
    Renderer::RegisterAnimationBindings();
    // Two entries after two calls, and an ASSERT because both are indexed below.
    ASSERT_EQ(animation.registrations.size(), 2u);
    EXPECT_EQ(animation.registrations[0].classID, 25);
    EXPECT_EQ(animation.registrations[0].bindingType, 21);
    // The module must be given the very object that the lookup returns, not a second instance.
    EXPECT_EQ(animation.registrations[0].binding, GetRendererAnimationBinding(21));
    EXPECT_EQ(animation.registrations[1].classID, 25);
    EXPECT_EQ(animation.registrations[1].bindingType, 22);
    EXPECT_EQ(animation.registrations[1].binding, GetRendererAnimationBinding(22));
    EXPECT_NE(GetRendererAnimationBinding(21), nullptr);
    EXPECT_NE(GetRendererAnimationBinding(22), nullptr);
    // Runs while the module is still installed; afterwards the lookups give null again, as they do
    // when nothing was registered.
    Renderer::UnregisterAnimationBindings();
    EXPECT_EQ(GetRendererAnimationBinding(21), nullptr);
    EXPECT_EQ(GetRendererAnimationBinding(22), nullptr);
    SetIAnimation(nullptr);
}
} // namespace
