// The shader asset (loading, the placeholder, end-of-frame switching,
// reloading, its saved form) and the script mapper.
#include "render/shaders/Material.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include "tests/render/shaders/ShaderBuildSupport.h"

namespace
{
using namespace shadertest;
using rendertest::ExpectedBytes;

// Checks shader assets end to end: text is parsed into a run-time form, or replaced by the shared
// placeholder when it cannot run, and is then queued, reloaded, saved and read back. The later
// tests cover the script mapper, which finds shaders by name and translates legacy names. The
// tests start from a recording device, a mapper of their own and a loaded default shader, whose
// parsed form is the placeholder that failing shaders share. Because that form is shared, several
// tests compare pointers to it and check that it outlives the shaders holding it.
class ShaderAsset : public ShaderBuildTest
{
protected:
    // The base class has to run first: it installs the device, the capabilities and the mapper,
    // and the default shader is parsed against them. Without the default shader there would be no
    // placeholder and no error pass for the tests to compare with.
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        LoadDefaultShader();
    }
    // Wraps the passes in one subshader. The default argument is a pass with a vertex and a
    // fragment program, so it can run; a caller that hands in "Pass { }" gets a shader that parses
    // but cannot run.
    static std::string Simple(const char* name, const std::string& passes = PassWith(""))
    {
        return std::string("Shader \"") + name + "\" { SubShader { " + passes + " } }";
    }
};

TEST_F(ShaderAsset, SourcesThatCannotRunHoldThePlaceholder)
{
    EXPECT_TRUE(Shader::GetDefault()->IsSupported() == false);   // it holds the placeholder itself
    EXPECT_NE(Shader::GetPlaceholder(), nullptr);
    // The error pass is not a copy: it is the first pass of the placeholder's first subshader, so
    // it lives exactly as long as the placeholder.
    EXPECT_EQ(Shader::GetErrorPass(), Shader::GetPlaceholder()->GetSubShader(0).GetPass(0));
    // Two different ways to fail: the first text breaks off inside the pass and does not parse,
    // the second parses but its pass has no programs, and the fixture's device has no fixed
    // function to draw it with.
    const char* sources[] = {"Shader \"Broken\" { SubShader { Pass { ", "Shader \"Broken\" { SubShader { Pass { } } }"};
    for (const char* source : sources)
    {
        LogCapture log;
        Shader* shader = MakeShader(source);
        EXPECT_FALSE(shader->IsSupported()) << source;
        EXPECT_EQ(shader->GetParsedForm(), Shader::GetPlaceholder());
        // Just the last two console entries are compared, since a parse error may print its own
        // lines before them. The warning arrives in two pieces, the prefix and then the text.
        ASSERT_GE(log.console.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(log.console.end() - 2, log.console.end()),
                  (std::vector<std::string>{"WARNING: Shader ", "Unsupported: 'Broken' - Setting to default shader.\n"}))
            << source;
        // Setting the failing text once more reports failure through the result, also when the
        // shader already holds the placeholder.
        EXPECT_FALSE(shader->SetScriptText(source));
        // The placeholder is never the shader's to free.
        DestroyShader(shader);
        // Touching the placeholder after the shader is gone shows that the destruction left it
        // intact for the next round and for the default shader.
        EXPECT_EQ(Shader::GetPlaceholder()->GetSubShaderCount(), 1);
    }
}

