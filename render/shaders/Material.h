#pragma once
#include "core/math/Vector2.h"
#include "core/memory/LabelledAllocator.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/textures/Texture.h"
#include "scene/NamedObject.h"
#include "scene/PPtr.h"
#include "serialize/SerializeTraits.h"
#include "serialize/StoredValueChecks.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class ChannelAssigns;
struct GlobalShaderProperties;
namespace Lumaform
{
class PropertySheet;
}

namespace Quarn
{
class Material;

// The saved value of one texture property: tiling and offset, then the
// texture. Stored as texture, scale, offset.
struct QuarnTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "QuarnTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", 0x200000);
        transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    }
};

// A saved colour: four floats.
struct QuarnSavedColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

inline bool operator==(const QuarnSavedColor& x, const QuarnSavedColor& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// A property name as stored: its text, never its run-time identifier.
struct StoredPropertyName
{
    std::string name;
    bool read = false;

    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        if (transfer.IsReading())
            read = transfer.DidReadLastField();
    }
};

// The saved property values of a material: three maps keyed by property
// identifier, ordered by signed identifier. Stored sorted by property name
// text, so files do not depend on run-time identifiers.
class QuarnPropertySheet
{
public:
    template<class V>
    using Map = std::map<FastPropertyName, V, std::less<FastPropertyName>, LabelledAllocator<std::pair<const FastPropertyName, V>>>;
    typedef Map<QuarnTexEnv> TexEnvMap;
    typedef Map<float> FloatMap;
    typedef Map<QuarnSavedColor> ColorMap;

    explicit QuarnPropertySheet(MemLabelIdentifier label)
        : m_TexEnvs(std::less<FastPropertyName>(), TexEnvMap::allocator_type(label))
        , m_Floats(std::less<FastPropertyName>(), FloatMap::allocator_type(label))
        , m_Colors(std::less<FastPropertyName>(), ColorMap::allocator_type(label))
    {
    }

    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }

    // Fills in the values the saved maps lack from a shader's default sheet:
    // its floats, its vectors except the derived vectors of its texture
    // environments, and its texture environments (their scale and offset, no
    // texture). Existing entries stay. True when anything was added.
    bool AddDefaults(const Lumaform::PropertySheet& defaults);
    // Copies the saved values of the properties the sheet declares into it,
    // converting floats and colours of gamma properties to linear space when
    // the colour space is linear. Saved names the sheet lacks stay unused.
    void ApplyTo(Lumaform::PropertySheet& sheet) const;

    static const char* GetTypeString() { return "QuarnPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

private:
    template<class TransferFunction, class V>
    static void TransferSavedMap(TransferFunction& transfer, Map<V>& map, const char* name);
};

// Intrusive link of a material into the engine-wide list of materials that
// hold data built for their shader. The head is a node without owner; the
// list is circular.
struct MaterialListNode
{
    MaterialListNode* prev = nullptr;
    MaterialListNode* next = nullptr;
    Material* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
    void InsertBefore(MaterialListNode& position);
};

// A shader with its property values: the shader reference, the saved values
// that files store and scripts change, the enabled keywords, tag overrides,
// a render queue override and lightmap flags.
//
// Two forms of the values: the saved values (what files store and scripts
// change, in the colour space the user sees: sRGB for gamma properties) and
// the property sheet built lazily from the shader's defaults plus the saved
// values (what the shader receives, linear where needed). The sheet is what
// the pass set-up hands to the device. Without a shader with a parsed form
// no sheet exists: setters then change only saved entries and the float and
// colour getters answer from the saved entries.
class Material : public NamedObject
{
    QUARN_DECLARE_OBJECT(Material, NamedObject)
public:
    typedef std::map<int, int, std::less<int>, LabelledAllocator<std::pair<const int, int>>> TagMap;

