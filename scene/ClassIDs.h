#pragma once

// The engine classes and their persistent class IDs. Files store objects by
// class ID, so these numbers are part of the file format and never change.
//
// This one list drives the class-ID constants below and the generated class
// registration (RegisterAllClasses), so the two cannot drift apart. Entries are
// in registration order:
//   X(class ID, class, base class, abstract, initialise, post-initialise, clean-up)
// where the last three say which class hooks the class has (1) or not (0).
// Object (class 0, no base, abstract) is not in the list: the first class that
// needs it registers it.
#define QUARN_REGISTERED_CLASSES(X) \
    X(142, AssetBundle, NamedObject, 0, 0, 0, 0) \
    X(130, NamedObject, EditorExtension, 1, 0, 0, 0) \
    X(18, EditorExtension, Object, 0, 0, 0, 0) \
    X(33, MeshFilter, Component, 0, 1, 0, 1) \
    X(2, Component, EditorExtension, 0, 0, 0, 0) \
    X(43, Mesh, NamedObject, 0, 0, 0, 0) \
    X(25, Renderer, Component, 1, 1, 1, 1) \
    X(96, TrailRenderer, Renderer, 0, 1, 0, 0) \
    X(120, LineRenderer, Renderer, 0, 1, 0, 0) \
    X(27, Texture, NamedObject, 1, 1, 0, 1) \
    X(28, Texture2D, Texture, 0, 1, 0, 1) \
    X(84, RenderTexture, Texture, 0, 0, 0, 0) \
    X(92, GUILayer, Behaviour, 0, 1, 0, 1) \
    X(8, Behaviour, Component, 1, 1, 0, 1) \
    X(224, RectTransform, Transform, 0, 1, 0, 1) \
    X(4, Transform, Component, 0, 0, 0, 0) \
    X(48, Shader, TextAsset, 0, 0, 0, 0) \
    X(49, TextAsset, NamedObject, 0, 0, 0, 0) \
    X(21, Material, NamedObject, 0, 1, 0, 1) \
    X(20, Camera, Behaviour, 0, 1, 0, 1) \
    X(114, MonoBehaviour, Behaviour, 0, 1, 0, 1) \
    X(1, GameObject, EditorExtension, 0, 1, 0, 1) \
    X(198, ParticleSystem, Component, 0, 1, 0, 1) \
    X(88, ParticleEmitter, Component, 1, 1, 0, 1) \
    X(12, ParticleAnimator, Component, 0, 1, 0, 1) \
    X(54, Rigidbody, Component, 0, 1, 0, 1) \
    X(56, Collider, Component, 1, 1, 0, 1) \
    X(83, AudioClip, SampleClip, 0, 1, 0, 1) \
    X(271, SampleClip, NamedObject, 0, 1, 0, 1) \
    X(81, AudioListener, AudioBehaviour, 0, 1, 0, 1) \
    X(180, AudioBehaviour, Behaviour, 1, 0, 0, 0) \
    X(82, AudioSource, AudioBehaviour, 0, 1, 0, 1) \
    X(111, Animation, Behaviour, 0, 1, 0, 1) \
    X(95, Animator, Behaviour, 0, 1, 0, 1) \
    X(132, GUIText, GUIElement, 0, 0, 0, 0) \
    X(133, GUIElement, Behaviour, 1, 0, 0, 0) \
    X(102, TextMesh, Component, 0, 1, 0, 1) \
    X(128, Font, NamedObject, 0, 1, 0, 1) \
    X(223, Canvas, Behaviour, 0, 1, 0, 1) \
    X(23, MeshRenderer, Renderer, 0, 1, 0, 0) \
    X(74, AnimationClip, Motion, 0, 1, 0, 1) \
    X(207, Motion, NamedObject, 1, 0, 0, 0) \
    X(150, PreloadData, NamedObject, 0, 0, 0, 0) \
    X(89, Cubemap, Texture2D, 0, 0, 0, 0) \
    X(117, Texture3D, Texture, 0, 0, 0, 0) \
    X(302, CloudServiceHandlerBehaviour, Behaviour, 0, 0, 0, 0) \
    X(3, LevelGameManager, GameManager, 1, 0, 0, 0) \
    X(9, GameManager, Object, 1, 0, 0, 0) \
    X(15, EllipsoidParticleEmitter, ParticleEmitter, 0, 1, 0, 1) \
    X(26, ParticleRenderer, Renderer, 0, 0, 0, 0) \
    X(87, MeshParticleEmitter, ParticleEmitter, 0, 1, 0, 1) \
    X(104, RenderSettings, LevelGameManager, 0, 1, 1, 1) \
    X(108, Light, Behaviour, 0, 0, 0, 0) \
    X(115, MonoScript, TextAsset, 0, 0, 0, 0) \
    X(124, FlareLayer, Behaviour, 0, 0, 0, 0) \
    X(127, HaloManager, LevelGameManager, 0, 0, 0, 0) \
    X(157, LightmapSettings, LevelGameManager, 0, 0, 0, 0) \
    X(199, ParticleSystemRenderer, Renderer, 0, 1, 0, 0) \
    X(5, TimeManager, GlobalGameManager, 0, 0, 0, 0) \
    X(6, GlobalGameManager, GameManager, 1, 0, 0, 0) \
    X(11, AudioManager, GlobalGameManager, 0, 1, 0, 1) \
    X(13, InputManager, GlobalGameManager, 0, 1, 0, 1) \
    X(30, GraphicsSettings, GlobalGameManager, 0, 1, 0, 1) \
    X(47, QualitySettings, GlobalGameManager, 0, 1, 0, 1) \
    X(55, PhysicsManager, GlobalGameManager, 0, 1, 0, 1) \
    X(78, TagManager, GlobalGameManager, 0, 0, 0, 0) \
    X(94, ScriptMapper, GlobalGameManager, 0, 0, 0, 0) \
    X(98, DelayedCallManager, GlobalGameManager, 0, 0, 0, 0) \
    X(116, MonoManager, GlobalGameManager, 0, 0, 0, 0) \
    X(129, PlayerSettings, GlobalGameManager, 0, 1, 1, 1) \
    X(141, BuildSettings, GlobalGameManager, 0, 0, 0, 0) \
    X(147, ResourceManager, GlobalGameManager, 0, 0, 0, 0) \
    X(149, NetworkManager, GlobalGameManager, 0, 1, 0, 1) \
    X(155, MasterServerInterface, GlobalGameManager, 0, 0, 0, 0) \
    X(300, RuntimeInitializeOnLoadManager, GlobalGameManager, 0, 0, 0, 0) \
    X(301, CloudWebServicesManager, GlobalGameManager, 0, 0, 0, 0)

// Class-ID constants: ClassID::Transform is 4.
namespace ClassID
{
enum : int
{
    Object = 0,
#define QUARN_CLASS_ID_ENUM(id, name, base, abstract, init, postInit, cleanup) name = id,
    QUARN_REGISTERED_CLASSES(QUARN_CLASS_ID_ENUM)
#undef QUARN_CLASS_ID_ENUM
};
}

// Every class ID is below this bound; the derivation matrix is this many
// classes square.
enum { kLargestRegisteredClassIDBound = 303 };

#define QUARN_COUNT_CLASS(id, name, base, abstract, init, postInit, cleanup) +1
enum { kRegisteredEngineClassCount = 0 QUARN_REGISTERED_CLASSES(QUARN_COUNT_CLASS) };
#undef QUARN_COUNT_CLASS
static_assert(kRegisteredEngineClassCount == 76, "the engine registers 76 classes");
