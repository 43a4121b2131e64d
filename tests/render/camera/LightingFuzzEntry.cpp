/*
 * Feeds one byte buffer to the engine's lighting code and calls its queries on whatever comes out.
 * LightingFuzzRun first loads the bytes as a scene, runs the render and lightmap settings it finds
 * and destroys the scene, and only then reads the same bytes from the start as a light and as a
 * probe mesh. Results go through Consume into one shared sink. Two writers at the end build
 * well-formed inputs, and the light writer also fixes the smallest size that RunLight accepts.
 */
#include "LightingFuzzEntry.h"
#include "tests/serialize/SceneFuzzEntry.cpp"
#include "render/lighting/EnlightenSceneMapping.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/RenderSettings.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/textures/Texture.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include <cstring>

namespace
{
// Being volatile, each read and write must really happen, so the optimiser cannot drop the queries
// whose results are added here. The sum itself is never checked and may become NaN.
volatile float g_Sink = 0.0f;

void Consume(float value) { g_Sink = g_Sink + value; }
void Consume(const Vector4f& v) { Consume(v.x + v.y + v.z + v.w); }

// The ambient probe is updated before its coefficients are read, and CheckConsistency comes ahead
// of everything else because the fields hold whatever the input contained.
void RunRenderSettings(RenderSettings& settings)
{
    settings.CheckConsistency();
    settings.UpdateAmbientProbe();
    // Reads the first and last of the 27 coefficients, nine for each of three colour channels.
    Consume(settings.GetAmbientProbe().sh[0] + settings.GetAmbientProbe().sh[26]);
    settings.ApplyFog();
    settings.SetupAmbient();
    Consume(settings.CalcFogFactor(50.0f));
    Consume(settings.GetScaledAmbientColor().r);
    Consume(settings.GetSun() != nullptr ? 1.0f : 0.0f);
    Consume(settings.GetSpotCookie() != nullptr ? 1.0f : 0.0f);
    settings.ApplyHaloTexture();
    settings.ApplyDefaultReflection();
    settings.SetUseFog(false);
}

void RunLightmapSettings(LightmapSettings& settings)
{
    settings.AfterLoad(1);
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    // Static and dynamic indices are tried in all 21 pairs. With the two lightmaps of the written
    // scene, 0 and 1 name existing entries and the rest lie past the end, up to the largest 16-bit
    // value.
    const uint16_t indices[] = {0, 1, 253, 254, 0xFFFD, 0xFFFE, 0xFFFF};
    for (uint16_t s : indices)
        for (uint16_t d : {uint16_t(0), uint16_t(2), uint16_t(0xFFFF)})
            SetupRendererLightmaps(&settings, s, d, state);
    SetupLightmapDecodeValues(&settings);
    Consume(settings.GetLightmapDecodeValues());

    // The scene-mapping queries over what was read, keyed by the records'
    // own values.
    const EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    for (const EnlightenRendererInformation& record : mapping.m_Renderers)
    {
        const int id = record.renderer.GetInstanceID();
        // The id comes from the record itself, so the lookup has something to match. Several
        // records may carry the same id, as the three in LightingWriteScene do, and the result is
        // still tested for null.
        if (const EnlightenRendererInformation* found = mapping.FindRendererInformation(id))
            Consume(GetDynamicLightmapST(nullptr, *found));
        const Hash128 hash = mapping.GetInputSystemHashOfRenderer(id);
        int first = 0, x = 0, y = 0;
        Vector4f st;
        Consume(float(mapping.FindTerrainChunks(id, first, &x, &y)) + float(first));
        Consume(float(mapping.GetTerrainChunkUVST(st, id, hash)) + st.x);
        Consume(float(mapping.GetTerrainChunkCounts(x, y, hash)));
    }
    const int systems = int(mapping.m_Systems.size());
    // Runs one step past both ends: with six systems, i goes from -1 to 6, so the queries taking
    // an index also get two that name no system.
    for (int i = -1; i <= systems; ++i)
    {
        Consume(float(mapping.GetRendererCountOfSystem(i)));
        if (const EnlightenRendererInformation* record = mapping.GetRendererOfSystem(i))
            Consume(record->dynamicLightmapSTInSystem);
        // Indexing the vector directly has no range check, so the two outer values of i must stop
        // here.
        if (i >= 0 && i < systems)
        {
            const EnlightenSystemInformation& system = mapping.m_Systems[size_t(i)];
            Consume(float(mapping.GetSystemIndex(system.inputSystemHash)));
            Consume(mapping.GetSystemAtlas(system.inputSystemHash) != nullptr ? 1.0f : 0.0f);
            Consume(float(mapping.HasRadiositySystem(system.radiositySystemHash)));
        }
    }
    std::vector<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    Consume(float(hashes.size()));
}

// Sequential reads from the input, starting over at its end.
struct InputCursor
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    uint8_t Byte()
    {
        // The modulo makes short inputs repeat instead of running out. It needs a size above zero,
        // which RunProbeMesh ensures before it makes a cursor.
        const uint8_t b = data[position % size];
        ++position;
        return b;
    }
    float Float()
    {
        // A braced list is evaluated left to right, so the bytes keep their input order. Any bit
        // pattern can result, including NaN and infinity.
        uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
        float value;
        std::memcpy(&value, bytes, 4);
        return value;
    }
    // Small numbers mostly, sometimes a large one of either sign.
    int32_t Index(int range)
    {
        // Bytes below 250 give -1 up to range, one step outside the valid indices on either side.
        // With range 4, byte 7 gives 7 % 6 - 1 = 0 and byte 5 gives 4, just past the end. Bytes
        // from 250 up take the next four bytes as a full 32-bit value.
        const uint8_t b = Byte();
        if (b >= 250)
        {
            uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
            int32_t value;
            std::memcpy(&value, bytes, 4);
            return value;
        }
        return int32_t(b % uint8_t(range + 2)) - 1;
    }
};

