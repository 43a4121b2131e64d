/*
 * Turns the class list macro into registration code for the class registry. The list is expanded
 * three times: to declare two functions per class, to define them next to compile-time checks, and
 * to call RegisterClass_X for each entry from RegisterAllClasses. That call gives the registry a
 * pointer to RegisterClassInfo_X and up to three hooks. RegisterClassInfo_X, when it runs, makes
 * sure the base class is known and then enters ID, base ID, name, size, factory and abstractness.
 * The factories are instances of ProduceInstance, passed as plain function pointers.
 */
#include "shell/player/RegisterAllClasses.h"
#include "core/memory/MemoryManager.h"
#include "scene/ClassRegistry.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "animation/Motion.h"
#include "animator/Animator.h"
#include "audio/AudioBehaviour.h"
#include "audio/AudioClip.h"
#include "audio/AudioListener.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "audio/SampleClip.h"
#include "files/AssetBundle.h"
#include "files/BuildSettings.h"
#include "files/PlayerSettings.h"
#include "files/PreloadData.h"
#include "files/ResourceManager.h"
#include "gui/canvas/Canvas.h"
#include "gui/GUIElement.h"
#include "gui/GUILayer.h"
#include "net/CloudServiceHandlerBehaviour.h"
#include "net/CloudWebServicesManager.h"
#include "net/MasterServerInterface.h"
#include "net/legacy/NetworkManager.h"
#include "particles/EllipsoidParticleEmitter.h"
#include "particles/MeshParticleEmitter.h"
#include "particles/ParticleAnimator.h"
#include "particles/ParticleEmitter.h"
#include "particles/ParticleRenderer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemRenderer.h"
#include "physics/Collider.h"
#include "physics/PhysicsManager.h"
#include "physics/Rigidbody.h"
#include "render/camera/Camera.h"
#include "render/camera/FlareLayer.h"
#include "render/camera/GraphicsSettings.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/HaloManager.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/RenderSettings.h"
#include "render/mesh/LineRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/Renderer.h"
#include "render/mesh/TrailRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture.h"
#include "render/textures/Texture2D.h"
#include "render/textures/Texture3D.h"
#include "scene/Behaviour.h"
#include "scene/Component.h"
#include "scene/DelayedCallManager.h"
#include "scene/EditorExtension.h"
#include "scene/GameManager.h"
#include "scene/GameObject.h"
#include "scene/GlobalGameManager.h"
#include "scene/LevelGameManager.h"
#include "scene/NamedObject.h"
#include "scene/RectTransform.h"
#include "scene/TagManager.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/RuntimeInitializeOnLoadManager.h"
#include "scripting/TextAsset.h"
#include "input/InputManager.h"
#include "text/Font.h"
#include "text/GUIText.h"
#include "text/TextMesh.h"
#include <new>
#include <type_traits>

// Everything here is generated from QUARN_REGISTERED_CLASSES (scene/ClassIDs.h):
// per class a factory, RegisterClassInfo_X, RegisterClass_X, and checks that the
// C++ class agrees with the list (class ID, base class, abstractness).

using UI::Canvas;
using Quarn::Component;
using Quarn::GameObject;
using Quarn::Material;
using UI::RectTransform;

namespace
{
// Allocates the instance with the given label and 16-byte alignment and
// constructs it; abstract classes answer null.
template<class T, bool Abstract>
Object* ProduceInstance(MemLabelIdentifier label, ObjectCreationMode mode)
{
    // The test must be made at compile time: the branch not taken is never instantiated, so an
    // abstract T does not have to compile in a new expression or have a constructor taking a label
    // and a mode.
    if constexpr (Abstract)
    {
        (void)label;
        (void)mode;
        return nullptr;
    }
    else
    {
        // The size is that of the exact class T, which is why each class needs a factory of its
        // own. A failed allocation is answered with null, the same answer an abstract class gives,
        // so callers have to check the result.
        void* storage = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
        if (storage == nullptr)
            return nullptr;
        // Placement new only constructs; the memory came from the labelled allocator. An instance
        // must therefore go back through that allocator after its destructor has run, not through
        // a plain delete.
        return new (storage) T(label, mode);
    }
}
} // namespace

// The init, postInit and cleanup columns of the list are pasted onto this name, so they must be
// spelled as a literal 0 or 1. With 0 the argument is dropped and the registry gets null, so the
// class need not declare the function at all. With init 1, the entry for X yields
// &X::InitializeClass.
#define QUARN_CLASS_HOOK_0(hook) nullptr
#define QUARN_CLASS_HOOK_1(hook) &hook

// The root is written by hand because it has no base to look up: -1 stands in the place of the
// base ID, and there is no factory. The chain of base registrations in RegisterClassInfo_X ends
// here.
void RegisterClassInfo_Object()
{
    RegisterEngineClass(ClassID::Object, -1, "Object", int(sizeof(Object)), nullptr, true);
}

// All functions are declared before the first one is defined, because RegisterClassInfo_X calls
// the function of its base class, and that base may come later in the list.
#define QUARN_DECLARE_REGISTER_FUNCTIONS(id, name, base, abstract, init, postInit, cleanup) \
    void RegisterClassInfo_##name();                                                     \
    void RegisterClass_##name();
QUARN_REGISTERED_CLASSES(QUARN_DECLARE_REGISTER_FUNCTIONS)
#undef QUARN_DECLARE_REGISTER_FUNCTIONS

#define QUARN_DEFINE_REGISTER_FUNCTIONS(id, name, base, abstract, init, postInit, cleanup)                         \
    static_assert(name::kClassID == id, #name " has the class ID of the list");                                 \
    static_assert(std::is_same_v<name::Super, base>, #name " derives from the base class of the list");          \
    static_assert(abstract || !std::is_abstract_v<name>, #name " can be produced unless the list says abstract"); \
    void RegisterClassInfo_##name()                                                                             \
    {                                                                                                           \
        if (LookupClassInfo(base::kClassID) == nullptr)                                                         \
            RegisterClassInfo_##base();                                                                         \
        RegisterEngineClass(id, base::kClassID, #name, int(sizeof(name)), &ProduceInstance<name, abstract>,     \
                            abstract);                                                                          \
    }                                                                                                           \
    void RegisterClass_##name()                                                                                 \
    {                                                                                                           \
        RegisterClassCallbacks(id, &RegisterClassInfo_##name, QUARN_CLASS_HOOK_##init(name::InitializeClass),   \
                               QUARN_CLASS_HOOK_##postInit(name::PostInitializeClass),                          \
                               QUARN_CLASS_HOOK_##cleanup(name::CleanupClass));                                 \
    }
QUARN_REGISTERED_CLASSES(QUARN_DEFINE_REGISTER_FUNCTIONS)
#undef QUARN_DEFINE_REGISTER_FUNCTIONS

void RegisterAllClasses()
{
#define QUARN_CALL_REGISTER_CLASS(id, name, base, abstract, init, postInit, cleanup) RegisterClass_##name();
    // The list order need not put bases before derived classes. Suppose C derives from B, B from
    // Object, and nothing is registered yet: RegisterClassInfo_C misses B and calls its function,
    // which misses Object and registers it, then B enters itself, then C. A later D deriving from
    // B finds B present and enters only itself.
    QUARN_REGISTERED_CLASSES(QUARN_CALL_REGISTER_CLASS)
#undef QUARN_CALL_REGISTER_CLASS
}