    Material(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Material() override;

    // Class hooks run by the class registry: the initialise hook creates the
    // list of materials with built shader data; the clean-up hook forgets the
    // default and "Standard" materials and frees the list.
    static void InitializeClass();
    static void CleanupClass();

    // The head of the built-material list; null outside the class's life.
    static MaterialListNode* GetBuiltMaterialList();
    // Every listed material drops the data built for its shader and leaves
    // the list (a shader was parsed anew or dropped its parsed data).
    static void DropBuiltDataOfAllMaterials();
    // Enters this material in the built-material list (when the list exists).
    void LinkToBuiltMaterialList();
    bool IsInBuiltMaterialList() const { return m_BuiltListNode.IsInList(); }

    // Allocates a material with a new run-time instance ID, resets it and
    // runs AfterLoad with the mode.
    static Material* CreateObject(int afterLoadMode, MemLabelIdentifier label);
    // The material without a shader (drawn with the default shader), created
    // once with hide flags 61 and kept for the life of the process.
    static Material* GetDefaultMaterial();
    // The "Standard" material once made (made by the script mapper's shader
    // lookup); null before.
    static Material* GetStandardMaterial();

    // A new material for the shader (none for null) with the hide flags,
    // named after the shader, its sheet built.
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    // The material of the "Standard" shader (found through the script mapper,
    // else the default shader), created once with hide flags 61.
    static Material* CreateWithStandardShader();
    // The per-renderer copy of a material (null: the "Standard" material):
    // the material itself when it already belongs to the renderer, else a
    // copy named "<name> (Instance)" that records the renderer and keeps no
    // tag overrides. flags bit 0: do not warn outside play mode.
    static Material* GetInstantiatedMaterial(Material* material, const Object* renderer, int flags);

    // Null: no shader, nothing else changes. Otherwise the shader, the sheet
    // built for it and the shader's queue kept as the queue override.
    void SetShader(Shader* shader);
    // The shader, or the default shader when the material has none.
    Shader* GetShader() const;
    int GetActualRenderQueue() const;
    // The counted passes of the shader's active subshader.
    int GetPassCount() const;

    // Drops the sheet and builds it anew: the shader's default sheet, the
    // missing saved values filled in from it, the saved values applied, the
    // hashes computed. No sheet without a shader with a parsed form.
    void BuildProperties();
    // The sheet, built when missing; null when none can be built.
    Lumaform::PropertySheet* GetProperties();
    // The sheet as it is (null when not built).
    const Lumaform::PropertySheet* GetPropertiesIfBuilt() const { return m_Properties; }
    // The shadow-caster hash and the state key for the current values.
    void UpdateHashes();
    // Marks the hashes dirty when the property feeds the shadow-caster pass
    // or the render state.
    void InvalidateHashesForProperty(FastPropertyName name);
    // When no sheet was built, the shader's defaults join the saved values,
    // so that a written material lists every property of its shader.
    void EnsureSavedDefaults();
    // Empties the saved values and the queue override and builds the sheet
    // for the shader (null: the default shader).
    void ResetWithShader(Shader* shader);
    // CRC-32 of the shader, the keyword set and the saved values.
    uint32_t ComputeCRC() const;

    // Pass set-up: the material's keywords are ORed into the context for the
    // duration of the call, the sheet is built and the hashes refreshed, and
    // the pass is applied. Answers the channel assignments of the draw (null
    // for grab and placeholder passes).
    const ChannelAssigns* SetPass(int passIndex, GlobalShaderProperties& context, int subShaderIndex);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, GlobalShaderProperties& context,
                                            int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPass(int subShaderIndex, GlobalShaderProperties& context);
    const ChannelAssigns* SetShadowCasterPassWithShader(Shader* shader, GlobalShaderProperties& context,
                                                        int subShaderIndex);

    // Property access by property identifier. A setter overwrites the saved
    // entry when there is one (the value as given, no conversion; a missing
    // entry is not created), then sets the sheet (converted to linear space
    // for gamma properties in linear colour space). Getters read the sheet
    // and convert back; they answer 0, (0, 0, 0, 0), null or (0, 0) for
    // properties the material holds no value for.
    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name) const;
    void SetColor(FastPropertyName name, const QuarnSavedColor& color);
    QuarnSavedColor GetColor(FastPropertyName name) const;
    // Component 0-3 = r, g, b, a.
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetTexture(FastPropertyName name, Texture* texture);
    Texture* GetTexture(FastPropertyName name) const;
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    // Index 0-3 = scale x, scale y, offset x, offset y.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value);
    Vector2f GetTextureOffset(FastPropertyName name) const;
    // Whether the property sheet declares the property; false while the
    // material has no sheet.
    bool HasProperty(FastPropertyName name) const;

