/*
 * Runs scene bytes through the canvas module and also writes the scene that serves as well-formed
 * input. A run loads the bytes into live objects, drives each canvas among them by hand, then runs
 * the module's own frame steps over whatever is registered. Objects are passed between stages as
 * instance IDs, so each stage looks them up again instead of keeping pointers. The renderer scene
 * and the instance ID map are global, so a run empties its renderers and destroys its objects
 * before it returns.
 */
#include "CanvasFuzzEntry.h"
#include "tests/serialize/SceneFuzzEntry.cpp"
#include "gui/canvas/Canvas.h"
#include "gui/canvas/CanvasManager.h"
#include "render/camera/Camera.h"
#include "render/camera/RendererScene.h"
#include "scene/RectTransform.h"
#include <algorithm>
#include <set>

int CanvasFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    static bool started = false;
    // Class registration and table building happen once per process, while the scene set-up call
    // above is made for each input.
    if (!started)
    {
        started = true;
        // The canvas module with its message handlers in the tables.
        UI::Canvas::InitializeClass();
        BuildMessageDispatchTables();
    }
    CanvasFuzzRun(data, size);
    return 0;
}

void CanvasFuzzRun(const uint8_t* data, size_t size)
{
    // Taken before the load, so that objects which were already alive are never mistaken for the
    // input's and destroyed with them.
    std::set<int> existing;
    ForEachObjectInInstanceIDMap([&existing](Object* object) { existing.insert(object->GetInstanceID()); });
    std::vector<int> instanceIDs = SceneFuzzLoadAndAwake(data, size);
    // Volatile, so the results added to it count as used and the reads cannot be optimised away.
    volatile float sum = 0.0f;
    for (int instanceID : instanceIDs)
    {
        // The ID may no longer name a live object, and the cast below holds only for the Canvas
        // class.
        Object* object = FindObjectInInstanceIDMap(instanceID);
        if (object == nullptr || object->GetClassID() != ClassID::Canvas)
            continue;
        UI::Canvas* canvas = static_cast<UI::Canvas*>(object);
        canvas->CheckConsistency();
        canvas->UpdateSortingLayerValue();
        canvas->UpdateCanvasRectTransform(true);
        canvas->PlaceInFrontOfCamera();
        sum = sum + float(canvas->GetEffectiveRenderMode()) + float(canvas->PrepareBatches());
        const AABBMinMax bounds = canvas->GetCanvasBounds();
        sum = sum + bounds.min.x + float(canvas->GetSortingKey() & 0xFF);
        uint16_t counter = 0;
        canvas->AddBatchRenderers(nullptr, counter, false);
    }
    // These steps run even when the load returned no IDs.
    UI::UpdateCanvasRectTransforms();
    UI::UpdateCameraCanvases();
    UI::RenderWorldCanvases();
    UI::RenderCameraCanvases();
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
    // A damaged camera reference can name an object of the file that the
    // load did not list; dereferencing it loads that object on demand. It
    // goes with the file's objects, so that no object outlives its input.
    const std::set<int> listed(instanceIDs.begin(), instanceIDs.end());
    // The walk only collects IDs; destruction waits until it is over. With 1 and 2 existing, 10
    // and 11 listed, and 1, 2, 10, 11 and 12 alive, only 12 is appended.
    ForEachObjectInInstanceIDMap([&](Object* object) {
        const int id = object->GetInstanceID();
        if (existing.count(id) == 0 && listed.count(id) == 0)
            instanceIDs.push_back(id);
    });
    SceneFuzzMessageAndDestroy(instanceIDs);
}

namespace
{
Quarn::GameObject* MakeUIObject(SceneFuzzObjects& objects, const char* name, Transform* parent)
{
    Quarn::GameObject* gameObject = static_cast<Quarn::GameObject*>(objects.Make(ClassID::GameObject));
    gameObject->SetName(name);
    UI::RectTransform* transform = static_cast<UI::RectTransform*>(objects.Make(ClassID::RectTransform));
    transform->ResetToDefaults();
    gameObject->AppendComponent(*transform);
    if (parent != nullptr)
        transform->SetParent(parent);
    return gameObject;
}

UI::Canvas* AddCanvas(SceneFuzzObjects& objects, Quarn::GameObject& gameObject, int mode)
{
    UI::Canvas* canvas = static_cast<UI::Canvas*>(objects.Make(ClassID::Canvas));
    canvas->SetRenderMode(mode);
    gameObject.AppendComponent(*canvas);
    return canvas;
}
} // namespace

std::vector<uint8_t> CanvasWriteScene(bool bigEndian, bool typeTrees)
{
    SceneFuzzObjects objects;
    Quarn::GameObject* overlay = MakeUIObject(objects, "Overlay", nullptr);
    UI::Canvas* root = AddCanvas(objects, *overlay, UI::Canvas::kScreenSpaceOverlay);
    root->SetSortingOrder(3);
    Quarn::GameObject* panel = MakeUIObject(objects, "Panel", overlay->GetTransformPtr());
    UI::Canvas* nested = AddCanvas(objects, *panel, UI::Canvas::kWorldSpace);
    // The regression test recognises the nested canvas by this flag, then expects -2 here and 3 on
    // its parent.
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(-2);

    Quarn::GameObject* eye = objects.MakeGameObject("Eye");
    Camera* camera = static_cast<Camera*>(objects.Make(ClassID::Camera));
    eye->AppendComponent(*camera);
    Quarn::GameObject* hud = MakeUIObject(objects, "Hud", nullptr);
    UI::Canvas* screen = AddCanvas(objects, *hud, UI::Canvas::kScreenSpaceCamera);
    // The reference is an instance ID, so the camera has to be made before this canvas.
    screen->SetCameraReference(PPtr<Camera>(camera->GetInstanceID()));
    // 12.5 is exact in binary, which lets the test compare it for equality after loading.
    screen->SetPlaneDistance(12.5f);

    Quarn::GameObject* sign = MakeUIObject(objects, "Sign", nullptr);
    AddCanvas(objects, *sign, UI::Canvas::kWorldSpace);
    for (Quarn::GameObject* gameObject : {overlay, panel, eye, hud, sign})
        gameObject->SetActive(true);
    // Written (and then destroyed) components first: an active canvas leaves
    // its lists through its game object and transform.
    std::vector<Object*> ordered(objects.made);
    // Canvases rank 0, the camera 1, transforms 2 and game objects 3; the stable sort keeps
    // creation order within a rank, so the root canvas stays ahead of the nested one.
    auto rank = [](const Object* object) {
        const int classID = object->GetClassID();
        return classID == ClassID::Canvas ? 0 : classID == ClassID::GameObject ? 3 : classID == ClassID::Camera ? 1 : 2;
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&rank](const Object* a, const Object* b) { return rank(a) < rank(b); });
    return SceneFuzzWriteObjects(ordered, bigEndian, typeTrees);
}
