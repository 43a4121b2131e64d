/*
 * Keeps a material's inputs, output textures and share of generated data in step with the
 * SubstanceSystem, which does the generating. Input values change under the shared inputs mutex
 * and are flagged, and RebuildTextures then queues the material for generation. References are
 * stored as PPtr and turned into raw pointers by ResolveTextures, which has to run again whenever
 * the texture list or package changes. On deletion the material leaves the system before its data
 * is released.
 */
#include "render/textures/procedural/ProceduralMaterial.h"
#include "core/memory/MemoryMacros.h"
#include "platform/substance/Substance.h"
#include "render/textures/SubstanceSystem.h"
#include "render/textures/Texture2D.h"
#include "render/textures/procedural/ProceduralTexture.h"
#include "render/textures/procedural/SubstanceArchive.h"
#include "render/textures/procedural/SubstanceLinker.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The object of the reference when it is of the (unregistered) class T,
// loading it when needed.
template<class T>
T* ResolveExact(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = PPtr<Object>(instanceID).Dereference();
    // The class ID must match exactly, so an object of a derived class gives null as well; the
    // check is what makes the static_cast valid.
    return object != nullptr && object->GetClassID() == T::kClassID ? static_cast<T*>(object) : nullptr;
}

// v + 0.5 truncated toward zero.
float RoundHalfUp(float v)
{
    // 2.5 gives 3, -2.5 gives -2 and -1.7 gives -1.
    return std::trunc(v + 0.5f);
}

float ClampFloat(float v, float minimum, float maximum)
{
    // Written as a negated comparison so that NaN also ends up at the minimum.
    if (!(v >= minimum))
        return minimum;
    return v > maximum ? maximum : v;
}

bool IsOutputSizeOrSeed(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}
} // namespace

// Kinds 0 to 3 have 1 to 4 float components, kind 4 has one integer and kinds 8 to 10 have 2 to 4
// integers. Zero, for all other kinds, means there are no scalars to clamp or compare.
int SubstanceInputComponentCount(int kind)
{
    if (kind >= 0 && kind <= 3)
        return kind + 1;
    if (kind == 4)
        return 1;
    if (kind >= 8 && kind <= 10)
        return kind - 6;
    return 0;
}

bool SubstanceInputIsInteger(int kind)
{
    return kind == 4 || (kind >= 8 && kind <= 10);
}

// Saturates instead of casting directly, because converting an out-of-range float to int is
// undefined. The upper test uses 2147483648.0f since the largest int has no exact float; NaN
// becomes 0.
int SubstanceFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    return int(value);
}

ProceduralMaterial::ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : Material(label, mode)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_Epoch = system->GetEpoch();
}

ProceduralMaterial::~ProceduralMaterial()
{
    FreeImageInputRecords();
}

// The records hold raw buffers that they do not free themselves. Clearing the list afterwards
// keeps a second call from freeing them twice.
void ProceduralMaterial::FreeImageInputRecords()
{
    for (SubstanceImageInputRecord& record : m_ImageInputs)
    {
        QUARN_FREE(kMemSubstance, record.block);
        QUARN_FREE(kMemSubstance, record.uploadData);
        QUARN_FREE(kMemSubstance, record.buffer);
    }
    m_ImageInputs.clear();
}

ProceduralMaterial* ProceduralMaterial::CreateObject()
{
    ProceduralMaterial* material = QuarnNew<ProceduralMaterial>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    material->AssignNewInstanceID();
    material->ResetToDefaults();
    return material;
}

// Pointer and reference are set together because ResolveTextures derives m_Package from
// m_SubstancePackage again; a pointer set alone would be lost there.
void ProceduralMaterial::SetPackage(SubstanceArchive* package)
{
    m_Package = package;
    m_SubstancePackage = PPtr<SubstanceArchive>(package != nullptr ? package->GetInstanceID() : 0);
}

// Returns the first match as a pointer into m_Inputs, valid only until that vector is changed.
SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

bool ProceduralMaterial::HasGenerationHandle() const
{
    return m_GenerationRecord != nullptr && m_GenerationRecord->handle != nullptr;
}

