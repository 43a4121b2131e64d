// Subshaders and the run-time shader: summaries after loading, the removal
// of what the device cannot run, subshader selection, fallbacks and
// dependencies.
#include "tests/render/shaders/ShaderBuildSupport.h"

namespace
{
using namespace shadertest;
using Lumaform::RuntimeShader;
using Lumaform::SubShader;

std::string Shader1(const std::string& subShaders, const std::string& tail = "")
{
    return "Shader \"Test/S\" { " + subShaders + " " + tail + " }";
}

class SubShaderTest : public ShaderBuildTest
{
};

TEST_F(SubShaderTest, SummariesOfPathsAndQueues)
{
    struct Case
    {
        std::string subShader;
        int mask;
        bool litPath;
        int queue;
        const char* error;
    } cases[] = {
        // A lone unlit pass serves the vertex-lit and forward paths.
        {"SubShader { " + PassWith("") + " }", 5, false, -1, nullptr},
        {"SubShader { " + PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") + " }", 4, true, -1, nullptr},
        {"SubShader { " + PassWith("Tags { \"LightMode\"=\"Deferred\" }") + " }", 16, false, -1, nullptr},
        {"SubShader { Tags { \"Queue\"=\"Transparent+1\" } " + PassWith("") + " }", 5, false, 3001, nullptr},
        {"SubShader { Tags { \"Queue\"=\"Opaque\" } " + PassWith("") + " }", 5, false, -1, "Undefined Queue: 'Opaque'"},
    };
    GetGraphicsCaps().hasDeferredShading = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subShader);
        scenetest::ClearLog();
        RuntimeShaderPtr shader = Build(Shader1(c.subShader));
        ASSERT_NE(shader, nullptr) << Messages();
        const SubShader& sub = shader->GetSubShader(0);
        EXPECT_EQ(sub.GetRenderPathMask(), c.mask);
        EXPECT_EQ(sub.HasLitPathPass(), c.litPath);
        EXPECT_EQ(sub.GetQueue(), c.queue);
        // The shader's queue follows the active subshader's; an undefined
        // name keeps the geometry queue.
        EXPECT_EQ(shader->GetShaderQueue(), c.queue == -1 ? 2000 : c.queue);
        EXPECT_EQ(shader->GetQueue(0), c.queue == -1 ? 2000 : c.queue);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (c.error == nullptr)
            EXPECT_TRUE(log.empty());
        else
        {
            // Once by the subshader, once by the shader.
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].message, c.error);
        }
    }
}

TEST_F(SubShaderTest, ShadowCastingAndForwardAddSummaries)
{
    RuntimeShaderPtr shader = Build(Shader1(
        "SubShader { Tags { \"ForceNoShadowCasting\"=\"True\" } " + PassWith("Name \"A\"") +
        PassWith("Name \"B\" Tags { \"LightMode\"=\"ShadowCaster\" }") +
        PassWith("Name \"C\" Tags { \"LightMode\"=\"ForwardAdd\" \"ShadowSupport\"=\"True\" }") + " }"));
    ASSERT_NE(shader, nullptr) << Messages();
    const SubShader& sub = shader->GetSubShader(0);
    EXPECT_FALSE(sub.GetCastsShadows());
    EXPECT_EQ(sub.GetShadowCasterPassIndex(), 1);
    EXPECT_TRUE(sub.HasForwardAddPass());
    EXPECT_TRUE(sub.GetForwardAddSupportsShadows());
}

