/*
 * Chooses, builds and caches the variant of a shader stage that suits a requested keyword set.
 * GetSubProgram looks in the cache, otherwise scores the stored sets, has the winner build its GPU
 * program on first use, and caches it unless it proves unsupported. Unsupported sets go on an
 * exclusion list that the scoring respects, so a later request can settle on another variant.
 * m_SubPrograms and m_KeywordSets run in parallel: the same index means the same variant.
 */
#include "render/shaders/lumaform/ShaderProgram.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GpuProgram.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include <bit>

namespace Lumaform
{
namespace
{
VariantCacheKey MakeKey(const ShaderKeywordSet& set)
{
    return VariantCacheKey{{set.words[0], set.words[1]}, 0};
}

bool Contains(const LabelledVector<ShaderKeywordSet>& sets, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& s : sets)
        if (s == set)
            return true;
    return false;
}

void AppendOnce(LabelledVector<ShaderKeywordSet>& sets, const ShaderKeywordSet& set)
{
    if (!Contains(sets, set))
        sets.push_back(set);
}

// Bits 6, 7 and 8 of the first keyword word: 64 + 128 + 256 = 0x1C0.
const uint64_t kShadowKeywordMask = 0x1C0;   // SHADOWS_DEPTH, SHADOWS_SCREEN, SHADOWS_CUBE
}  // namespace

// Keys that differ only in their second word get the same hash and are told apart by operator==.
uint64_t VariantCacheHash::HashKeywordWord(uint64_t k)
{
    uint64_t h = k + (k << 12) + 0x7ED55D16u;
    h = h ^ (h >> 19) ^ 0xC761C23Cu;
    h = h + (h << 5) + 0x165667B1u;
    return h;
}

// --- SubProgram ---

SubProgram::SubProgram(const char* source, void* compilationContext)
    : m_Parameters(QuarnNew<GpuProgramParameters>(kMemShader))
    , m_GpuProgram(nullptr)
    , m_Source(source != nullptr ? source : "")
    , m_ShaderName(CurrentShaderName)
    , m_CompilationContext(compilationContext)
{
}

SubProgram::~SubProgram()
{
    if (m_GpuProgram != nullptr)
        GetUncheckedGfxDevice().DestroyGpuProgram(m_GpuProgram);
    QuarnDelete(m_Parameters, kMemShader);
}