// "Plain" has no programs and is dropped, which leaves a subshader whose one remaining pass is a
// shadow caster. Such a subshader would draw nothing visible, so the error pass is put in front of
// it and the shader still counts as supported.
TEST_F(ShaderAsset, ADefaultPassIsInsertedBeforeLoneShadowPasses)
{
    LogCapture log;
    Shader* shader = MakeShader(Simple("Shadowy", PassWith("Name \"Caster\" Tags { \"LightMode\"=\"ShadowCaster\" }") +
                                                      "Pass { Name \"Plain\" }"));
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_GE(log.console.size(), 2u);
    EXPECT_EQ(log.console[log.console.size() - 2], "WARNING: Shader ");
    EXPECT_EQ(log.console.back(), "Unsupported: 'Shadowy' - Inserting default pass.\n");
    const Lumaform::SubShader& sub = shader->GetParsedForm()->GetSubShader(0);
    // Pass names are kept in upper case, hence "CASTER" for the "Caster" in the text.
    EXPECT_EQ(PassNames(sub), (std::vector<std::string>{"ERROR", "CASTER"}));
    EXPECT_EQ(sub.GetValidPassCount(), 2);
    // The inserted pass is the placeholder's own object, shared by pointer and not copied.
    EXPECT_EQ(sub.GetPass(0), Shader::GetErrorPass());
}

// The first subshader has no shadow caster and the second has one at pass 1, so a query that
// looked at the first subshader alone would come back empty.
TEST_F(ShaderAsset, ShadowCasterQueriesAndSubShaderTags)
{
    Shader* shader = MakeShader(
        "Shader \"Casting\" { SubShader { Tags { \"RenderType\"=\"Opaque\" \"DisableBatching\"=\"LodFading\" } " +
        PassWith("Name \"A\"") + " } SubShader { Tags { \"RenderType\"=\"Cutout\" } " + PassWith("Name \"B\"") +
        PassWith("Name \"C\" Tags { \"LightMode\"=\"ShadowCaster\" }") + " } }");
    ASSERT_TRUE(shader->IsSupported());
    // Found in any subshader, not only the active one.
    EXPECT_EQ(shader->GetShadowCasterPass(), shader->GetParsedForm()->GetSubShader(1).GetPass(1));
    // The index counts within the subshader that owns the pass: "B" is 0 and "C" is 1, although
    // "C" is the third pass of the whole shader.
    EXPECT_EQ(shader->GetShadowCasterPassIndex(), 1);
    // Starts at a value no found pass can have, so the checks below prove that the query writes
    // it.
    int index = -1;
    EXPECT_EQ(shader->GetShadowCasterPassToUse(0, index), shader->GetShadowCasterPass());
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shader->GetShadowCasterPassToUse(1, index), shader->GetShadowCasterPass());
    EXPECT_EQ(index, 1);

    const int renderType = ShaderTagNameToID("RenderType");
    // Both the tag and its value are compared as registered IDs, and the result is the subshader's
    // index. A missing value and a missing tag both give -1.
    EXPECT_EQ(shader->FindSubShaderWithTagValue(renderType, ShaderTagNameToID("Cutout")), 1);
    EXPECT_EQ(shader->FindSubShaderWithTagValue(renderType, ShaderTagNameToID("Transparent")), -1);
    EXPECT_EQ(shader->FindSubShaderWithTagValue(ShaderTagNameToID("NoSuchTag"), renderType), -1);
    // "LodFading" makes the answer depend on the argument: batching stays on at 0 and is disabled
    // at 0.5. The plain "True" of the shader below disables it at 0 already.
    EXPECT_FALSE(shader->GetDisableBatching(0.0f));
    EXPECT_TRUE(shader->GetDisableBatching(0.5f));

    Shader* never = MakeShader("Shader \"Never\" { SubShader { Tags { \"ForceNoShadowCasting\"=\"True\" \"DisableBatching\"=\"True\" } " +
                               PassWith("Tags { \"LightMode\"=\"ShadowCaster\" }") + " } }");
    // The pass exists and is a shadow caster, but the subshader's tag suppresses it. The index was
    // 1 from the calls above, so the 0 that follows shows it is reset along with the null result.
    EXPECT_EQ(never->GetShadowCasterPassToUse(0, index), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(never->GetDisableBatching(0.0f));
}