void RunProbeMesh(const uint8_t* data, size_t size)
{
    // The four counts below need a byte each, and an empty input would make the cursor divide by
    // zero.
    if (size < 4)
        return;
    InputCursor in{data, size};
    LightProbes probes;
    // The remainder keeps this count between 0 and 16, so a mesh stays small and may also have no
    // probes at all.
    const int probeCount = in.Byte() % 17;
    const int cellCount = in.Byte() % 17;
    const int rayCount = in.Byte() % 17;
    const int setCount = in.Byte() % 5;
    for (int i = 0; i < probeCount; ++i)
    {
        // Separate declarators run in order, so x, y and z take successive groups of four bytes.
        const float x = in.Float(), y = in.Float(), z = in.Float();
        probes.m_Positions.push_back(Vector3f(x, y, z));
        SphericalHarmonicsL2 sh;
        // One byte per coefficient keeps these finite, from 0 to 15.9375, while the positions may
        // be any float.
        for (float& value : sh.sh)
            value = float(in.Byte()) / 16.0f;
        // One entry is added per position, so both arrays keep the same length and index.
        probes.m_BakedCoefficients.push_back(sh);
    }
    for (int i = 0; i < rayCount; ++i)
    {
        const float x = in.Float(), y = in.Float(), z = in.Float();
        probes.m_HullRays.push_back(Vector3f(x, y, z));
    }
    for (int i = 0; i < cellCount; ++i)
    {
        ProbeTetrahedron cell;
        for (int32_t& index : cell.indices)
            index = in.Index(probeCount);
        for (int32_t& neighbor : cell.neighbors)
            neighbor = in.Index(cellCount);
        for (float& value : cell.matrix)
            value = in.Float();
        probes.m_Tetrahedra.push_back(cell);
    }
    for (int i = 0; i < setCount; ++i)
    {
        ProbeSetIndex set;
        for (uint8_t& b : set.hash.hashData.bytes)
            b = in.Byte();
        set.offset = in.Index(probeCount);
        set.size = in.Index(probeCount);
        probes.m_ProbeSets.push_back(set);
    }
    // The map is built from m_ProbeSets, so this must follow the last push_back and precede the
    // lookups.
    probes.RebuildProbeSetMap();
    for (const ProbeSetIndex& set : probes.m_ProbeSets)
        Consume(float(probes.FindProbeSetOffset(set.hash)));
    // This hash is drawn from the input separately and need not belong to any set, which also
    // exercises lookups that miss.
    Hash128 other;
    for (uint8_t& b : other.hashData.bytes)
        b = in.Byte();
    Consume(float(probes.FindProbeSetOffset(other)));

    // Twelve floats per probe; the count passed below must stay in step with this size.
    std::vector<float> realtime(size_t(probeCount) * 12);
    for (float& value : realtime)
        value = float(in.Byte()) / 32.0f;
    probes.SetRealtimeCoefficients(realtime.data(), probeCount);

    // Each cell serves once as the starting hint, along with -1 and cellCount, which name no cell.
    // Two cells give the hints -1, 0, 1 and 2.
    for (int start = -1; start <= cellCount; ++start)
    {
        const Vector3f position(in.Float(), in.Float(), in.Float());
        int hint = start;
        float weights[4];
        float extrusion = 0.0f;
        SphericalHarmonicsL2 sh;
        probes.GetInterpolatedSH(position, hint, weights, extrusion, sh, 0.5f);
        Consume(sh.sh[0] + weights[0] + extrusion);
        // The found cell again, from where the walk left it.
        probes.GetInterpolatedSH(position, hint, weights, extrusion, sh, 1.0f);
        Consume(sh.sh[13]);
    }
    SphericalHarmonicsL2 one;
    for (int i = -1; i <= probeCount; ++i)
        Consume(float(probes.GetProbeSH(i, one, 1.0f)) + one.sh[0]);
    // Done while the realtime vector still exists: probes was declared earlier and is therefore
    // destroyed after it.
    probes.SetRealtimeCoefficients(nullptr, 0);
}

