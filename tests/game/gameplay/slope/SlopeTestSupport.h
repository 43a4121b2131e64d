#pragma once
// A slope component in slot 0 of the registry on a game object of the
// behaviour harness, with helpers that lay terrain chunks, sections and
// colliders on it directly, a main camera looking at the start of the slope,
// and an object pool for break effects. The registry and the pool instance
// are cleared around every test.
#include "game/GameLiterals.h"
#include "platform/runtime/MrtDictionary.h"
#include "scene/GameObjectUtility.h"
#include "game/ManagedList.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/gameplay/slope/GeometryUtils.h"
#include "game/gameplay/slope/Slope.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "tests/game/GameTestSupport.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "scriptapi/camera/CameraBindings.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "tests/game/gameplay/GameplayFrameSupport.h"
#include <cfloat>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace slopetest
{
using namespace Game;
namespace QE = QuarnEngine;
using QE::Vector3;

inline Vector3 V(float x, float y, float z = 0.0f) { return Vector3(x, y, z); }

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline mrt::ArrayOf<Vector3>* Points(const std::vector<Vector3>& points)
{
    auto* array = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), int64_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        array->Items()[i] = points[i];
    return array;
}

using gametest::ScriptFields;

inline ContactInfo Fresh()
{
    ContactInfo info{};
    info.Reset();
    return info;
}

class SlopeTest : public gameplaytest::GameplayFrameTest
{
protected:
    void SetUp() override
    {
        GameplayFrameTest::SetUp();
        // A square window for the main camera's viewport.
        CreateRenderManager();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 400.0f, 400.0f));
        Slope::StaticConstructor();
        ObjectPool::Statics().Instance = nullptr;
        m_SlopeObject = &Track(NewGameObject("Slope"));
        m_Slope = Script<Slope>(*m_SlopeObject);
        ASSERT_EQ(Slope::GetSlope(0), m_Slope) << "Awake took slot 0";
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Quarn::GameObject* object = FindLive(*it))
                DestroyNow(*object);
        Slope::StaticConstructor();
        ObjectPool::Statics().Instance = nullptr;
        DestroyRenderManager();
        GameplayFrameTest::TearDown();
    }

    static Quarn::GameObject* FindLive(int id)
    {
        return static_cast<Quarn::GameObject*>(FindObjectInInstanceIDMap(id));
    }
    Quarn::GameObject& Track(Quarn::GameObject& object)
    {
        m_Objects.push_back(object.GetInstanceID());
        return object;
    }
    template<class T>
    T* Script(Quarn::GameObject& object)
    {
        MonoBehaviour* behaviour = AddScript(object, mrt::GetClass<T>());
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
    template<class T>
    static T* Wrap(::Object* object)
    {
        return static_cast<T*>(GetOrCreateScriptingObject(object));
    }
    // The engine object behind a script wrapper.
    template<class T, class W>
    static T* Engine(W* wrapper)
    {
        return static_cast<T*>(static_cast<::Object*>(wrapper->m_CachedPtr));
    }

    // A chunk of samples start .. start + points - 1 with the given heights,
    // normals from the neighbouring points, and markers (local index,
    // template id).
    SlopeChunk* AddChunk(int32_t start, const std::vector<float>& heights,
                         const std::vector<std::pair<int32_t, const char*>>& markers = {{0, "flat"}})
    {
        auto* chunk = static_cast<SlopeChunk*>(mrt::ObjectNew(mrt::GetClass<SlopeChunk>()));
        chunk->Constructor();
        const int32_t count = int32_t(heights.size());
        std::vector<Vector3> points, normals;
        for (int32_t i = 0; i < count; ++i)
            points.push_back(V(float(start + i) * m_Slope->UnitLength, heights[i]));
        for (int32_t i = 0; i < count; ++i)
            normals.push_back(GeometryUtils::SegmentNormal(points[std::max(0, i - 1)], points[std::min(count - 1, i + 1)]));
        chunk->Points = Points(points);
        chunk->Normals = Points(normals);
        chunk->StartSample = start;
        chunk->EndSample = start + count - 1;
        for (auto [index, id] : markers)
        {
            auto* marker = static_cast<SegmentMarker*>(mrt::ObjectNew(mrt::GetClass<SegmentMarker>()));
            marker->LocalIndex = index;
            marker->Template = Template(id);
            ListAdd(chunk->Markers, marker);
        }
        ListAdd(m_Slope->Chunks, chunk);
        return chunk;
    }
    // Flat terrain at height y over samples start .. start + columns.
    SlopeChunk* AddFlatChunk(int32_t start, float y, int32_t columns = 20)
    {
        return AddChunk(start, std::vector<float>(size_t(columns + 1), y));
    }
    SlopeTemplate* Template(const char* id)
    {
        for (SlopeTemplate* existing : m_Templates)
            if (mrt::corlib::OrdinalEquals(existing->Id, mrt::StringNew(id)))
                return existing;
        SlopeTemplate* created = Script<SlopeTemplate>(Track(NewGameObject(id)));
        created->Id = mrt::StringNew(id);
        m_Templates.push_back(created);
        return created;
    }

    // A registered section with a flat top at `top` and underside at
    // `under` over x = start .. start + (count - 1) * step, and bounds
    // widened by `ramp` on each side.
    SlopeSection* AddSection(float start, int32_t count, float top, float under, float step = 1.0f, float ramp = 0.0f)
    {
        SlopeSection* section = Script<SlopeSection>(Track(NewGameObject("Section")));
        std::vector<Vector3> surface, underside;
        for (int32_t i = 0; i < count; ++i)
        {
            surface.push_back(V(start + float(i) * step, top));
            underside.push_back(V(start + float(i) * step, under));
        }
        section->Step = step;
        section->PointCount = count;
        section->Surface = Points(surface);
        section->Underside = Points(underside);
        section->Start = QE::Vector2(start, under);
        section->End = QE::Vector2(start + float(count - 1) * step, top);
        section->BoundsMin = QE::Vector2(start - ramp, under);
        section->BoundsMax = QE::Vector2(section->End.x + ramp, top);
        // Laid by hand: registered as it was enabled, and never built.
        section->IsFinished = true;
        return section;
    }

    // A collider on its own game object at the origin, configured while its
    // object is inactive and enabled by activating it.
    SlopeCollider* AddCollider(const std::vector<Vector3>& points, const std::function<void(SlopeCollider*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject("Collider"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        SlopeCollider* collider = Script<SlopeCollider>(object);
        collider->localPoints = Points(points);
        if (configure)
            configure(collider);
        wrapper->SetActive(true);
        return collider;
    }

    // The main camera: an orthographic view of half height 20 centred on
    // (cx, cy) in a square window. Viewport coordinates run from 0 to 1 over
    // the view, so by default the extended view spans x -40 .. 40 and
    // y -50 .. 30.
    QE::Camera* AddMainCamera(float cx = 20.0f, float cy = 10.0f)
    {
        QE::Camera* camera = gametest::NewOrthographicCamera("Main Camera", cx, cy, 20.0f, true);
        m_Objects.push_back(camera->get_gameObject()->GetInstanceID());
        return camera;
    }

    ObjectPool* AddPool()
    {
        ObjectPool* pool = Script<ObjectPool>(Track(NewGameObject("Pool")));
        EXPECT_EQ(ObjectPool::get_Instance(), pool);
        return pool;
    }

    Quarn::GameObject* m_SlopeObject = nullptr;
    Slope* m_Slope = nullptr;
    std::vector<int> m_Objects;
    std::vector<SlopeTemplate*> m_Templates;
};
} // namespace slopetest
