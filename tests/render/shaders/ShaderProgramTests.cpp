/*
 * Exercises how a program picks one of its keyword variants for a requested set, compiles it on
 * first use and remembers the answer. Requests go from the fixture's helper into the program's
 * lookup, which scores the variants, has the recording device create a GPU program and hands back
 * a status and the chosen variant's own set. The device's creation mode decides whether compiling
 * succeeds, and its counters show whether work was repeated. The keyword word count is global
 * state, so the fixture saves it and puts it back.
 */
#include "render/shaders/lumaform/ShaderProgram.h"
#include "tests/render/shaders/ShaderTestSupport.h"

namespace
{
using Lumaform::Program;
using Lumaform::SubProgram;

ShaderKeywordSet Keywords(std::initializer_list<int> indexes)
{
    ShaderKeywordSet set;
    for (int i : indexes)
        set.Enable(i);
    return set;
}

class ProgramTest : public shadertest::ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        m_SavedWordCount = GetGlobalShaderProperties().keywordWordCount;
        // Two words cover indexes up to 127, which the tests need for keyword 100.
        GetGlobalShaderProperties().keywordWordCount = 2;
        m_Device->programCreation = RecordingGfxDevice::kCreateSupported;
        program = QuarnNew<Program>(kMemShader, 4, 1);
    }
    void TearDown() override
    {
        // The program goes first, while its device still exists; the base TearDown deletes the
        // device.
        program->Release();
        GetGlobalShaderProperties().keywordWordCount = m_SavedWordCount;
        ShaderTest::TearDown();
    }
    // The returned pointer is borrowed: the program holds the variant and no test deletes one. The
    // keywords are filled in before the variant is added, because adding can file the set as
    // unsupported.
    SubProgram* Add(const ShaderKeywordSet& set)
    {
        SubProgram* sub = QuarnNew<SubProgram>(kMemShader, "program text", nullptr);
        sub->GetKeywords() = set;
        program->AddSubProgram(sub);
        return sub;
    }
    SubProgram* Get(const ShaderKeywordSet& requested, int* status = nullptr, ShaderKeywordSet* used = nullptr)
    {
        ShaderKeywordSet usedSet;
        // Starts at a value that is no real status, so a lookup that fails to write it shows up in
        // the tests.
        int st = -1;
        SubProgram* sub = program->GetSubProgram(nullptr, nullptr, requested, usedSet, st);
        if (status)
            *status = st;
        if (used)
            *used = usedSet;
        return sub;
    }

    // Tests that swap the program must leave a live one here, since TearDown releases it without a
    // null check.
    Program* program = nullptr;
    int m_SavedWordCount = 0;
};

TEST_F(ProgramTest, ChoosesTheBestScoringVariantAndTheFirstOfEqualScores)
{
    const int A = 40, B = 41, C = 100;   // C lies in the second word
    // For the request {A, B}, variant {A} beats {A, B, C} in either order: the unrequested C costs
    // more than the second match gains. Variants {A} and {B} match one keyword each, so the one
    // added first wins. With no variants the index is -1.
    struct Case
    {
        std::vector<ShaderKeywordSet> variants;
        ShaderKeywordSet requested;
        int expected;
    } cases[] = {
        {{Keywords({A}), Keywords({A, B, C})}, Keywords({A, B}), 0},
        {{Keywords({A, B, C}), Keywords({A})}, Keywords({A, B}), 1},
        {{Keywords({}), Keywords({A})}, Keywords({}), 0},
        {{Keywords({A}), Keywords({})}, Keywords({}), 1},
        {{Keywords({A}), Keywords({B})}, Keywords({A, B}), 0},
        {{Keywords({B}), Keywords({A})}, Keywords({A, B}), 0},
        {{}, Keywords({A}), -1},
    };
    for (const Case& c : cases)
    {
        // Expected indexes count from the first variant added, so each case needs an empty
        // program.
        program->Release();
        program = QuarnNew<Program>(kMemShader, 4, 1);
        for (const ShaderKeywordSet& v : c.variants)
            Add(v);
        EXPECT_EQ(program->FindBestSubProgramIndex(c.requested), c.expected);
    }

    // An excluded set is never chosen.
    program->Release();
    program = QuarnNew<Program>(kMemShader, 4, 1);
    Add(Keywords({A}));
    Add(Keywords({}));
    program->AddUnsupportedKeywordSet(Keywords({A}));
    // Adding the same set twice keeps one entry. The exact match at index 0 is then passed over
    // and the request for {A} falls to the empty variant at index 1.
    program->AddUnsupportedKeywordSet(Keywords({A}));
    EXPECT_EQ(program->GetUnsupportedKeywordSets().size(), 1u);
    EXPECT_EQ(program->FindBestSubProgramIndex(Keywords({A})), 1);
}

