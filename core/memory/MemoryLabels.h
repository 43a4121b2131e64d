#pragma once
#include <cstdint>

// Memory labels: what an allocation is for. IDs 0 to 109 are the fixed labels;
// each is held in a label identifier variable (kMem<Name>) that
// InitializeMemoryLabelIDs assigns once, before the first allocation.
using MemLabelIdentifier = int32_t;

#define QUARN_MEMORY_LABELS(X) \
    X(Default) X(Permanent) X(NewDelete) X(MallocFree) X(Thread) X(PVS) X(Manager) X(DynamicGeometry) \
    X(VertexData) X(ImmediateGeometry) X(Geometry) X(BatchedGeometry) X(Particles) X(Texture) X(Shader) \
    X(TextureCache) X(GfxDevice) X(GfxThread) X(Animation) X(Audio) X(AudioData) X(AudioProcessing) \
    X(AudioTemp) X(FMOD) X(FMODStream) X(FMODSample) X(FMODExtraDSP) X(Font) X(Physics) X(Physics2D) \
    X(Serialization) X(Input) X(IO) X(IO2) X(ThreadStack) X(JobScheduler) X(TextAsset) X(GarbageCollector) \
    X(GLib) X(GLibImage) X(Mono) X(MonoCode) X(ScriptingNativeRuntime) X(BaseObject) X(Resource) X(Renderer) \
    X(Transform) X(File) X(Network) X(WebCam) X(Profiler) X(MemoryProfiler) X(MemoryProfilerString) X(Culling) \
    X(Skinning) X(Terrain) X(TerrainPhysics) X(Shadow) X(STL) X(String) X(StaticString) X(DynamicArray) \
    X(UTF16String) X(Utility) X(Curl) X(PoolAlloc) X(AI) X(AssetServerCache) X(TypeTree) X(ScriptManager) \
    X(Substance) X(Sprites) X(GI) X(Qnet) X(ClusterRenderer) X(ClusterInput) X(GPUMemory) X(CloudService) \
    X(VR) X(EditorGui) X(EditorUtility) X(VersionControl) X(UndoBuffer) X(Undo) X(AssetDatabase) \
    X(StreamingManager) X(PreviewImage) X(AssetImporter) X(FBXImporter) X(EditorGi) X(Yaml) X(Reserved91) \
    X(CADImporter) X(QuarnConnect) X(TempAlloc) X(WebViewCallback) X(TempJobAlloc) X(TempOverflow) \
    X(PS3VideoMemory) X(PS3RingBuffers) X(PS3RSXBuffers) X(PS3DelayedRelease) X(PSP2GXMBuffers) \
    X(PSP2GXMVertexData) X(PS4ShaderUcode) X(WinRTTLS) X(XboxOneGpuMemory) X(GIS) X(InvalidAlloc) X(SketchUp)

#define QUARN_DECLARE_LABEL(name) extern MemLabelIdentifier kMem##name;
QUARN_MEMORY_LABELS(QUARN_DECLARE_LABEL)
#undef QUARN_DECLARE_LABEL

enum { kMemLabelCount = 110 };

// The fixed label IDs, in table order: the values the identifiers hold. Code
// inside the memory manager that serves one fixed label (global operator new
// and delete) routes by the ID as a constant.
enum MemLabelID
{
#define QUARN_LABEL_ID(name) kMemLabelID_##name,
    QUARN_MEMORY_LABELS(QUARN_LABEL_ID)
#undef QUARN_LABEL_ID
    kMemLabelID_Count
};
static_assert(int(kMemLabelID_Count) == int(kMemLabelCount), "110 fixed labels");

// Assigns the n-th label identifier the ID n. Idempotent.
void InitializeMemoryLabelIDs();
// The report name of a label: the fixed names for 0-109 ("" for 91), "Custom" above.
const char* GetMemoryLabelName(MemLabelIdentifier label);