// A baked shader looks up the names in its text among its stored dependencies, while an unbaked
// one asks the script mapper and builds its dependency list anew.
TEST_F(ShaderAsset, BakedNamesResolveAmongTheDependenciesWithLegacyNames)
{
    // Neither shader is listed in the mapper, so a successful look-up can come from the dependency
    // list alone.
    Shader* diffuse = MakeShader(Simple("Legacy Shaders/Diffuse", PassWith("Name \"D\"")), false);
    Shader* other = MakeShader(Simple("Other"), false);
    // Made by hand and not with MakeShader, because the dependencies and the baked flag must be in
    // place before the text is parsed.
    Shader* baked = Produce<Shader>();
    Forget(baked);
    m_Shaders.push_back(baked);
    // The unrelated shader goes first, so taking the first dependency without comparing names
    // would give the wrong fallback.
    baked->GetDependencies().push_back(PPtr<Shader>(other));
    baked->GetDependencies().push_back(PPtr<Shader>(diffuse));
    baked->SetShaderIsBaked(true);
    LogCapture log;
    ASSERT_TRUE(baked->SetScriptText("Shader \"Baked\" { SubShader { " + PassWith("") + " } Fallback \"Diffuse\" }"));
    EXPECT_TRUE(log.console.empty());
    // One subshader of its own plus the one taken over from the fallback, appended after it.
    // "Diffuse" matched the dependency called "Legacy Shaders/Diffuse" through the legacy name.
    ASSERT_EQ(baked->GetParsedForm()->GetSubShaderCount(), 2);
    EXPECT_EQ(PassNames(baked->GetParsedForm()->GetSubShader(1)), std::vector<std::string>{"D"});
    // Baked dependencies are not changed by the look-up.
    EXPECT_EQ(baked->GetDependencies().size(), 2u);

    // Unbaked, the same name goes to the script mapper, which has none.
    baked->SetShaderIsBaked(false);
    // A missing fallback is no failure as long as the shader has a subshader of its own that can
    // run, so the result is still true and the problem is merely printed.
    ASSERT_TRUE(baked->SetScriptText(baked->GetScriptText()));
    EXPECT_EQ(log.console, std::vector<std::string>{"Shader 'Baked': fallback shader 'Diffuse' not found\n"});
    // Parsing unbaked drops the two entries set by hand, and the fallback that was not found adds
    // none.
    EXPECT_TRUE(baked->GetDependencies().empty());
}

// Pins the exact bytes and the type tree of a saved shader, since a change in field order or type
// would make existing files unreadable.
TEST_F(ShaderAsset, SavedFormAndReadingBack)
{
    Shader* dependency = MakeShader(Simple("Dep"));
    Shader* shader = MakeShader(Simple("Saved"));
    shader->SetName("Saved");
    // Added by hand because the text names no other shader. It has to come after MakeShader, whose
    // unbaked parse clears the list.
    shader->GetDependencies().push_back(PPtr<Shader>(dependency));
    // The shader in memory is not baked, yet the flag byte expected below is 1: the writer stores
    // every shader in this test as baked, which is what makes a loaded one resolve names from its
    // dependencies.
    ASSERT_FALSE(shader->GetShaderIsBaked());

    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*shader, image, 0);
    ExpectedBytes b;
    b.Text("Saved").Text(shader->GetScriptText()).Text("");
    // The array is a 32-bit count followed by the references; the flag after it is one byte,
    // padded to the alignment.
    b.Put<int32_t>(1).Ref(dependency->GetInstanceID());
    b.Put<uint8_t>(1).Align();
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), b.bytes);

    TypeTree tree;
    GenerateTypeTreeForObject(*shader, tree, 0);
    const TypeTreeCursor root(tree);
    EXPECT_STREQ(root.Type(), "Shader");
    const std::vector<std::pair<const char*, const char*>> nodes = {
        {"m_Script", "string"},
        {"m_PathName", "string"},
        {"m_Dependencies", "vector"},
        {"m_Dependencies.Array.data", "PPtr<Shader>"},
        {"m_Dependencies.Array.data.m_FileID", "int"},
        {"m_Dependencies.Array.data.m_PathID", "SInt64"},
        {"m_ShaderIsBaked", "bool"},
    };
    for (const auto& [path, type] : nodes)
    {
        const TypeTreeCursor node = root.FindChild(path);
        ASSERT_TRUE(node.IsValid()) << path;
        EXPECT_STREQ(node.Type(), type) << path;
    }

    // A written shader reads back baked and parses its text again.
    Shader* read = Produce<Shader>();
    Forget(read);
    m_Shaders.push_back(read);
    // Reading restores the fields, and AfterLoad further down turns the text into a run-time form.
    // The support check must therefore wait until after that call.
    ReadObjectFromMemory(*read, image, 0);
    EXPECT_TRUE(read->GetShaderIsBaked());
    ASSERT_EQ(read->GetDependencies().size(), 1u);
    EXPECT_EQ(read->GetDependencies()[0].GetInstanceID(), dependency->GetInstanceID());
    read->AfterLoad(0);
    EXPECT_TRUE(read->IsSupported());
    EXPECT_STREQ(read->GetName(), "Saved");
    EXPECT_EQ(read->GetAuxiliaryString(), "Saved");
}

