#pragma once
#include "core/utility/ThreadSharedObject.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/LabelledAllocator.h"
#include "render/shaders/ShaderKeywords.h"
#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>
#include <string>

class GpuProgram;
class Shader;

namespace Lumaform
{
class Pass;

// One compiled variant of a program: the program text for one combination of
// shader keywords. The text stays in memory until the device has built the
// GPU program on first use.
class SubProgram
{
public:
    // Copies the text and the name of the shader being loaded.
    SubProgram(const char* source, void* compilationContext);
    // Destroys the GPU program through the current device.
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Builds the GPU program when there is none yet, taking the parameters and
    // channel assignments the device reports; the text is dropped once a
    // program exists.
    void EnsureCompiled();

    GpuProgramParameters& GetParams() { return *m_Parameters; }
    const GpuProgramParameters& GetParams() const { return *m_Parameters; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    void SetGpuProgram(GpuProgram* program) { m_GpuProgram = program; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    ShaderKeywordSet& GetKeywords() { return m_Keywords; }
    const std::string& GetSource() const { return m_Source; }
    const std::string& GetShaderName() const { return m_ShaderName; }
    // The shader whose file holds the text (0: not a file's text); a text
    // that does not build is named as that file's damage.
    void SetShaderOfFileText(int instanceID) { m_ShaderOfFileText = instanceID; }

private:
    GpuProgramParameters* m_Parameters;
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram;
    ShaderKeywordSet m_Keywords;
    std::string m_Source;
    std::string m_ShaderName;
    void* m_CompilationContext;
    int m_ShaderOfFileText = 0;
};

// The key of the variant cache: a requested keyword set. Every set a request
// can make has marker 0; the map's empty key alone carries marker 1, so even
// the set with all of keywords 0-63 enabled can be cached.
struct VariantCacheKey
{
    uint64_t words[ShaderKeywordSet::kWordCount];
    uint32_t marker;

    bool operator==(const VariantCacheKey& o) const
    {
        return words[0] == o.words[0] && words[1] == o.words[1] && marker == o.marker;
    }
};

// Hash of the first word of a keyword set.
struct VariantCacheHash
{
    size_t operator()(const VariantCacheKey& key) const { return size_t(HashKeywordWord(key.words[0])); }
    static uint64_t HashKeywordWord(uint64_t k);
};

// The variants of one shader stage of a pass, one sub-program per keyword
// combination, with the choice cached per requested keyword set.
class Program : public ThreadSharedObject
{
public:
    enum { kStatusNormal = 0, kStatusUnsupported = 2 };
    typedef google::dense_hash_map<VariantCacheKey, SubProgram*, VariantCacheHash, std::equal_to<VariantCacheKey>,
                                   LabelledAllocator<std::pair<const VariantCacheKey, SubProgram*>>>
        VariantCache;

    Program(int subProgramCapacity, int stage);
    // Every sub-program goes to the device, which deletes it in command order.
    ~Program() override;

    // Takes ownership. A variant whose GPU program is unsupported is not kept:
    // its keyword set is excluded instead (except on the device that renders
    // nothing).
    void AddSubProgram(SubProgram* subProgram);
    // The variant that fits the requested keywords best, or null. status is
    // kStatusUnsupported when the chosen variant turned out unsupported; it
    // is then excluded and not cached.
    SubProgram* GetSubProgram(const Shader* shader, const Pass* pass, const ShaderKeywordSet& requested,
                              ShaderKeywordSet& outUsed, int& outStatus);
    int FindBestSubProgramIndex(const ShaderKeywordSet& requested) const;
    void AddUnsupportedKeywordSet(const ShaderKeywordSet& set);
    // Deletes every variant whose set is listed and clears the cache.
    void RemoveKeywordSets(const LabelledVector<ShaderKeywordSet>& sets);
    bool IsUsable() const { return m_Filled && !m_SubPrograms.empty(); }
    void UpdateShadowVariantFlag();

    bool HasShadowVariants() const { return m_HasShadowVariants; }
    int GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int id) { m_GpuProgramID = id; }
    int GetStage() const { return m_Stage; }
    int GetSubProgramCount() const { return int(m_SubPrograms.size()); }
    SubProgram* GetSubProgramAt(int index) const { return m_SubPrograms[index]; }
    const LabelledVector<ShaderKeywordSet>& GetUnsupportedKeywordSets() const { return m_UnsupportedKeywordSets; }
    size_t GetCachedRequestCount() const { return m_Cache.size(); }

private:
    LabelledVector<SubProgram*> m_SubPrograms;
    LabelledVector<ShaderKeywordSet> m_KeywordSets;
    VariantCache m_Cache;
    int32_t m_GpuProgramID;
    int32_t m_Stage;
    LabelledVector<ShaderKeywordSet> m_UnsupportedKeywordSets;
    bool m_Filled;
    bool m_HasShadowVariants;
};
}  // namespace Lumaform
