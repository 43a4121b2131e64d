#pragma once
// Managed classes and methods the engine calls by name, resolved once when
// the scripting manager has loaded its assemblies. An entry that could not be
// found stays null; code that needs one checks for null.
#include "scripting/ScriptingTypes.h"

// X(field, required, assembly, namespace, class): a class entry.
#define QUARN_COMMON_SCRIPTING_CLASSES(X) \
    X(monoBehaviour, true, "QuarnEngine.dll", "QuarnEngine", "MonoBehaviour") \
    X(component, true, "QuarnEngine.dll", "QuarnEngine", "Component") \
    X(scriptableObject, true, "QuarnEngine.dll", "QuarnEngine", "ScriptableObject") \
    X(vector2, true, "QuarnEngine.dll", "QuarnEngine", "Vector2") \
    X(vector3, true, "QuarnEngine.dll", "QuarnEngine", "Vector3") \
    X(vector4, true, "QuarnEngine.dll", "QuarnEngine", "Vector4") \
    X(rect, true, "QuarnEngine.dll", "QuarnEngine", "Rect") \
    X(rectOffset, true, "QuarnEngine.dll", "QuarnEngine", "RectOffset") \
    X(quaternion, true, "QuarnEngine.dll", "QuarnEngine", "Quaternion") \
    X(matrix4x4, true, "QuarnEngine.dll", "QuarnEngine", "Matrix4x4") \
    X(bounds, true, "QuarnEngine.dll", "QuarnEngine", "Bounds") \
    X(resolution, true, "QuarnEngine.dll", "QuarnEngine", "Resolution") \
    X(particle, true, "QuarnEngine.dll", "QuarnEngine", "Particle") \
    X(color, true, "QuarnEngine.dll", "QuarnEngine", "Color") \
    X(color32, true, "QuarnEngine.dll", "QuarnEngine", "Color32") \
    X(camera, true, "QuarnEngine.dll", "QuarnEngine", "Camera") \
    X(renderTexture, true, "QuarnEngine.dll", "QuarnEngine", "RenderTexture") \
    X(layerMask, true, "QuarnEngine.dll", "QuarnEngine", "LayerMask") \
    X(waitForSeconds, true, "QuarnEngine.dll", "QuarnEngine", "WaitForSeconds") \
    X(waitForFixedUpdate, true, "QuarnEngine.dll", "QuarnEngine", "WaitForFixedUpdate") \
    X(waitForEndOfFrame, true, "QuarnEngine.dll", "QuarnEngine", "WaitForEndOfFrame") \
    X(characterInfo, true, "QuarnEngine.dll", "QuarnEngine", "CharacterInfo") \
    X(coroutine, true, "QuarnEngine.dll", "QuarnEngine", "Coroutine") \
    X(engineObject, true, "QuarnEngine.dll", "QuarnEngine", "Object") \
    X(event, true, "QuarnEngine.dll", "QuarnEngine", "Event") \
    X(guiEvent, true, "QuarnEngine.dll", "QuarnEngine", "Event") \
    X(serializeField, true, "QuarnEngine.dll", "QuarnEngine", "SerializeField") \
    X(iSerializationCallbackReceiver, true, "QuarnEngine.dll", "QuarnEngine", "ISerializationCallbackReceiver") \
    X(guiStyle, true, "QuarnEngine.dll", "QuarnEngine", "GUIStyle") \
    X(textGenerator, true, "QuarnEngine.dll", "QuarnEngine", "TextGenerator") \
    X(animationCurve, true, "QuarnEngine.dll", "QuarnEngine", "AnimationCurve") \
    X(keyframe, true, "QuarnEngine.dll", "QuarnEngine", "Keyframe") \
    X(boneWeight, true, "QuarnEngine.dll", "QuarnEngine", "BoneWeight") \
    X(animationEvent, true, "QuarnEngine.dll", "QuarnEngine", "AnimationEvent") \
    X(assetBundleRequest, true, "QuarnEngine.dll", "QuarnEngine", "AssetBundleRequest") \
    X(asyncOperation, true, "QuarnEngine.dll", "QuarnEngine", "AsyncOperation") \
    X(resourceRequest, true, "QuarnEngine.dll", "QuarnEngine", "ResourceRequest") \
    X(assetBundleCreateRequest, true, "QuarnEngine.dll", "QuarnEngine", "AssetBundleCreateRequest") \
    X(cacheIndex, true, "QuarnEngine.dll", "QuarnEngine", "CacheIndex") \
    X(assemblyIsEditorAssembly, true, "QuarnEngine.dll", "QuarnEngine", "AssemblyIsEditorAssembly") \
    X(gradient, true, "QuarnEngine.dll", "QuarnEngine", "Gradient") \
    X(gradientColorKey, true, "QuarnEngine.dll", "QuarnEngine", "GradientColorKey") \
    X(gradientAlphaKey, true, "QuarnEngine.dll", "QuarnEngine", "GradientAlphaKey") \
    X(animator, true, "QuarnEngine.dll", "QuarnEngine", "Animator") \
    X(animatorStateInfo, true, "QuarnEngine.dll", "QuarnEngine", "AnimatorStateInfo") \
    X(animatorTransitionInfo, true, "QuarnEngine.dll", "QuarnEngine", "AnimatorTransitionInfo") \
    X(animatorClipInfo, true, "QuarnEngine.dll", "QuarnEngine", "AnimatorClipInfo") \
    X(skeletonBone, true, "QuarnEngine.dll", "QuarnEngine", "SkeletonBone") \
    X(humanBone, true, "QuarnEngine.dll", "QuarnEngine", "HumanBone") \
    X(sharedBetweenAnimatorsAttribute, true, "QuarnEngine.dll", "QuarnEngine", "SharedBetweenAnimatorsAttribute") \
    X(stateMachineBehaviour, true, "QuarnEngine.dll", "QuarnEngine", "StateMachineBehaviour") \
    X(uiVertex, true, "QuarnEngine.dll", "QuarnEngine", "UIVertex") \
    X(uiCharInfo, true, "QuarnEngine.dll", "QuarnEngine", "UICharInfo") \
    X(uiLineInfo, true, "QuarnEngine.dll", "QuarnEngine", "UILineInfo") \
    X(display, true, "QuarnEngine.dll", "QuarnEngine", "Display") \
    X(sphericalHarmonicsL2, true, "QuarnEngine.dll", "QuarnEngine.Rendering", "SphericalHarmonicsL2") \
    X(reflectionProbeBlendInfo, true, "QuarnEngine.dll", "QuarnEngine.Rendering", "ReflectionProbeBlendInfo") \
    X(gameCenterPlatform, true, "QuarnEngine.dll", "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform") \
    X(gcAchievementData, true, "QuarnEngine.dll", "QuarnEngine.SocialPlatforms.GameCenter", "GcAchievementData") \
    X(gcAchievementDescriptionData, true, "QuarnEngine.dll", "QuarnEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData") \
    X(gcScoreData, true, "QuarnEngine.dll", "QuarnEngine.SocialPlatforms.GameCenter", "GcScoreData") \
    X(gcUserProfileData, true, "QuarnEngine.dll", "QuarnEngine.SocialPlatforms.GameCenter", "GcUserProfileData") \
    X(systemObject, true, "mscorlib.dll", "System", "Object") \
    X(systemString, true, "mscorlib.dll", "System", "String") \
    X(int32, true, "mscorlib.dll", "System", "Int32") \
    X(single, true, "mscorlib.dll", "System", "Single") \
    X(systemDouble, true, "mscorlib.dll", "System", "Double") \
    X(systemByte, true, "mscorlib.dll", "System", "Byte") \
    X(intPtr, true, "mscorlib.dll", "System", "IntPtr") \
    X(uInt16, true, "mscorlib.dll", "System", "UInt16") \
    X(uInt32, true, "mscorlib.dll", "System", "UInt32") \
    X(int16, true, "mscorlib.dll", "System", "Int16") \
    X(int64, true, "mscorlib.dll", "System", "Int64") \
    X(systemBoolean, true, "mscorlib.dll", "System", "Boolean") \
    X(multicastDelegate, true, "mscorlib.dll", "System", "MulticastDelegate") \
    X(dateTime, true, "mscorlib.dll", "System", "DateTime") \
    X(systemEnum, true, "mscorlib.dll", "System", "Enum") \
    X(iEnumerator, true, "mscorlib.dll", "System.Collections", "IEnumerator") \
    X(hashtable, true, "mscorlib.dll", "System.Collections", "Hashtable") \
    X(arrayList, true, "mscorlib.dll", "System.Collections", "ArrayList") \
    X(iList, true, "mscorlib.dll", "System.Collections", "IList") \
    X(iDictionary, true, "mscorlib.dll", "System.Collections", "IDictionary") \
    X(raycastHit, false, "QuarnEngine.dll", "QuarnEngine", "RaycastHit") \
    X(raycastHit2D, false, "QuarnEngine.dll", "QuarnEngine", "RaycastHit2D") \
    X(animationState, false, "QuarnEngine.dll", "QuarnEngine", "AnimationState") \
    X(collider, false, "QuarnEngine.dll", "QuarnEngine", "Collider") \
    X(www, false, "QuarnEngine.dll", "QuarnEngine", "WWW") \
    X(mesh, false, "QuarnEngine.dll", "QuarnEngine", "Mesh") \
    X(lod, false, "QuarnEngine.dll", "QuarnEngine", "LOD") \
    X(collision, false, "QuarnEngine.dll", "QuarnEngine", "Collision") \
    X(contactPoint, false, "QuarnEngine.dll", "QuarnEngine", "ContactPoint") \
    X(controllerColliderHit, false, "QuarnEngine.dll", "QuarnEngine", "ControllerColliderHit") \
    X(collision2D, false, "QuarnEngine.dll", "QuarnEngine", "Collision2D") \
    X(contactPoint2D, false, "QuarnEngine.dll", "QuarnEngine", "ContactPoint2D") \
    X(clothSphereColliderPair, false, "QuarnEngine.dll", "QuarnEngine", "ClothSphereColliderPair") \
    X(rpc, false, "QuarnEngine.dll", "QuarnEngine", "RPC") \
    X(hostData, false, "QuarnEngine.dll", "QuarnEngine", "HostData") \
    X(bitStream, false, "QuarnEngine.dll", "QuarnEngine", "BitStream") \
    X(networkPlayer, false, "QuarnEngine.dll", "QuarnEngine", "NetworkPlayer") \
    X(networkViewID, false, "QuarnEngine.dll", "QuarnEngine", "NetworkViewID") \
    X(networkMessageInfo, false, "QuarnEngine.dll", "QuarnEngine", "NetworkMessageInfo") \
    X(terrain, false, "QuarnEngine.dll", "QuarnEngine", "Terrain") \
    X(detailPrototype, false, "QuarnEngine.dll", "QuarnEngine", "DetailPrototype") \
    X(treePrototype, false, "QuarnEngine.dll", "QuarnEngine", "TreePrototype") \
    X(treeInstance, false, "QuarnEngine.dll", "QuarnEngine", "TreeInstance") \
    X(splatPrototype, false, "QuarnEngine.dll", "QuarnEngine", "SplatPrototype") \
    X(cachedFile, false, "QuarnEngine.dll", "QuarnEngine", "CachedFile") \
    X(imageEffectOpaque, false, "QuarnEngine.dll", "QuarnEngine", "ImageEffectOpaque") \
    X(imageEffectTransformsToLDR, false, "QuarnEngine.dll", "QuarnEngine", "ImageEffectTransformsToLDR") \
    X(proceduralPropertyDescription, false, "QuarnEngine.dll", "QuarnEngine", "ProceduralPropertyDescription") \
    X(webCamDevice, false, "QuarnEngine.dll", "QuarnEngine", "WebCamDevice") \
    X(commandBuffer, false, "QuarnEngine.dll", "QuarnEngine.Rendering", "CommandBuffer") \
    X(graphicsDeviceType, false, "QuarnEngine.dll", "QuarnEngine.Rendering", "GraphicsDeviceType") \
    X(adBannerView, false, "QuarnEngine.dll", "QuarnEngine.iOS", "ADBannerView") \
    X(adInterstitialAd, false, "QuarnEngine.dll", "QuarnEngine.iOS", "ADInterstitialAd") \
    X(localNotification, false, "QuarnEngine.dll", "QuarnEngine.iOS", "LocalNotification") \
    X(remoteNotification, false, "QuarnEngine.dll", "QuarnEngine.iOS", "RemoteNotification")