TEST_F(ProgramTest, CachesChoicesAndMissesUntilKeywordSetsAreRemoved)
{
    // No variants and no program identifier: null, the cache stays empty.
    EXPECT_EQ(Get(Keywords({3})), nullptr);
    EXPECT_EQ(program->GetCachedRequestCount(), 0u);
    EXPECT_FALSE(program->IsUsable());

    // With an identifier the miss is searched once and cached as null.
    program->SetGpuProgramID(5);
    EXPECT_EQ(Get(Keywords({3})), nullptr);
    EXPECT_EQ(program->GetCachedRequestCount(), 1u);

    // A fresh program leaves behind both the identifier and the cached miss for {3}.
    program->Release();
    program = QuarnNew<Program>(kMemShader, 4, 1);
    SubProgram* a = Add(Keywords({3}));
    SubProgram* plain = Add(Keywords({}));
    EXPECT_TRUE(program->IsUsable());
    ShaderKeywordSet used;
    int status = -1;
    // Variant {3} matches one requested keyword and has none that was not asked for, so it beats
    // the empty variant. The set handed back is {3}, not the request {3, 4}.
    EXPECT_EQ(Get(Keywords({3, 4}), &status, &used), a);
    EXPECT_EQ(status, Program::kStatusNormal);
    EXPECT_TRUE(used == Keywords({3}));
    EXPECT_EQ(m_Device->programsCreated, 1);
    EXPECT_TRUE(a->GetSource().empty());   // compiled: the text is dropped

    // The cached answer is returned with the variant's own set.
    EXPECT_EQ(Get(Keywords({3, 4}), &status, &used), a);
    EXPECT_TRUE(used == Keywords({3}));
    EXPECT_EQ(m_Device->programsCreated, 1);

    // Every keyword of the first word enabled: a request like any other.
    ShaderKeywordSet all;
    // Sets bits 0 to 63, keyword 3 among them, so variant {3} still wins. This becomes the second
    // cached request beside {3, 4}.
    all.words[0] = ~uint64_t(0);
    EXPECT_EQ(Get(all), a);
    EXPECT_EQ(program->GetCachedRequestCount(), 2u);
    EXPECT_EQ(Get(all), a);

    // After removal the request is searched again and finds what is left.
    LabelledVector<ShaderKeywordSet> removed{LabelledAllocator<ShaderKeywordSet>(kMemShader)};
    removed.push_back(Keywords({3}));
    // Both cached requests point at the variant being removed, so the cache has to be emptied with
    // it. The pointer a must not be used after this call.
    program->RemoveKeywordSets(removed);
    EXPECT_EQ(m_Device->subProgramsDestroyed, 1);
    EXPECT_EQ(program->GetCachedRequestCount(), 0u);
    EXPECT_EQ(program->GetSubProgramCount(), 1);
    EXPECT_EQ(Get(Keywords({3, 4})), plain);
}

TEST_F(ProgramTest, AVariantWithoutAGpuProgramIsReturnedOnceWithStatusTwo)
{
    SubProgram* a = Add(Keywords({3}));
    SubProgram* plain = Add(Keywords({}));
    // The device now creates no GPU program, so the first request for {3} still returns its
    // variant but with the unsupported status, and the answer is not cached.
    m_Device->programCreation = RecordingGfxDevice::kCreateNone;
    int status = -1;
    EXPECT_EQ(Get(Keywords({3}), &status), a);
    EXPECT_EQ(status, Program::kStatusUnsupported);
    EXPECT_EQ(program->GetCachedRequestCount(), 0u);
    EXPECT_FALSE(a->GetSource().empty());   // not compiled: the text stays

    m_Device->programCreation = RecordingGfxDevice::kCreateSupported;
    // The device could compile the variant by now, yet the request gets the plain one: a single
    // failure takes a variant out of the choice.
    EXPECT_EQ(Get(Keywords({3}), &status), plain);
    EXPECT_EQ(status, Program::kStatusNormal);

    // An unsupported GPU program counts the same; on the device that renders
    // nothing it is used anyway.
    SubProgram* b = Add(Keywords({5}));
    m_Device->programCreation = RecordingGfxDevice::kCreateUnsupported;
    EXPECT_EQ(Get(Keywords({5}), &status), b);
    EXPECT_EQ(status, Program::kStatusUnsupported);
    SubProgram* c = Add(Keywords({6}));
    // The creation mode is still the unsupported one; only the renderer has changed, and that
    // alone gives c the normal status that b was denied.
    m_Device->SetRendererForTest(kGfxRendererNull);
    EXPECT_EQ(Get(Keywords({6}), &status), c);
    EXPECT_EQ(status, Program::kStatusNormal);
}

TEST_F(ProgramTest, AddingAnUnsupportedProgramExcludesItsSet)
{
    SubProgram* sub = QuarnNew<SubProgram>(kMemShader, "text", nullptr);
    sub->GetKeywords() = Keywords({7});
    // Attached before the variant is added, because AddSubProgram looks at the GPU program's
    // support. Only the keyword set is kept, so the variant is not counted and the program has
    // nothing usable.
    sub->SetGpuProgram(new RecordingGfxDevice::TestGpuProgram(false));
    program->AddSubProgram(sub);
    EXPECT_EQ(program->GetSubProgramCount(), 0);
    ASSERT_EQ(program->GetUnsupportedKeywordSets().size(), 1u);
    EXPECT_TRUE(program->GetUnsupportedKeywordSets()[0] == Keywords({7}));
    EXPECT_FALSE(program->IsUsable());
}

TEST_F(ProgramTest, ShadowVariantFlagFollowsTheShadowKeywords)
{
    Add(Keywords({kKeywordSpot}));
    // The flag is brought up to date by this call, made after the variants are in place. A spot
    // light keyword alone must not raise it.
    program->UpdateShadowVariantFlag();
    EXPECT_FALSE(program->HasShadowVariants());
    for (int keyword : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube})
    {
        // Each keyword gets a program of its own, so it must raise the flag without help from the
        // other two. The fixture does not know these programs, hence the Release at the end of
        // each pass.
        Program* p = QuarnNew<Program>(kMemShader, 1, 1);
        SubProgram* sub = QuarnNew<SubProgram>(kMemShader, "text", nullptr);
        sub->GetKeywords() = Keywords({keyword});
        p->AddSubProgram(sub);
        p->UpdateShadowVariantFlag();
        EXPECT_TRUE(p->HasShadowVariants()) << keyword;
        p->Release();
    }
}

}  // namespace