void RunLight(const uint8_t* data, size_t size)
{
    // A light's stored image is of fixed size: anything shorter is refused.
    static const size_t kImageSize = LightingWriteLight().size();
    if (size < kImageSize)
        return;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Only the leading kImageSize bytes are used; anything after them is ignored here.
    bytes.assign(data, data + kImageSize);
    // The same bytes are read in both byte orders. A range of 6.0, stored as 0x40C00000, comes
    // back swapped as 0x0000C040, a tiny denormal, so even a well-formed light gives one odd
    // reading.
    for (bool swap : {false, true})
    {
        Light light;
        MemoryCacheReader source(bytes);
        if (swap)
        {
            // The template argument and the flag both state the swap and have to agree.
            StreamReadVisitorT<true> transfer(kTransferSwapEndianess, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            transfer.Transfer(light, "Base");
            transfer.GetCachedReader().End();
        }
        else
        {
            StreamReadVisitorT<false> transfer(0, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            transfer.Transfer(light, "Base");
            transfer.GetCachedReader().End();
        }
        // The fields come straight from the input, so they are checked before AfterLoad and the
        // calculations below use them.
        light.CheckConsistency();
        light.AfterLoad(1);
        Consume(light.GetImportance() + float(light.GetLightmapState()) + float(light.HasValidShape()));
        Consume(float(IsLightRenderable(light, 0xFFFFFFFFu)) + CalculateLightFalloff(light, 4.0f));
        GfxVertexLight fixedFunction;
        light.GetFixedFunctionLight(fixedFunction);
        Matrix4x4f matrix;
        matrix.SetIdentity();
        CalculateLightMatrix(light, light.m_WorldToLight, matrix);
        Consume(matrix.Get(0, 0));
        // The light lives on the stack and ends with this pass, so it must leave its manager
        // first.
        light.RemoveFromManager();
    }
}
} // namespace

int LightingFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    LightingFuzzRun(data, size);
    return 0;
}