// What the removal of unsupported passes keeps and prints. Passes without
// programs cannot run on a device without fixed-function support.
TEST_F(SubShaderTest, UnsupportedPassesAreRemovedWithTheirMessages)
{
    const std::string noPrograms = "Pass { Name \"Plain\" }";
    struct Case
    {
        std::string subShader;
        bool fixedFunction;
        std::vector<std::string> kept;   // empty: the subshader is rejected
        std::vector<std::string> console;
        bool needsDefaultPass;
    } cases[] = {
        // An unsupported forward-add pass takes the forward-base pass along.
        {PassWith("Name \"Base\" Tags { \"LightMode\"=\"ForwardBase\" }") +
             "Pass { Name \"Add\" Tags { \"LightMode\"=\"ForwardAdd\" } }" +
             PassWith("Name \"Caster\" Tags { \"LightMode\"=\"ShadowCaster\" }"),
         false, {"CASTER"},
         {"Unsupported: 'Test/S' - Pass 'ADD' has no shader programs (Fixed-Function not supported)\n"}, false},
        // A fixed-function device rejects the subshader silently.
        {PassWith("Name \"Ok\"") + "Pass { Name \"Min\" BlendOp Min }", true, {}, {}, false},
        // Without fixed-function support the pass goes with a message; the
        // rest is not only shadow passes.
        {PassWith("Name \"Ok\"") + noPrograms, false, {},
         {"Unsupported: 'Test/S' - Pass 'PLAIN' has no shader programs (Fixed-Function not supported)\n",
          "Unsupported: 'Test/S' - Pass 'PLAIN' removed.\n", "Unsupported: 'Test/S' - Has unsupported passes\n"},
         false},
        // Only a shadow pass is left: the shader asset inserts a default pass.
        {PassWith("Name \"Caster\" Tags { \"LightMode\"=\"ShadowCaster\" }") + noPrograms, false, {"CASTER"},
         {"Unsupported: 'Test/S' - Pass 'PLAIN' has no shader programs (Fixed-Function not supported)\n",
          "Unsupported: 'Test/S' - Pass 'PLAIN' removed.\n"},
         true},
        // A subshader whose passes were all left out.
        {"Pass { Tags { \"LightMode\"=\"Deferred\" } }", false, {}, {"Unsupported: 'Test/S' - All passes removed\n"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subShader);
        GetGraphicsCaps().hasFixedFunction = c.fixedFunction;
        LogCapture log;
        m_Errors.Clear();
        RuntimeShaderPtr shader = Build(Shader1("SubShader { " + c.subShader + " }"));
        if (c.kept.empty())
            EXPECT_EQ(shader, nullptr);
        else
        {
            ASSERT_NE(shader, nullptr) << Messages();
            EXPECT_EQ(PassNames(shader->GetSubShader(0)), c.kept);
            EXPECT_EQ(shader->GetSubShader(0).GetNeedsDefaultPass(), c.needsDefaultPass);
        }
        std::vector<std::string> expected;
        for (const std::string& line : c.console)
        {
            expected.push_back("WARNING: Shader ");
            expected.push_back(line);
        }
        EXPECT_EQ(log.console, expected);
    }
}

// Subshaders are checked from the last to the first: once a later one kept
// a shadow pass, an earlier unsupported shadow pass rejects its subshader.
TEST_F(SubShaderTest, TheShadowFlagIsSharedFromTheLastSubShaderToTheFirst)
{
    const std::string sub = "SubShader { LOD %d Pass { Name \"Caster\" Tags { \"LightMode\"=\"ShadowCaster\" } } " +
                            PassWith("Name \"Main\"") + " }";
    char first[512], second[512];
    snprintf(first, sizeof(first), sub.c_str(), 200);
    snprintf(second, sizeof(second), sub.c_str(), 100);
    LogCapture log;
    RuntimeShaderPtr shader = Build(Shader1(std::string(first) + second));
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    const SubShader& kept = shader->GetSubShader(0);
    EXPECT_EQ(kept.GetLOD(), 100);
    // The unsupported shadow pass stays in the array without being counted,
    // behind the counted pass.
    EXPECT_EQ(PassNames(kept), (std::vector<std::string>{"MAIN", "CASTER"}));
    EXPECT_EQ(kept.GetValidPassCount(), 1);
    EXPECT_EQ(kept.GetShadowCasterPassIndex(), -1);
    // A later check leaves it as it is.
    bool shadowFlag = true;
    EXPECT_TRUE(shader->GetSubShader(0).RemoveUnsupportedPasses(nullptr, shadowFlag));
    EXPECT_EQ(kept.GetValidPassCount(), 1);
    EXPECT_EQ(kept.GetTotalPassCount(), 2);
}

TEST_F(SubShaderTest, ActiveAndBestSubShadersByLodAndRenderPath)
{
    const std::string forward = PassWith("Tags { \"LightMode\"=\"ForwardBase\" }");
    const std::string vertex = PassWith("Tags { \"LightMode\"=\"Vertex\" }");

    RuntimeShaderPtr shader = Build(Shader1("SubShader { LOD 300 " + forward + " } SubShader { LOD 100 " + vertex + " }"));
    ASSERT_NE(shader, nullptr) << Messages();
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    shader->SetMaximumLOD(200);
    shader->PostLoad();
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(shader->GetBestSubShaderForRenderPath(kRenderPathCategoryForward), -1);
    EXPECT_EQ(shader->GetBestSubShaderForRenderPath(kRenderPathCategoryVertex), 1);

    // The earlier subshader wins for the simpler path.
    shader = Build(Shader1("SubShader { " + vertex + " } SubShader { " + forward + " }"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(shader->GetBestSubShaderForRenderPath(kRenderPathCategoryVertex), 0);
    EXPECT_EQ(shader->GetBestSubShaderForRenderPath(kRenderPathCategoryForward), -1);
    EXPECT_TRUE(shader->HasLitPathSubShader());

    // Nothing under the maximum: the first subshader is active.
    shader->SetMaximumLOD(-5);
    shader->PostLoad();
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(shader->GetBestSubShaderForRenderPath(kRenderPathCategoryVertex), -1);
}

TEST_F(SubShaderTest, ActiveSubShaderTagsGiveQueueProjectorAndBatchingFlags)
{
    struct Case
    {
        const char* tags;
        int disableBatching;
        bool ignoreProjector;
    } cases[] = {
        {"\"DisableBatching\"=\"LodFading\"", 2, false},
        {"\"DisableBatching\"=\"True\" \"IgnoreProjector\"=\"True\"", 1, true},
        {"\"DisableBatching\"=\"False\"", 0, false},
    };
    for (const Case& c : cases)
    {
        RuntimeShaderPtr shader = Build(Shader1(std::string("SubShader { Tags { ") + c.tags + " } " + PassWith("") +
                                                " } SubShader { Tags { \"Queue\"=\"Overlay\" } " + PassWith("") + " }"));
        ASSERT_NE(shader, nullptr) << c.tags;
        EXPECT_EQ(shader->GetDisableBatching(), c.disableBatching) << c.tags;
        EXPECT_EQ(shader->GetIgnoreProjector(), c.ignoreProjector) << c.tags;
        // A subshader without a queue tag answers the shader's queue.
        EXPECT_EQ(shader->GetQueue(0), 2000);
        EXPECT_EQ(shader->GetQueue(1), 4000);
        EXPECT_EQ(shader->GetTag(kShaderTagQueue, true), -1);
        EXPECT_EQ(shader->GetTag(kShaderTagQueue, false), ShaderTagNameToID("Overlay"));
    }
}

TEST_F(SubShaderTest, FallbackAndDependencyMessages)
{
    LogCapture log;
    RuntimeShaderPtr shader = Build(Shader1("SubShader { " + PassWith("") + " }",
                                            "Fallback \"Missing\" Dependency \"BaseMap\" = \"Nope\""));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(log.console, (std::vector<std::string>{"Shader 'Test/S': fallback shader 'Missing' not found\n",
                                                     "Shader 'Test/S': dependency 'BaseMap' shader 'Nope' not found\n"}));

    // A fallback found by name appends copies of its subshaders, sharing
    // their passes.
    Shader* base = MakeShader("Shader \"Base\" { SubShader { " + PassWith("Name \"B\"") + " } }");
    log.console.clear();
    shader = Build(Shader1("SubShader { " + PassWith("Name \"Own\"") + " }", "Fallback \"Base\""));
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetSubShaderCount(), 2);
    EXPECT_EQ(shader->GetSubShader(1).GetPass(0), base->GetParsedForm()->GetSubShader(0).GetPass(0));
    EXPECT_EQ(shader->GetSubShader(1).GetPass(0)->GetRefCount(), 2);
    EXPECT_TRUE(log.console.empty());
    // The found shader is recorded as a dependency.
    EXPECT_EQ(m_Dependencies, ShaderDependencyList(1, PPtr<Shader>(base), m_Dependencies.get_allocator()));
}

// A fallback to a shader that is being parsed (its parsed form is gone until
// its parse ends) cannot be set.
TEST_F(SubShaderTest, AFallbackToAShaderStillBeingParsedFailsToSet)
{
    LoadDefaultShader();
    LogCapture log;
    Shader* b = MakeShader("Shader \"B\" { SubShader { " + PassWith("") + " } Fallback \"A\" }");
    Shader* a = MakeShader("Shader \"A\" { SubShader { " + PassWith("") + " } Fallback \"B\" }");
    ASSERT_TRUE(a->IsSupported());
    EXPECT_EQ(a->GetParsedForm()->GetSubShaderCount(), 2);
    EXPECT_EQ(log.console, std::vector<std::string>{"Shader 'B': fallback shader 'A' not found\n"});

    // B waits for its parse (as read on a loading thread); parsing A parses
    // B, whose fallback A has no parsed form while A is being parsed.
    Shader::QueueForErrorShader(b);
    Shader::ProcessPendingShaders();
    EXPECT_FALSE(b->IsSupported());
    b->AfterLoadOnWorker();
    EXPECT_TRUE(b->IsParsePending());
    EXPECT_EQ(b->GetParsedForm(), nullptr);
    log.console.clear();
    ASSERT_TRUE(a->SetScriptText(a->GetScriptText()));
    EXPECT_EQ(log.console, std::vector<std::string>{"Shader 'B': failed to set fallback shader 'A'\n"});
    EXPECT_FALSE(b->IsParsePending());
    EXPECT_EQ(b->GetParsedForm()->GetSubShaderCount(), 1);
    EXPECT_EQ(a->GetParsedForm()->GetSubShaderCount(), 2);
    // The nested parse keeps the outer shader's name.
    EXPECT_EQ(a->GetShaderName(), "A");
    EXPECT_EQ(b->GetShaderName(), "B");
}
}  // namespace