// Covers both queues at once: shaders queued for the error shader directly, and shaders whose
// subshaders are checked again first.
TEST_F(ShaderAsset, PendingShadersSwitchToTheErrorShaderAtTheEndOfTheFrame)
{
    Shader* failing = MakeShader(Simple("Failing"));
    Shader* checked = MakeShader("Shader \"Checked\" { SubShader { " + PassWith("Name \"A\"") + " } SubShader { " +
                                 PassWith("Name \"B\"") + " } }");
    Shader* empty = MakeShader(Simple("Empty"));
    Shader::QueueForErrorShader(failing);
    // A null entry must be harmless to the processing below.
    Shader::QueueForErrorShader(nullptr);
    Shader::QueueForSubShaderCheck(checked);
    // A check that leaves no subshader moves the shader to the error list.
    Lumaform::RuntimeShader* emptyForm = empty->GetParsedForm();
    Lumaform::Pass* pass = emptyForm->GetSubShader(0).GetPass(0);
    // Marks the shader's one pass invalid after parsing, so the check finds no subshader left that
    // can run.
    pass->GetState().invalid = true;
    Shader::QueueForSubShaderCheck(empty);
    LogCapture log;
    Shader::ProcessPendingShaders();
    EXPECT_FALSE(failing->IsSupported());
    EXPECT_EQ(failing->GetShadowCasterPass(), nullptr);
    EXPECT_TRUE(checked->IsSupported());
    // Its passes are still valid, so the check keeps both subshaders and not just the active one.
    EXPECT_EQ(checked->GetParsedForm()->GetSubShaderCount(), 2);
    EXPECT_FALSE(empty->IsSupported());
    // Both queues must end up empty, including the error list that received "Empty" during the
    // same call; otherwise it would be switched one frame late.
    EXPECT_TRUE(Shader::GetErrorShaderQueue().empty());
    EXPECT_TRUE(Shader::GetSubShaderCheckQueue().empty());
    // Nothing queued: nothing happens.
    Shader::ProcessPendingShaders();
    EXPECT_FALSE(failing->IsSupported());
}