    // ResetWithShader with the current shader; keywords, tags and lightmap
    // flags stay.
    void ResetToDefaults() override;
    // Parses the keywords and builds the sheet anew.
    void AfterLoad(int loadMode) override;
    // The sheet's texture environments leave their textures.
    void ReleaseBeforeDelete() override;
    int64_t GetRuntimeMemorySize() const override;

    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // Sets the shader reference alone; a sheet built for another shader is
    // dropped (built again on next use).
    void SetShaderPPtr(PPtr<Shader> shader);
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    // Sets the keyword text and the keyword set parsed from it.
    void SetShaderKeywords(const std::string& keywords);
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }
    uint32_t GetStateKey() const { return m_StateKey; }
    uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    int GetInstantiatedForRenderer() const { return m_InstantiatedForRenderer; }

    // The tag-value identifier that overrides the tag, -1 when none.
    int GetTag(int tagNameID) const;
    void SetTag(int tagNameID, int tagValueID) { m_Tags[tagNameID] = tagValueID; }
    const TagMap& GetTags() const { return m_Tags; }

    // A value the material's property sheet shows changed (a texture's mip
    // bias or UV scale).
    void SetPropertiesChanged() { m_PropertiesChanged = true; }
    bool ArePropertiesChanged() const { return m_PropertiesChanged; }
    // The shader's state hashes are computed again before the next draw
    // (its shader was parsed anew).
    void SetHashesDirty() { m_HashesDirty = true; }
    bool AreHashesDirty() const { return m_HashesDirty; }

    QuarnPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const QuarnPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // The NamedObject part, the shader, keywords, lightmap flags, queue, the
    // tag overrides as "stringTagMap" and the saved values. The reference
    // remap visits only the shader and the textures.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // After a read: names and replaces stored values no renderer can draw
    // with.
    template<class TransferFunction>
    void CheckStoredValues(TransferFunction& transfer);

private:
    typedef std::map<std::string, std::string> StringTagMap;
    void BuildStringTagMap(StringTagMap& out) const;
    void SetTagsFromStringTagMap(const StringTagMap& tags);
    void ReleaseProperties();
    // The sheet, built when missing, for getters.
    Lumaform::PropertySheet* GetPropertiesForReading() const { return const_cast<Material*>(this)->GetProperties(); }
    // Whether the value of the property converts between sRGB and linear.
    bool ConvertsColorSpace(FastPropertyName name) const;

    PPtr<Shader> m_Shader;
    Lumaform::PropertySheet* m_Properties = nullptr;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_InstantiatedForRenderer = 0;
    QuarnPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
    uint32_t m_ShadowCasterHash = 0;
    uint32_t m_StateKey = 0;
    uint32_t m_LightmapFlags = 5;
    bool m_HashesDirty = false;
    bool m_PropertiesChanged = false;
    TagMap m_Tags;
    MaterialListNode m_BuiltListNode;
};

template<class TransferFunction, class V>
void QuarnPropertySheet::TransferSavedMap(TransferFunction& transfer, Map<V>& map, const char* name)
{
    typedef std::pair<StoredPropertyName, V> Entry;
    std::vector<Entry> entries;
    if (transfer.IsReading())
    {
        transfer.TransferWithTypeName(entries, name, "map");
        if (!transfer.DidReadLastField())
            return;
        // The first entry of a name wins.
        map.clear();
        for (Entry& entry : entries)
        {
            if (!entry.first.read)
                continue;
            FastPropertyName id;
            id.Init(entry.first.name.c_str());
            map.insert(std::make_pair(id, entry.second));
        }
        return;
    }
    entries.reserve(map.size());
    for (const auto& item : map)
    {
        StoredPropertyName stored;
        stored.name = item.first.GetName();
        entries.push_back(Entry(stored, item.second));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::strcmp(a.first.name.c_str(), b.first.name.c_str()) < 0;
    });
    transfer.TransferWithTypeName(entries, name, "map");
}