// Takes one counted share in record, which must not be null; ReleaseSubstanceData gives the share
// back.
void ProceduralMaterial::AttachGenerationRecord(SubstanceGenerationRecord* record)
{
    // A material linked again lets go of its earlier share first.
    if (m_GenerationRecord != nullptr && m_GenerationRecord != record)
        ReleaseGenerationRecord(m_GenerationRecord);
    m_GenerationRecord = record;
    ++record->count;
}

void ProceduralMaterial::SetInputValue(const std::string& name, const SubstanceValue& given)
{
    // Held to the end of the call, so the relinking at the bottom also runs under this lock.
    Mutex::AutoLock lock(GetSubstanceInputsMutex());
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    SubstanceValue value = given;
    const int count = SubstanceInputComponentCount(input->internalType);
    if (input->type == 7 && !input->enumValues.empty())
    {
        // An enumerated input takes only listed values; anything else falls back to the first
        // item. With items 0, 2 and 5, a given 3 becomes 0.
        const int chosen = SubstanceFloatToInt(value.scalar[0]);
        bool allowed = false;
        for (const SubstanceEnumItem& item : input->enumValues)
            allowed = allowed || item.value == chosen;
        if (!allowed)
            value.scalar[0] = float(input->enumValues[0].value);
    }
    else
    {
        const bool integer = SubstanceInputIsInteger(input->internalType);
        const bool clamp = (input->flags & kSubstanceInputClamp) != 0;
        for (int i = 0; i < count; ++i)
        {
            float& v = value.scalar[i];
            if (integer)
            {
                // Rounding comes before clamping, and the limits are cut to integers too: 7.6 with
                // a maximum of 7.9 rounds to 8 and is then clamped to 7.
                v = RoundHalfUp(v);
                if (clamp)
                    v = ClampFloat(v, float(SubstanceFloatToInt(input->minimum)),
                                   float(SubstanceFloatToInt(input->maximum)));
            }
            else if (clamp)
                v = ClampFloat(v, input->minimum, input->maximum);
        }
    }
    bool changed = false;
    // A texture input counts as changed on every call, even when given the same reference.
    if (input->type == 8)
    {
        input->value.texture = value.texture;
        changed = true;
    }
    else if (count > 0 && std::memcmp(input->value.scalar, value.scalar, sizeof(float) * size_t(count)) != 0)
    {
        // Only the components this kind uses are compared and stored. The comparison is by bytes,
        // so 0.0 and -0.0 count as different.
        std::memcpy(input->value.scalar, value.scalar, sizeof(float) * size_t(count));
        changed = true;
    }
    if (changed)
    {
        input->flags |= kSubstanceInputChanged;
        if (m_LoadingBehavior == 4 || m_LoadingBehavior == 5)
            m_Flags |= kFlagInputsChangedSinceTransfer;
    }
    // Does not depend on whether the value changed: setting either input while the flag stands
    // causes a new link.
    if ((m_Flags & kFlagFixOutputSizeAndSeed) != 0 && IsOutputSizeOrSeed(name))
    {
        // The constants fixed at the last link no longer hold: link again now.
        m_Flags &= ~uint32_t(kFlagFixOutputSizeAndSeed);
        // Drops the old share and marks all inputs for sending before the material is packed
        // again.
        ReleaseSubstanceData();
        std::vector<ProceduralMaterial*> single(1, this);
        PackSubstances(single);
    }
}