TEST_F(ShaderAsset, ReloadingParsesEveryShaderButTheDefaultOne)
{
    Shader* good = MakeShader(Simple("Good"));
    // Has a pass without programs, so it starts out with the placeholder and can show the change
    // to a form of its own.
    Shader* broken = MakeShader(Simple("Broken", "Pass { }"));
    ASSERT_FALSE(broken->IsSupported());
    // Created before the reload, so that the reload has an existing material to mark.
    Quarn::Material* material = Quarn::Material::CreateMaterial(good, 0);
    Lumaform::RuntimeShader* before = good->GetParsedForm();
    Lumaform::RuntimeShader* placeholder = Shader::GetPlaceholder();
    // A shader read on a loading thread gives up the placeholder.
    broken->AfterLoadOnWorker();
    EXPECT_TRUE(broken->IsParsePending());
    // This one has a form of its own and not the shared placeholder, so it keeps it and needs no
    // new parse.
    good->AfterLoadOnWorker();
    EXPECT_FALSE(good->IsParsePending());

    // The new text takes effect in the reload below, which turns the shader from unsupported to
    // supported.
    broken->SetScript(Simple("Broken"));
    LogCapture log;
    ReloadAllShaders();
    EXPECT_TRUE(good->IsSupported());
    EXPECT_NE(good->GetParsedForm(), nullptr);
    EXPECT_FALSE(good->IsParsePending());
    EXPECT_TRUE(broken->IsSupported());
    // The placeholder has to stay the same object: shaders that failed to parse point at it, and
    // parsing the default shader again would leave them with a freed form.
    EXPECT_EQ(Shader::GetPlaceholder(), placeholder);
    EXPECT_EQ(Shader::GetDefault()->GetParsedForm(), placeholder);
    // The reload replaces the passes the material's hashes were computed from, so they must be
    // computed again.
    EXPECT_TRUE(material->AreHashesDirty());
    (void)before;
    DestroySingleObject(material);

    // Shut-down frees the placeholder; the default shader forgets it.
    CleanupShaders();
    // The fixture's TearDown calls CleanupShaders again, so it also has to work once the
    // placeholder is gone.
    EXPECT_EQ(Shader::GetPlaceholder(), nullptr);
    EXPECT_EQ(Shader::GetErrorPass(), nullptr);
    EXPECT_EQ(Shader::GetDefault()->GetParsedForm(), nullptr);
}

// --- Script mapper ---

TEST_F(ShaderAsset, ScriptMapperPrefersShadersNotMadeByTheEngine)
{
    // Entries of one name are walked in instance-ID order.
    Shader* first = MakeShader(Simple("Same"), false);
    Shader* second = MakeShader(Simple("Same"), false);
    // The order in which IDs are handed out is not relied on: after the swap, "first" has the
    // lower ID and is walked first.
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    NameToObjectMap& map = m_Mapper->GetShaders();
    map.Add(PPtr<Shader>(first), "Same");
    map.Add(PPtr<Shader>(second), "Same");
    // With neither marked, the later one in the walk wins. The flag value 61 marks a shader as
    // made by the engine; when both carry it, the earlier one is returned, as the steps below
    // show.
    EXPECT_EQ(m_Mapper->FindShader("Same"), second);
    second->SetHideFlags(61);
    EXPECT_EQ(m_Mapper->FindShader("Same"), first);
    first->SetHideFlags(61);
    EXPECT_EQ(m_Mapper->FindShader("Same"), first);
    // 61 is 111101 in binary and 29 is 011101, so one bit is absent. The mark counts only when all
    // its bits are set, and this shader is preferred again.
    second->SetHideFlags(29);   // not every bit of 61
    EXPECT_EQ(m_Mapper->FindShader("Same"), second);
    EXPECT_EQ(m_Mapper->FindShader("same"), nullptr);

    // A reference that no longer resolves is skipped.
    DestroyShader(second);
    EXPECT_EQ(m_Mapper->FindShader("Same"), first);
}

