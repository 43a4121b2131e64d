#pragma once
#include "core/utility/Hash128.h"
#include "render/shaders/Material.h"
#include "render/textures/procedural/SubstanceInput.h"
#include <cstdint>
#include <string>
#include <vector>

class ProceduralTexture;
class SubstanceArchive;
class Texture2D;
struct SubstanceHandle;

// Linked data and the kit's rendering handle, shared by every material
// linked together. The record knows whether it owns the linked data (a
// package's cache may own it instead), so the last material to let go frees
// exactly what the record owns.
struct SubstanceGenerationRecord
{
    uint8_t* linkedData = nullptr;
    SubstanceHandle* handle = nullptr;
    int32_t count = 0;
    bool ownsLinkedData = false;
};
static_assert(sizeof(SubstanceGenerationRecord) == 24, "the generation record is 24 bytes");

// What the generation worker keeps per image input.
struct SubstanceImageInputRecord
{
    Texture2D* texture = nullptr;
    uint8_t* uploadData = nullptr;
    uint8_t* block = nullptr; // 32 bytes
    uint8_t* buffer = nullptr;
};

// A material whose textures the procedural-texture kit renders from a graph
// of a package. It holds the package, its texture outputs, the graph's
// inputs with their current values and the settings of generation.
// It has no class-registry entry: the procedural code creates its objects.
class ProceduralMaterial : public Quarn::Material
{
public:
    typedef Quarn::Material Super;
    static constexpr int kClassID = 185;
    static const char* GetClassStringStatic() { return "ProceduralMaterial"; }
    int GetClassID() const override { return kClassID; }

    // Material flags.
    enum
    {
        kFlagOldLoadingBehavior = 0x1,
        kFlagAnimated = 0x4,
        kFlagRecreateTextures = 0x8,
        kFlagFixOutputSizeAndSeed = 0x20,
        kFlagRequestedWhileNotLoaded = 0x40,
        kFlagCacheLinkedData = 0x80,
        kFlagBroken = 0x800,
        kFlagReadable = 0x1000,
        kFlagRemoved = 0x4000,
        kFlagInputsChangedSinceTransfer = 0x10000,
    };

    ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode);
    // Frees the image-input records' buffers.
    ~ProceduralMaterial() override;

    // A new material (BaseObject label, run-time instance ID), reset.
    static ProceduralMaterial* CreateObject();

    void AfterLoad(int loadMode) override;
    void AfterLoadOnWorker() override {}
    // Leaves the system, drops the generation record, then the material release.
    void ReleaseBeforeDelete() override;

    // Accepts, normalises and stores a value of the named input.
    void SetInputValue(const std::string& name, const SubstanceValue& value);
    // Queues the value with the system when the input exists.
    void SetInputValueDeferred(const std::string& name, const float values[4]);
    // Sets "$time" at most once per update-rate interval of game time.
    void UpdateAnimation(float time);
    void RebuildTextures();
    void RecreateTextures();
    void ResolveTextures();
    void FixAlphaSourceUIDs();
    void ReleaseSubstanceData();
    // The per-renderer copy: shares the outputs until its first rebuild.
    ProceduralMaterial* Clone();

    bool HasGenerationHandle() const;
    SubstanceGenerationRecord* GetGenerationRecord() const { return m_GenerationRecord; }
    void AttachGenerationRecord(SubstanceGenerationRecord* record);

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    bool IsBroken() const { return (m_Flags & kFlagBroken) != 0; }
    void MarkBroken() { m_Flags |= kFlagBroken; }
    int GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int behavior) { m_LoadingBehavior = behavior; }
    int GetEpoch() const { return m_Epoch; }
    void SetEpoch(int epoch) { m_Epoch = epoch; }
    SubstanceArchive* GetPackage() const { return m_Package; }
    void SetPackage(SubstanceArchive* package);
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    SubstanceInput* FindInput(const std::string& name);
    const std::vector<ProceduralTexture*>& GetResolvedTextures() const { return m_ResolvedTextures; }
    std::vector<PPtr<ProceduralTexture>>& GetTextureRefs() { return m_Textures; }
    const std::vector<SubstanceImageInputRecord>& GetImageInputs() const { return m_ImageInputs; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<SubstanceArchive> m_SubstancePackage;
    std::string m_PrototypeName;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    Hash128 m_Hash;
    int32_t m_AnimationUpdateRate = 42;

private:
    void FreeImageInputRecords();

    SubstanceArchive* m_Package = nullptr;
    SubstanceGenerationRecord* m_GenerationRecord = nullptr;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<ProceduralTexture*> m_ResolvedTextures;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<SubstanceImageInputRecord> m_ImageInputs;
    float m_LastAnimationTime = 0.0f;
    uint32_t m_Flags = 0;
    int32_t m_LoadingBehavior = 1;
    int32_t m_Epoch = 0;
};

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapping())
    {
        for (PPtr<ProceduralTexture>& texture : m_Textures)
            transfer.Transfer(texture, "data");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
        m_Flags &= ~uint32_t(kFlagInputsChangedSinceTransfer);
        if (m_PrototypeName.empty())
            m_PrototypeName = GetName();
        return;
    }
    if (transfer.IsVersionAtMost(2))
    {
        int32_t maximumSize = 0;
        transfer.Transfer(maximumSize, "m_MaximumSize");
        m_Width = m_Height = maximumSize;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    if (transfer.IsReading() && !transfer.DidReadLastField())
        m_GenerateMipmaps = true;
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Flags, "m_Flags");
    if (transfer.IsReading())
    {
        // The loading behaviour was once bit 0x1 of the flags.
        m_LoadingBehavior = int32_t(m_Flags & kFlagOldLoadingBehavior);
        m_Flags &= ~uint32_t(kFlagOldLoadingBehavior | kFlagInputsChangedSinceTransfer);
    }
    else
        m_Flags &= ~uint32_t(kFlagInputsChangedSinceTransfer);
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    transfer.Align();
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Hash, "m_Hash");
}