void SubProgram::EnsureCompiled()
{
    if (m_GpuProgram != nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    GpuProgramCreationOutput output;
    m_GpuProgram = device.CreateGpuProgram(m_Source.c_str(), output);
    device.SetGpuProgramName(m_GpuProgram, m_ShaderName.c_str());
    // The values are copied because the output is destroyed below; the pointer test avoids copying
    // the object onto itself.
    if (output.parameters != nullptr && output.parameters != m_Parameters)
        *m_Parameters = *output.parameters;
    if (output.channelAssigns != nullptr)
        m_Channels = *output.channelAssigns;
    DestroyCreationOutput(output);
    if (m_GpuProgram != nullptr && m_GpuProgram->DidNotBuild())
        Shader::ReportProgramThatDoesNotBuild(m_ShaderOfFileText, m_ShaderName);
    if (m_GpuProgram != nullptr)
    {
        // Swapping with an empty string gives the memory back, which clear() need not do. It must
        // follow the report above, which still uses the name.
        std::string().swap(m_Source);
        std::string().swap(m_ShaderName);
    }
}

// --- Program ---

Program::Program(int subProgramCapacity, int stage)
    : ThreadSharedObject(kMemShader)
    , m_SubPrograms(LabelledAllocator<SubProgram*>(kMemShader))
    , m_KeywordSets(LabelledAllocator<ShaderKeywordSet>(kMemShader))
    , m_Cache(0, VariantCacheHash(), std::equal_to<VariantCacheKey>(),
              LabelledAllocator<std::pair<const VariantCacheKey, SubProgram*>>(kMemShader))
    , m_GpuProgramID(-1)
    , m_Stage(stage)
    , m_UnsupportedKeywordSets(LabelledAllocator<ShaderKeywordSet>(kMemShader))
    , m_Filled(false)
    , m_HasShadowVariants(false)
{
    m_SubPrograms.reserve(subProgramCapacity);
    m_KeywordSets.reserve(subProgramCapacity);
    // dense_hash_map must be given its empty key before the first lookup or insert.
    m_Cache.set_empty_key(VariantCacheKey{{~uint64_t(0), 0}, 1});
}

Program::~Program()
{
    for (SubProgram* subProgram : m_SubPrograms)
        GetUncheckedGfxDevice().DestroySubProgram(subProgram);
}

void Program::AddSubProgram(SubProgram* subProgram)
{
    m_Filled = true;
    GpuProgram* gpu = subProgram->GetGpuProgram();
    // A null program means the variant is not built yet: it is kept, and GetSubProgram tests its
    // support after building. The keyword set is copied, so it must be final before this call.
    if (gpu == nullptr || gpu->IsSupported() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        m_SubPrograms.push_back(subProgram);
        m_KeywordSets.push_back(subProgram->GetKeywords());
        return;
    }
    m_UnsupportedKeywordSets.push_back(subProgram->GetKeywords());
    QuarnDelete(subProgram, kMemShader);
}

int Program::FindBestSubProgramIndex(const ShaderKeywordSet& requested) const
{
    const int wordCount = GetGlobalShaderProperties().keywordWordCount;
    int best = -1;
    int bestScore = 0;
    for (int i = 0; i < int(m_KeywordSets.size()); ++i)
    {
        const ShaderKeywordSet& candidate = m_KeywordSets[i];
        int score = 0;
        // Each requested keyword the candidate has adds 1, and each one not requested costs 16.
        // For request 0b011, candidate 0b001 scores 1, 0b111 scores 2 - 16 = -14 and the empty set
        // 0, so 0b001 wins. A requested keyword that is lacking costs nothing.
        for (int w = 0; w < wordCount && w < ShaderKeywordSet::kWordCount; ++w)
            score += std::popcount(candidate.words[w] & requested.words[w]) -
                     16 * std::popcount(candidate.words[w] & ~requested.words[w]);
        // The test for best < 0 admits the first allowed candidate even with a negative score, so
        // -1 results only when no allowed set exists. On a tie the earlier index stays.
        if ((best < 0 || score > bestScore) && !Contains(m_UnsupportedKeywordSets, candidate))
        {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

SubProgram* Program::GetSubProgram(const Shader*, const Pass*, const ShaderKeywordSet& requested,
                                   ShaderKeywordSet& outUsed, int& outStatus)
{
    outStatus = kStatusNormal;
    outUsed = requested;
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;

    const VariantCacheKey key = MakeKey(requested);
    VariantCache::const_iterator found = m_Cache.find(key);
    if (found != m_Cache.end())
    {
        // A cached null records that no variant was found; outUsed then stays the requested set.
        if (found->second != nullptr)
            outUsed = found->second->GetKeywords();
        return found->second;
    }

    const int index = FindBestSubProgramIndex(requested);
    SubProgram* chosen = index >= 0 ? m_SubPrograms[index] : nullptr;
    if (chosen != nullptr)
    {
        outUsed = chosen->GetKeywords();
        chosen->EnsureCompiled();
        GpuProgram* gpu = chosen->GetGpuProgram();
        if ((gpu == nullptr || !gpu->IsSupported()) && GetGfxDevice().GetRenderer() != kGfxRendererNull)
        {
            AddUnsupportedKeywordSet(requested);
            AddUnsupportedKeywordSet(outUsed);
            outStatus = kStatusUnsupported;
            m_Filled = true;
            // Returning here skips the cache insert, so the next such request searches again with
            // this variant's set excluded.
            return chosen;
        }
    }
    m_Cache.insert(std::make_pair(key, chosen));
    return chosen;
}

void Program::AddUnsupportedKeywordSet(const ShaderKeywordSet& set)
{
    AppendOnce(m_UnsupportedKeywordSets, set);
}

void Program::RemoveKeywordSets(const LabelledVector<ShaderKeywordSet>& sets)
{
    // The cache holds bare pointers to sub-programs that may be destroyed below, so it is emptied
    // first.
    m_Cache.clear();
    for (const ShaderKeywordSet& set : sets)
    {
        for (size_t i = 0; i < m_KeywordSets.size();)
        {
            if (!(m_KeywordSets[i] == set))
            {
                ++i;
                continue;
            }
            GetUncheckedGfxDevice().DestroySubProgram(m_SubPrograms[i]);
            // The last entry fills the gap in both lists, and i does not advance, so the moved
            // entry is tested too. Removing A from A, B, C leaves C, B.
            m_SubPrograms[i] = m_SubPrograms.back();
            m_KeywordSets[i] = m_KeywordSets.back();
            m_SubPrograms.pop_back();
            m_KeywordSets.pop_back();
        }
    }
}

// The flag is a snapshot of the keyword sets, so it needs this call again after variants are added
// or removed.
void Program::UpdateShadowVariantFlag()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& set : m_KeywordSets)
        if (set.words[0] & kShadowKeywordMask)
            m_HasShadowVariants = true;
}
}  // namespace Lumaform