TEST_F(ShaderAsset, ScriptMapperTranslatesLegacyNames)
{
    // Listed under its current name alone, so the short forms below can be found only by
    // translation.
    Shader* diffuse = MakeShader(Simple("Legacy Shaders/Diffuse"));
    EXPECT_EQ(m_Mapper->FindShader("Diffuse"), diffuse);
    // Legacy names may carry a leading space, which is part of the name. Letter case matters, so
    // "diffuse" is not translated.
    EXPECT_EQ(m_Mapper->FindShader(" Diffuse"), diffuse);
    EXPECT_EQ(m_Mapper->FindShader("diffuse"), nullptr);
    struct Case
    {
        const char* name;
        const char* current;
    } cases[] = {
        {" Diffuse", "Legacy Shaders/Diffuse"},
        {"diffuse", nullptr},
        {"RenderFX/Skybox", "Skybox/6 Sided"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        {"Legacy Shaders/Diffuse", nullptr},
    };
    for (const Case& c : cases)
    {
        // The table is asked directly, without a mapper. Null means that the name has no newer
        // form, which is also the answer for a name that is current already.
        const char* current = LegacyShaderNameLookup(c.name);
        if (c.current == nullptr)
            EXPECT_EQ(current, nullptr) << c.name;
        else
            EXPECT_STREQ(current, c.current) << c.name;
    }
}

TEST_F(ShaderAsset, ScriptMapperSavedForm)
{
    // The list is ordered by instance ID: a before b.
    Shader* a = MakeShader(Simple("A"), false);
    Shader* b = MakeShader(Simple("B"), false);
    if (b->GetInstanceID() < a->GetInstanceID())
        std::swap(a, b);
    NameToObjectMap& map = m_Mapper->GetShaders();
    // Added in the opposite order to the expected bytes, so the order in the file can come from
    // the IDs alone.
    map.Add(PPtr<Shader>(b), "B");
    map.Add(PPtr<Shader>(a), "A");

    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*m_Mapper, image, 0);
    ExpectedBytes full;
    // The count, then each reference with its name, then one byte for the preload flag.
    full.Put<int32_t>(2).Ref(a->GetInstanceID()).Text("A").Ref(b->GetInstanceID()).Text("B").Put<uint8_t>(0);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), full.bytes);

    // The walk of unused assets sees the list only with preloading on.
    WriteObjectToMemory(*m_Mapper, image, kTransferGarbageCollectorWalk);
    // Without preloading, the walk writes the flag byte and nothing else, so the listed shaders
    // are not kept alive by the mapper.
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), std::vector<uint8_t>{0});
    m_Mapper->SetPreloadShaders(true);
    WriteObjectToMemory(*m_Mapper, image, kTransferGarbageCollectorWalk);
    // The flag is the last byte, so changing it turns the earlier expectation into the one with
    // preloading on.
    full.bytes.back() = 1;
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), full.bytes);

    TypeTree tree;
    GenerateTypeTreeForObject(*m_Mapper, tree, 0);
    const TypeTreeCursor root(tree);
    EXPECT_STREQ(root.FindChild("m_Shaders").Type(), "NameToObjectMap");
    EXPECT_STREQ(root.FindChild("m_Shaders.m_ObjectToName").Type(), "map");
    EXPECT_STREQ(root.FindChild("m_Shaders.m_ObjectToName.Array.data.first").Type(), "PPtr<Shader>");
    EXPECT_STREQ(root.FindChild("m_Shaders.m_ObjectToName.Array.data.second").Type(), "string");
    EXPECT_STREQ(root.FindChild("m_PreloadShaders").Type(), "bool");

    // Reading replaces the list; the first entry of a reference wins.
    ExpectedBytes stored;
    // The count is 3 because the same reference is stored twice with different names, which a file
    // may contain although the map holds one name for each reference.
    stored.Put<int32_t>(3).Ref(b->GetInstanceID()).Text("First").Ref(b->GetInstanceID()).Text("Second");
    stored.Ref(a->GetInstanceID()).Text("A2").Put<uint8_t>(1);
    image.assign(stored.bytes.data(), stored.bytes.data() + stored.bytes.size());
    ReadObjectFromMemory(*m_Mapper, image, 0);
    // "map" was taken before the read and is still used here: reading fills the same map object.
    // Three stored entries become two.
    EXPECT_EQ(map.GetObjectToName().size(), 2u);
    EXPECT_EQ(map.GetObjectToName().at(PPtr<Shader>(b)), "First");
    EXPECT_EQ(m_Mapper->FindShader("First"), b);
    // The look-up by name has to follow the new contents too: neither the dropped duplicate nor
    // the name from before the read may still be found.
    EXPECT_EQ(m_Mapper->FindShader("Second"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader("A"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader("A2"), a);
    EXPECT_TRUE(m_Mapper->GetPreloadShaders());
}

// Keyword variants survive a serialized file: the shader read back and
// built again has the same subshaders, passes, programs and keyword sets.
TEST_F(ShaderAsset, AWrittenShaderRebuildsTheSameVariants)
{
    const std::string text = R"(Shader "Variants" {
        SubShader { LOD 200 Tags { "Queue"="Geometry+5" }
          Pass { Name "Base" Tags { "LightMode"="ForwardBase" }
            Program "vp" { SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_OFF" } "v1" }
                           SubProgram "gles " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "v2" }
                           SubProgram "gles " { Keywords { "POINT" "MY_OWN_KEYWORD" } "v3" } }
            Program "fp" { SubProgram "gles " { Keywords { "DIRECTIONAL" } "f1" } SubProgram "gles " { "f2" } } }
          Pass { Name "Caster" Tags { "LightMode"="ShadowCaster" } )" + std::string(kPrograms) + R"( } }
        SubShader { )" + PassWith("Name \"Simple\"") + R"( } })";
    // Turns a shader into text made of LOD, queue, pass names and keyword masks. It leaves out
    // pointers and instance IDs, so two separately built shaders can be compared.
    auto describe = [](const Shader& shader) {
        std::string out;
        const Lumaform::RuntimeShader& form = *shader.GetParsedForm();
        for (int s = 0; s < form.GetSubShaderCount(); ++s)
        {
            const Lumaform::SubShader& sub = form.GetSubShader(s);
            out += FormatString("subshader lod %d queue %d\n", sub.GetLOD(), sub.GetQueue());
            for (int p = 0; p < sub.GetTotalPassCount(); ++p)
            {
                const Lumaform::Pass& pass = *sub.GetPass(p);
                out += "  pass " + pass.GetName() + "\n";
                // A stage without a program adds no line, so a program lost in the round trip
                // shows up as a difference.
                for (int stage = 0; stage < Lumaform::PassState::kStageCount; ++stage)
                    if (const Lumaform::Program* program = pass.GetState().GetProgram(stage))
                        for (int i = 0; i < program->GetSubProgramCount(); ++i)
                        {
                            const ShaderKeywordSet& k = program->GetSubProgramAt(i)->GetKeywords();
                            out += FormatString("    stage %d keywords %llx %llx\n", stage,
                                                (unsigned long long)k.words[0], (unsigned long long)k.words[1]);
                        }
            }
        }
        return out;
    };
    Shader* shader = MakeShader(text);
    ASSERT_TRUE(shader->IsSupported());
    const std::string expected = describe(*shader);
    // Guards the comparison below against two descriptions that match only because both lack the
    // passes.
    EXPECT_NE(expected.find("pass CASTER"), std::string::npos);

    for (const auto& [name, options] : rendertest::SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        const std::string path = Path(name + ".assets");
        SerializedFileWriter writer(options);
        writer.AddObject(*shader, 1);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        Shader* loaded = Load<Shader>(path, 1);
        ASSERT_NE(loaded, nullptr);
        // The loaded shader must be another object, or the description would be compared with
        // itself.
        EXPECT_NE(loaded, shader);
        EXPECT_TRUE(loaded->GetShaderIsBaked());
        ASSERT_TRUE(loaded->IsSupported());
        EXPECT_EQ(loaded->GetShaderName(), "Variants");
        EXPECT_EQ(describe(*loaded), expected);
    }
}
}  // namespace