// Leaves the input itself unchanged and hands the value to the system's queue; without a system
// the change is dropped.
void ProceduralMaterial::SetInputValueDeferred(const std::string& name, const float values[4])
{
    Mutex::AutoLock lock(GetSubstanceInputsMutex());
    if (FindInput(name) == nullptr)
        return;
    SubstanceValue value;
    // Copies the whole scalar array whatever the input's component count, so the caller has to
    // fill all four values.
    std::memcpy(value.scalar, values, sizeof(value.scalar));
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueInputChange(this, name, value);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds. At rate 100 and last time 2.0, time 2.05 is skipped and 2.11
    // goes through; a time earlier than the last one goes through at once, so a restarted clock
    // does not stall the animation.
    if (!(time < m_LastAnimationTime || time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastAnimationTime = time;
    const float values[4] = {time, 0, 0, 0};
    // Queued before the rebuild, so that the new time is already waiting when generation is
    // requested.
    SetInputValueDeferred("$time", values);
    RebuildTextures();
}

void ProceduralMaterial::RebuildTextures()
{
    // A pending recreation comes first, so that generation is queued for the material's own new
    // textures rather than the ones it still shares.
    if ((m_Flags & kFlagRecreateTextures) != 0)
        RecreateTextures();
    if (IsInPlayMode() && m_LoadingBehavior == 3)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueGeneration(this);
}

// Replaces each output with a copy made for this material; this is how a clone stops sharing
// textures with its source. An output that cannot be resolved becomes an empty reference, which
// ResolveTextures then reports as broken.
void ProceduralMaterial::RecreateTextures()
{
    m_Flags &= ~uint32_t(kFlagRecreateTextures);
    if (IsInPlayMode() && m_LoadingBehavior == 3)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* current = ResolveExact<ProceduralTexture>(entry.GetInstanceID());
        entry = PPtr<ProceduralTexture>(current != nullptr ? ProceduralTexture::CreateCopy(*current, this)->GetInstanceID()
                                                           : 0);
    }
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputSendAgain;
    // m_ResolvedTextures still points at the old outputs until this call.
    ResolveTextures();
    if (m_LoadingBehavior == 0 || m_LoadingBehavior == 5)
        m_Flags |= kFlagRequestedWhileNotLoaded;
}

// Turns the stored references into pointers and sets kFlagBroken when something required is
// missing. It never clears that flag, and can be called repeatedly.
void ProceduralMaterial::ResolveTextures()
{
    if (m_Textures.empty())
    {
        m_Flags |= kFlagBroken;
        return;
    }
    m_Package = ResolveExact<SubstanceArchive>(m_SubstancePackage.GetInstanceID());
    if (m_Package == nullptr)
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        // Loading behaviour 3 can do without the package; for the others a missing one ends the
        // resolving here.
        if (m_LoadingBehavior != 3)
        {
            m_Flags |= kFlagBroken;
            return;
        }
    }
    // Counts image inputs only. For inputs float, image, float, image the records used are 0 and
    // 1, so the order of m_Inputs decides which record belongs to which image.
    size_t imageInput = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != kSubstanceInputImage)
            continue;
        // A record is added only when there is none at this position, so later calls reuse the
        // block already allocated.
        if (m_ImageInputs.size() < imageInput + 1)
        {
            SubstanceImageInputRecord record;
            record.block = static_cast<uint8_t*>(QUARN_MALLOC(kMemSubstance, 32));
            std::memset(record.block, 0, 32);
            m_ImageInputs.push_back(record);
        }
        Texture2D* texture = input.value.texture.DereferenceChecked();
        m_ImageInputs[imageInput].texture = texture;
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        ++imageInput;
    }
    m_ResolvedTextures.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = ResolveExact<ProceduralTexture>(m_Textures[i].GetInstanceID());
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Flags |= kFlagBroken;
            // Later outputs are left unresolved, so entries of m_ResolvedTextures can be null and
            // users have to check them.
            return;
        }
        m_ResolvedTextures[i] = texture;
        texture->SetMaterialIfUnset(this);
    }
}

// m_AlphaSource holds the type of the output that supplies alpha; the first output of that type
// lends its package UID. A UID already set is kept. Needs the pointers filled in by
// ResolveTextures.
void ProceduralMaterial::FixAlphaSourceUIDs()
{
    for (ProceduralTexture* texture : m_ResolvedTextures)
    {
        if (texture == nullptr || texture->m_AlphaSource == 0 || texture->GetAlphaPackageUID() != 0)
            continue;
        for (ProceduralTexture* source : m_ResolvedTextures)
            if (source != nullptr && source->m_Type == texture->m_AlphaSource)
            {
                texture->SetAlphaPackageUID(source->GetPackageUID());
                break;
            }
    }
}