template<class TransferFunction>
void QuarnPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if (transfer.IsRemapping())
    {
        // References only: the texture of every environment, in map order.
        for (auto& item : m_TexEnvs)
            transfer.Transfer(item.second.m_Texture, "m_Texture");
        return;
    }
    TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs");
    TransferSavedMap(transfer, m_Floats, "m_Floats");
    TransferSavedMap(transfer, m_Colors, "m_Colors");
}

// The last render queue (past the overlay's 4000) a renderer sorts into.
constexpr int32_t kMaxStoredRenderQueue = 5000;

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    if (transfer.IsWriting())
        EnsureSavedDefaults();
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Shader, "m_Shader");
    if (transfer.IsRemapping())
    {
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
        return;
    }
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Align();
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    StringTagMap tags;
    if (!transfer.IsReading())
        BuildStringTagMap(tags);
    transfer.Transfer(tags, "stringTagMap");
    if (transfer.IsReading())
        SetTagsFromStringTagMap(tags);
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    if (transfer.IsReading())
        CheckStoredValues(transfer);
}

template<class TransferFunction>
void Material::CheckStoredValues(TransferFunction& transfer)
{
    // A queue past the overlay's last is none a renderer sorts into: it reads
    // as the shader's own (-1).
    CheckStoredEnumeration(transfer, m_CustomRenderQueue, "m_CustomRenderQueue", -1, kMaxStoredRenderQueue, int32_t(-1));
    // A saved colour past any HDR colour, or a float that is not a number or
    // lies past any scene, is damage: the property is dropped, so that it
    // reads as its shader's default.
    QuarnPropertySheet::ColorMap& colors = m_SavedProperties.m_Colors;
    for (auto it = colors.begin(); it != colors.end();)
    {
        const QuarnSavedColor& c = it->second;
        bool damaged = false;
        for (float component : {c.r, c.g, c.b, c.a})
            damaged = damaged || !std::isfinite(component) || std::fabs(component) > kMaxStoredColorComponent;
        if (!damaged)
        {
            ++it;
            continue;
        }
        char what[200];
        std::snprintf(what, sizeof(what),
                      "the colour (%g, %g, %g, %g), whose components are not finite numbers of at most %g: it reads as "
                      "its shader's default",
                      double(c.r), double(c.g), double(c.b), double(c.a), double(kMaxStoredColorComponent));
        const std::string field = std::string("m_SavedProperties.m_Colors ") + it->first.GetName();
        ReportDamagedStoredValue(transfer, field.c_str(), what);
        it = colors.erase(it);
    }
    QuarnPropertySheet::FloatMap& floats = m_SavedProperties.m_Floats;
    for (auto it = floats.begin(); it != floats.end();)
    {
        if (std::isfinite(it->second) && std::fabs(it->second) <= kMaxStoredCoordinate)
        {
            ++it;
            continue;
        }
        char what[160];
        std::snprintf(what, sizeof(what), "the value %g, which the maths it feeds cannot use: it reads as its shader's default",
                      double(it->second));
        const std::string field = std::string("m_SavedProperties.m_Floats ") + it->first.GetName();
        ReportDamagedStoredValue(transfer, field.c_str(), what);
        it = floats.erase(it);
    }
    // A texture's scale or offset that is not a number or lies past any
    // scene places no texel: the two read as a whole texture's (1, 1) and
    // (0, 0), and the texture stays.
    for (auto& [name, env] : m_SavedProperties.m_TexEnvs)
    {
        bool damaged = false;
        for (float v : {env.m_Scale.x, env.m_Scale.y, env.m_Offset.x, env.m_Offset.y})
            damaged = damaged || !std::isfinite(v) || std::fabs(v) > kMaxStoredCoordinate;
        if (!damaged)
            continue;
        char what[200];
        std::snprintf(what, sizeof(what),
                      "the scale (%g, %g) and offset (%g, %g), which place no texel: they read as (1, 1) and (0, 0)",
                      double(env.m_Scale.x), double(env.m_Scale.y), double(env.m_Offset.x), double(env.m_Offset.y));
        const std::string field = std::string("m_SavedProperties.m_TexEnvs ") + name.GetName() + " m_Scale m_Offset";
        ReportDamagedStoredValue(transfer, field.c_str(), what);
        env.m_Scale = Vector2f(1.0f, 1.0f);
        env.m_Offset = Vector2f(0.0f, 0.0f);
    }
}
} // namespace Quarn