// M(field, required, assembly, namespace, class, method): a method entry,
// found with any argument count and no search flags.
#define QUARN_COMMON_SCRIPTING_METHODS(M) \
    M(invokeTextureRebuilt, true, "QuarnEngine.dll", "QuarnEngine", "Font", "InvokeTextureRebuilt_Internal") \
    M(onBeforeSerialize, true, "QuarnEngine.dll", "QuarnEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize") \
    M(onAfterDeserialize, true, "QuarnEngine.dll", "QuarnEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize") \
    M(getRequiredComponents, true, "QuarnEngine.dll", "QuarnEngine", "AttributeHelperEngine", "GetRequiredComponents") \
    M(getParentTypeDisallowingMultipleInclusion, true, "QuarnEngine.dll", "QuarnEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion") \
    M(checkIsEditorScript, true, "QuarnEngine.dll", "QuarnEngine", "AttributeHelperEngine", "CheckIsEditorScript") \
    M(invokeMember, true, "QuarnEngine.dll", "QuarnEngine", "SetupCoroutine", "InvokeMember") \
    M(invokeStatic, true, "QuarnEngine.dll", "QuarnEngine", "SetupCoroutine", "InvokeStatic") \
    M(extractStackTrace, true, "QuarnEngine.dll", "QuarnEngine", "StackTraceUtility", "ExtractStackTrace") \
    M(extractStringFromExceptionInternal, true, "QuarnEngine.dll", "QuarnEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal") \
    M(postprocessStacktrace, true, "QuarnEngine.dll", "QuarnEngine", "StackTraceUtility", "PostprocessStacktrace") \
    M(setProjectFolder, true, "QuarnEngine.dll", "QuarnEngine", "StackTraceUtility", "SetProjectFolder") \
    M(callLogCallback, true, "QuarnEngine.dll", "QuarnEngine", "Application", "CallLogCallback") \
    M(beginGUI, true, "QuarnEngine.dll", "QuarnEngine", "GUIUtility", "BeginGUI") \
    M(endGUI, true, "QuarnEngine.dll", "QuarnEngine", "GUIUtility", "EndGUI") \
    M(endGUIFromException, true, "QuarnEngine.dll", "QuarnEngine", "GUIUtility", "EndGUIFromException") \
    M(callGUIWindowDelegate, true, "QuarnEngine.dll", "QuarnEngine", "GUI", "CallWindowDelegate") \
    M(makeMasterEventCurrent, true, "QuarnEngine.dll", "QuarnEngine", "Event", "Internal_MakeMasterEventCurrent") \
    M(doSendMouseEvents, true, "QuarnEngine.dll", "QuarnEngine", "SendMouseEvents", "DoSendMouseEvents") \
    M(recreateDisplayList, true, "QuarnEngine.dll", "QuarnEngine", "Display", "RecreateDisplayList") \
    M(fireDisplaysUpdated, true, "QuarnEngine.dll", "QuarnEngine", "Display", "FireDisplaysUpdated") \
    M(fireOnPreCull, true, "QuarnEngine.dll", "QuarnEngine", "Camera", "FireOnPreCull") \
    M(fireOnPreRender, true, "QuarnEngine.dll", "QuarnEngine", "Camera", "FireOnPreRender") \
    M(fireOnPostRender, true, "QuarnEngine.dll", "QuarnEngine", "Camera", "FireOnPostRender") \
    M(iEnumeratorMoveNext, true, "mscorlib.dll", "System.Collections", "IEnumerator", "MoveNext") \
    M(iEnumeratorGetCurrent, true, "mscorlib.dll", "System.Collections", "IEnumerator", "get_Current") \
    M(iDisposableDispose, true, "mscorlib.dll", "System", "IDisposable", "Dispose") \
    M(fireBannerWasClicked, false, "QuarnEngine.dll", "QuarnEngine.iOS", "ADBannerView", "FireBannerWasClicked") \
    M(fireBannerWasLoaded, false, "QuarnEngine.dll", "QuarnEngine.iOS", "ADBannerView", "FireBannerWasLoaded") \
    M(fireInterstitialWasLoaded, false, "QuarnEngine.dll", "QuarnEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded") \
    M(networkIdentityStaticUpdate, false, "QuarnEngine.Networking.dll", "QuarnEngine.Networking", "NetworkIdentity", "QuarnNetStaticUpdate")

struct CommonScriptingClasses
{
#define QUARN_COMMON_CLASS_FIELD(field, required, assembly, namespaze, name) ScriptingClassPtr field = nullptr;
    QUARN_COMMON_SCRIPTING_CLASSES(QUARN_COMMON_CLASS_FIELD)
#undef QUARN_COMMON_CLASS_FIELD
#define QUARN_COMMON_METHOD_FIELD(field, required, assembly, namespaze, klass, method) ScriptingMethodPtr field;
    QUARN_COMMON_SCRIPTING_METHODS(QUARN_COMMON_METHOD_FIELD)
#undef QUARN_COMMON_METHOD_FIELD

    // Attribute classes looked up in the engine assembly by name.
    ScriptingClassPtr serializePrivateVariables = nullptr;
    ScriptingClassPtr formerlySerializedAsAttribute = nullptr;
    // The image of the engine's managed Object class.
    ScriptingImagePtr engineImage = nullptr;
    // The array class of System.Single, rank 1.
    ScriptingClassPtr floatSingleArray = nullptr;
};
