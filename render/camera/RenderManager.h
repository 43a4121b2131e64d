#pragma once
#include "core/math/Rect.h"
#include "core/memory/LabelledAllocator.h"
#include "core/utility/LinkedList.h"
#include "scene/PPtr.h"
#include <map>
#include <vector>

class Camera;
class CullResults;
class MonoBehaviour;

// Something the forward render loop draws when it reaches the render queue
// the object was added at (the halos, for one).
class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable(const CullResults& cullResults) = 0;
};

// A viewport in device pixels: x, y, width, height.
struct RenderViewport
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RenderViewport& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The render manager: every listed camera, in two lists ordered by ascending
// depth (cameras of equal depth in the order they were added): the off-screen
// cameras (with a target texture) and the on-screen cameras. While it renders,
// cameras that join or leave are queued and the change takes effect at the end
// of that render call. It also holds the window rectangle the on-screen
// cameras cover, the current viewport and the current camera. It exists
// between its creation at engine start-up and its destruction at clean-up.
class RenderManager
{
public:
    typedef std::vector<PPtr<Camera>, LabelledAllocator<PPtr<Camera>>> CameraList;
    typedef std::multimap<int, Renderable*, std::less<int>, LabelledAllocator<std::pair<const int, Renderable*>>>
        Renderables;

    RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // Lists the camera in its list at its depth place (queued while rendering).
    void AddCamera(Camera* camera);
    // Unlists the camera (queued while rendering); removing the current camera
    // makes the first on-screen camera current.
    void RemoveCamera(Camera* camera);
    // Applies the queued removals, then the queued additions.
    void ApplyPendingCameraChanges();

    const CameraList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    // Both lists' lengths.
    int GetCameraCount() const { return int(m_OnscreenCameras.size() + m_OffscreenCameras.size()); }
    bool IsInsideRender() const { return m_InsideRenderLoop; }

    // The camera being culled or rendered; null when there is none.
    Camera* GetCurrentCamera() const;
    int GetCurrentCameraID() const { return m_CurrentCamera.GetInstanceID(); }
    void SetCurrentCamera(Camera* camera);

    // Stores the window rectangle and tells every on-screen camera.
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const RenderViewport& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const RenderViewport& viewport) { m_CurrentViewport = viewport; }

    // Walk the off-screen, then the on-screen cameras in list order, making
    // each current, culling an enabled camera and rendering it when it is
    // still enabled; changes to the lists made meanwhile apply at the end.
    // On-screen cameras for another display are passed over; each on-screen
    // camera's step is bracketed by the renderer scene's camera step.
    void RenderOffscreenCameras();
    void RenderCameras(int flags);

    // Custom renderables by render queue; entries of equal queue keep the
    // order they were added in. Removal erases every entry of the object.
    void AddRenderable(Renderable* renderable, int queue);
    void RemoveRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // The script behaviours that receive "OnRenderObject": a behaviour joins
    // at the front (leaving any list it is on first) and leaves by unlinking
    // its node.
    void AddOnRenderObject(ListNode<MonoBehaviour>& node);
    // Runs "OnRenderObject" of every listed behaviour; a behaviour may leave
    // the list (or make others leave) during its call.
    void InvokeOnRenderObject();
    bool HasOnRenderObjects() { return !m_OnRenderObjects.IsEmpty(); }

private:
    // Tests step into and out of a render call.
    friend struct RenderManagerTestAccess;

    // RemoveCamera by instance ID (the camera may be gone already).
    void RemoveCameraByID(int id);
    static void EraseAll(CameraList& list, int instanceID);
    static void InsertByDepth(CameraList& list, Camera* camera);
    // Calls step with every entry of cameras as it was when the walk began:
    // the entries go into a kept list that is refilled for each walk, so a
    // frame's walks allocate nothing once it has grown; a walk begun while
    // another goes over the kept list (a script rendering the cameras from a
    // camera's callback) takes a copy of its own.
    template <class Step>
    void WalkCameras(const CameraList& cameras, Step step);

    PPtr<Camera> m_CurrentCamera;
    CameraList m_OnscreenCameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    CameraList m_WalkedCameras;
    bool m_WalkingKeptList = false;
    bool m_InsideRenderLoop = false;
    Rectf m_WindowRect;
    RenderViewport m_CurrentViewport;
    Renderables m_Renderables;
    List<MonoBehaviour> m_OnRenderObjects;
};

// The render manager; GetRenderManagerPtr answers null before it is created.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
void CreateRenderManager();
void DestroyRenderManager();