void ProceduralMaterial::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    ResolveTextures();
    FixAlphaSourceUIDs();
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    // Behaviours 0 and 5 do not generate at load, yet the material is still registered for
    // animation below.
    if (m_LoadingBehavior != 0 && m_LoadingBehavior != 5)
        system->QueueGeneration(this);
    system->RegisterAnimated(this);
}

ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* clone = CreateObject();
    // Runs while the clone is still bare. An empty texture list marks it broken at this point, but
    // the later assignment to m_Flags overwrites that.
    clone->AfterLoad(4);
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_PrototypeName = m_PrototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    // Both materials refer to the same outputs for now; kFlagRecreateTextures, set below, makes
    // the clone's first RebuildTextures copy them.
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    {
        Mutex::AutoLock lock(GetSubstanceInputsMutex());
        clone->m_Inputs = m_Inputs;
    }
    clone->m_LoadingBehavior = m_LoadingBehavior;
    clone->m_Flags = (m_Flags & ~uint32_t(kFlagRecreateTextures | kFlagFixOutputSizeAndSeed | kFlagCacheLinkedData)) |
                     kFlagRecreateTextures | kFlagCacheLinkedData;
    // Gives the clone image records of its own. They are not copied from the source, because both
    // destructors would then free the same buffers.
    clone->ResolveTextures();
    return clone;
}

void ProceduralMaterial::ReleaseSubstanceData()
{
    if (m_GenerationRecord != nullptr)
        ReleaseGenerationRecord(m_GenerationRecord);
    // Cleared so that a second call cannot give back the same share again.
    m_GenerationRecord = nullptr;
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputSendAgain;
}

void ProceduralMaterial::ReleaseBeforeDelete()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        // The removal may wait for the worker, which may need to create objects.
        UnlockObjectCreation();
        // Must precede ReleaseSubstanceData, so that the system no longer works on the material
        // when its generation record goes. The caller holds the object creation lock, which is
        // taken again right after.
        system->RemoveMaterial(this);
        LockObjectCreation();
    }
    ReleaseSubstanceData();
    // Only outputs still alive are told (one may have gone before).
    for (size_t i = 0; i < m_ResolvedTextures.size() && i < m_Textures.size(); ++i)
        if (m_ResolvedTextures[i] != nullptr &&
            FindObjectInInstanceIDMap(m_Textures[i].GetInstanceID()) == m_ResolvedTextures[i])
            m_ResolvedTextures[i]->ForgetMaterial(this);
    Super::ReleaseBeforeDelete();
}

void ReloadAllProceduralMaterials(bool unload, bool upload)
{
    // IDs are collected first because rebuilding can create texture copies, which would alter the
    // instance map during the walk. Each ID is looked up again below, as its object may be gone by
    // then.
    std::vector<int> ids;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (object->GetClassID() == ProceduralMaterial::kClassID)
            ids.push_back(object->GetInstanceID());
    });
    if (ids.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr)
        system->WaitForCompletion(nullptr);
    for (int id : ids)
    {
        Object* object = FindObjectInInstanceIDMap(id);
        if (object == nullptr || object->GetClassID() != ProceduralMaterial::kClassID)
            continue;
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        // With unload set, a single output in neither uploaded state cancels the upload for the
        // whole material, while its other outputs are still unloaded.
        bool go = upload;
        if (unload)
            for (ProceduralTexture* texture : material.GetResolvedTextures())
            {
                if (texture == nullptr)
                    continue;
                const int state = texture->GetUploadState();
                if (state == ProceduralTexture::kUploadedBakedData || state == ProceduralTexture::kUploadedGenerated)
                {
                    texture->ResetUploadedSize();
                    texture->UnloadFromGfxDevice(false);
                }
                else
                    go = false;
            }
        if (!go)
            continue;
        // RebuildTextures queues nothing for behaviour 3 in play mode, so these outputs are
        // uploaded directly.
        if (material.GetLoadingBehavior() == 3)
        {
            for (ProceduralTexture* texture : material.GetResolvedTextures())
                if (texture != nullptr)
                    texture->UploadToGfxDevice();
        }
        else
            material.RebuildTextures();
    }
    // Waits once more, so that the generations queued above are finished when the call returns.
    if (system != nullptr)
        system->WaitForCompletion(nullptr);
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(ProceduralMaterial)
