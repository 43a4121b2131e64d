/*
 * Loads a serialized scene from a byte buffer, pushes its materials and renderers through their
 * accessors, and can build a matching scene to serve as input. A run needs the initialization call
 * first, then it loads and awakes objects, visits them by instance ID, tries curve paths taken
 * from the same bytes, and finally sends messages and destroys the objects. The scene writer is
 * the opposite direction: it makes objects in memory, wires them together and serializes them with
 * the chosen endianness and type tree setting.
 */
#include "RenderersFuzzEntry.h"
#include "tests/serialize/SceneFuzzEntry.cpp"
#include "render/mesh/LineRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/RendererAnimationBinding.h"
#include "render/mesh/TrailRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ShaderTags.h"
#include "serialize/ObjectImage.h"
#include "animation/AnimationClip.h"
#include <string>

int RenderersFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    RenderersFuzzRun(data, size);
    return 0;
}

void RenderersFuzzRun(const uint8_t* data, size_t size)
{
    const std::vector<int> instanceIDs = SceneFuzzLoadAndAwake(data, size);
    // Volatile makes every accumulation an observable access, so the compiler cannot discard
    // results that are otherwise unused.
    volatile float sum = 0.0f;
    for (int instanceID : instanceIDs)
    {
        // Looked up afresh for each ID, and the lookup may give null, so both branches below test
        // the pointer before casting.
        Object* object = FindObjectInInstanceIDMap(instanceID);
        if (object != nullptr && object->GetClassID() == ClassID::Material)
        {
            // A loaded material answers through its accessors and is written
            // again (which merges its shader's defaults when it has no sheet).
            Quarn::Material* material = static_cast<Quarn::Material*>(object);
            sum = sum + float(material->ComputeCRC() & 0xFF) + float(material->GetActualRenderQueue());
            for (const auto& item : material->GetSavedProperties().m_Floats)
                sum = sum + material->GetFloat(item.first);
            for (const auto& item : material->GetSavedProperties().m_TexEnvs)
                sum = sum + material->GetTextureOffset(item.first).x;
            dynamic_array<uint8_t> image(kMemTempAlloc);
            // Written only after the loops above, because merging defaults could change the
            // property maps while they are being walked.
            WriteObjectToMemory(*material, image, 0);
            continue;
        }
        if (object == nullptr || !object->IsDerivedFromClassID(ClassID::Renderer))
            continue;
        Renderer* renderer = static_cast<Renderer*>(object);
        if (object->GetClassID() == ClassID::LineRenderer)
        {
            LineRenderer* line = static_cast<LineRenderer*>(object);
            // The stored points and widths through the band builder, with
            // the stored view of a camera at the points' first corner.
            if (line->GetVertexCount() >= 2)
            {
                // The strip takes two vertices per point, so 3 points need 6. The count check
                // above also guarantees that the first position and the last band vertex exist.
                std::vector<LineVertex> band(size_t(line->GetVertexCount()) * 2);
                LineParameters parameters = line->GetParameters();
                AABBMinMax box;
                parameters.outVertices = band.data();
                parameters.outBounds = &box;
                // Element (0, 3) is the x translation, so a first point at x = 4 gets -4 and lands
                // at x = 0 in view space.
                parameters.viewMatrix.Get(0, 3) = -line->GetPositions()[0].x;
                BuildLineStrip(parameters, line->GetPositions().data(), line->GetVertexCount());
                sum = sum + band.back().position.y + float(band.back().color.r) + box.max.z;
            }
            // Both edits follow the strip building and precede the bounds query, so the bounds are
            // taken from the altered line. With 3 points, index 2 becomes (1, 2, 3) and the count
            // then grows to 4.
            line->SetPosition(line->GetVertexCount() - 1, Vector3f(1, 2, 3));
            line->SetVertexCount(line->GetVertexCount() + 1);
        }
        renderer->SetTransformDirty();
        const AABB& bounds = renderer->GetWorldAABB();
        sum = sum + bounds.m_Center.x + bounds.m_Extent.y;
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
            sum = sum + float(renderer->GetSubsetIndex(i));
    }
    // Curve paths come from clip files: the input's leading bytes as a path
    // for both renderer bindings, as it stands and after each prefix.
    const std::string text(reinterpret_cast<const char*>(data), size < 48 ? size : 48);
    RendererAnimationBinding slots;
    RendererMaterialAnimationBinding values;
    // With the text "0]" the second path reads "m_Materials.Array.data[0]", so the input itself
    // has to supply the index and closing bracket.
    for (const std::string& path : {text, "m_Materials.Array.data[" + text, "material." + text})
    {
        // Fresh for each path but shared by both calls, so the second starts from whatever the
        // first left in it.
        GenericBinding binding;
        sum = sum + float(slots.GenerateBinding(path, true, binding)) + float(binding.attribute & 0xFF);
        sum = sum + float(values.GenerateBinding(path, false, binding)) + float(binding.attribute >> 28);
    }
    SceneFuzzMessageAndDestroy(instanceIDs);
}