void LightingFuzzRun(const uint8_t* data, size_t size)
{
    // Objects are kept as instance IDs and looked up again in the loop, where an ID that no longer
    // resolves is skipped.
    const std::vector<int> instanceIDs = SceneFuzzLoadAndAwake(data, size);
    for (int instanceID : instanceIDs)
    {
        Object* object = FindObjectInInstanceIDMap(instanceID);
        if (object == nullptr)
            continue;
        // The class check is what makes the static_cast valid; other kinds of object get no
        // queries here.
        if (object->IsDerivedFromClassID(ClassID::RenderSettings))
            RunRenderSettings(*static_cast<RenderSettings*>(object));
        else if (object->IsDerivedFromClassID(ClassID::LightmapSettings))
            RunLightmapSettings(*static_cast<LightmapSettings*>(object));
    }
    // Receives the full list, including objects the loop skipped, and runs before the light and
    // probe passes.
    SceneFuzzMessageAndDestroy(instanceIDs);
    RunLight(data, size);
    RunProbeMesh(data, size);
}

std::vector<uint8_t> LightingWriteScene(bool bigEndian, bool typeTrees)
{
    SceneFuzzObjects objects;
    RenderSettings* render = static_cast<RenderSettings*>(objects.Make(ClassID::RenderSettings));
    // Defaults come first, since resetting later would wipe the values set below.
    render->ResetToDefaults();
    render->m_Fog = true;
    render->m_FogMode = 1;
    render->m_LinearFogStart = 5.0f;
    render->m_LinearFogEnd = 50.0f;
    render->m_AmbientMode = kAmbientFlat;
    render->m_AmbientSkyColor = ColorRGBAf(0.4f, 0.4f, 0.4f, 1.0f);
    render->m_AmbientProbe.sh[0] = 1.0f;

    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(objects.Make(ClassID::LightmapSettings));
    lightmaps->ResetToDefaults();
    lightmaps->m_Lightmaps.resize(2);
    lightmaps->m_LightmapsMode = 2;
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    for (int i = 0; i < 3; ++i)
    {
        EnlightenRendererInformation record;
        // All three records point at the render settings, an object in the same scene, so the
        // reference can resolve after loading. Sharing one ID also leaves the renderer lookup with
        // a single entry, which the regression test expects.
        record.renderer = PPtr<Object>(render->GetInstanceID());
        record.systemId = i % 2;
        record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f * float(i), 0.0f);
        mapping.m_Renderers.push_back(record);
    }
    for (int i = 0; i < 6; ++i)
    {
        EnlightenSystemInformation system;
        // Gives 0, 1, 2, 0, 1, 2, so each index falls within the three records above and each
        // record serves two systems.
        system.rendererIndex = uint32_t(i % 3);
        system.rendererSize = 1;
        system.atlasIndex = 0;
        // The loop counter makes every system's hashes distinct, so a lookup by hash can match
        // only one system.
        system.inputSystemHash = Hash128(uint64_t(i + 1), 7);
        system.radiositySystemHash = Hash128(9, uint64_t(i + 1));
        mapping.m_Systems.push_back(system);
    }
    // The single atlas is entry 0, the atlasIndex every system above uses.
    mapping.m_SystemAtlases.push_back({64, Hash128(3, 3), 0});
    mapping.m_TerrainChunks.push_back({0, 3, 2});
    return SceneFuzzWriteObjects(objects.made, bigEndian, typeTrees);
}

// RunLight measures this image to set its minimum size. It is written without the swap flag, so
// the unswapped pass reads these values back.
std::vector<uint8_t> LightingWriteLight()
{
    Light light;
    light.m_Type = kLightSpot;
    light.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    light.m_Range = 6.0f;
    light.m_SpotAngle = 50.0f;
    light.m_ShadowType = 1;
    light.m_ShadowResolution = 2;
    light.m_DrawHalo = true;
    light.m_CullingMask = 0x10u;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteVisitor transfer(0);
    transfer.GetCachedWriter().Init(&sink);
    transfer.Transfer(light, "Base");
    transfer.GetCachedWriter().End();
    // Copied into an ordinary vector after End has closed the writer, so the result does not
    // depend on the temporary allocation.
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