std::vector<uint8_t> RenderersWriteScene(bool bigEndian, bool typeTrees)
{
    SceneFuzzObjects objects;
    auto make = [&](int classID) { return objects.Make(classID); };
    auto gameObject = [&](const char* name) { return objects.MakeGameObject(name); };

    Mesh* mesh = static_cast<Mesh*>(make(ClassID::Mesh));
    const Vector3f vertices[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2}, {3, 0, 0}, {0, 5, 0}};
    mesh->SetVertices(vertices, 6);
    mesh->SetSubMeshCount(3, true);
    // Neighbouring sub-meshes share vertices: the first two have 1 and 2 in common, the last two
    // have 3.
    const uint16_t triangles[3][3] = {{0, 1, 2}, {1, 2, 3}, {3, 4, 5}};
    for (int i = 0; i < 3; ++i)
        mesh->SetTriangles(triangles[i], 3, i);
    // Follows the vertex and triangle setup, whose corners span (0, 0, 0) to (3, 5, 2).
    mesh->RecalculateBounds();

    Quarn::GameObject* slope = gameObject("Slope");
    MeshFilter* filter = static_cast<MeshFilter*>(make(ClassID::MeshFilter));
    filter->SetSharedMeshID(PPtr<Mesh>(mesh));
    slope->AppendComponent(*filter);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(make(ClassID::MeshRenderer));
    Quarn::Material* material = static_cast<Quarn::Material*>(make(ClassID::Material));
    material->SetName("Snow");
    material->SetShaderKeywords("KW_SNOW KW_GLINT");
    material->SetCustomRenderQueue(2450);
    material->SetTag(ShaderTagNameToID("RenderType"), ShaderTagNameToID("Opaque"));
    // Held by reference, so the entries inserted below land in the material itself.
    Quarn::QuarnPropertySheet& saved = material->GetSavedProperties();
    saved.m_Floats[FastPropertyName(FastPropertyName::GetOrRegisterIndex("_Glossiness"))] = 0.5f;
    saved.m_Colors[FastPropertyName(FastPropertyName::GetOrRegisterIndex("_Color"))] = Quarn::QuarnSavedColor{1, 0.5f, 0.25f, 1};
    saved.m_TexEnvs[FastPropertyName(FastPropertyName::GetOrRegisterIndex("_MainTex"))].m_Offset = Vector2f(0.5f, 0.25f);
    renderer->SetMaterialCount(2);
    renderer->SetMaterialID(0, material->GetInstanceID());
    // Slot 1 exists because the material count was set to 2 first. It maps to sub-mesh 2 instead
    // of 1, which gives a subset index that differs from its slot.
    renderer->SetSubsetIndex(1, 2);
    slope->AppendComponent(*renderer);

    Quarn::GameObject* lines = gameObject("Line");
    LineRenderer* line = static_cast<LineRenderer*>(make(ClassID::LineRenderer));
    // Defaults come first, otherwise they could overwrite the count, position and colors set next.
    line->ResetToDefaults();
    line->SetVertexCount(3);
    // Index 2 is the last valid point after the count of 3.
    line->SetPosition(2, Vector3f(4, 5, 6));
    line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 0.5f));
    lines->AppendComponent(*line);

    Quarn::GameObject* skier = gameObject("Skier");
    TrailRenderer* trail = static_cast<TrailRenderer*>(make(ClassID::TrailRenderer));
    trail->ResetToDefaults();
    skier->AppendComponent(*trail);

    // Activation waits until every component is attached to its game object.
    slope->SetActive(true);
    lines->SetActive(true);
    skier->SetActive(true);
    return SceneFuzzWriteObjects(objects.made, bigEndian, typeTrees);
}
