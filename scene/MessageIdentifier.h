#pragma once
#include <cstdint>

// Named messages delivered to the components of a game object. Every message
// is a static MessageIdentifier; at start-up each dispatchable message gets a
// dense index (the messages sorted by name), and from then on delivery works on
// indices only.

class Object;

// Type codes of a message's argument (also MessageData::type). Class IDs stand
// for a pointer to an engine object of that class.
enum
{
    kMessageDataNone = 0,
    kMessageDataInt = 100000,
    kMessageDataBool = 100001,
    kMessageDataFloat = 100002,
    kMessageDataManagedObject = 100003,
    kMessageDataCollision = 100004,
    kMessageDataVelocityChange = 100005,
    kMessageDataAnimatorMove = 100006,
    kMessageDataCollision2D = 100007,
    kMessageDataMixerFloat = 100008,
    kMessageDataMixerBool = 100009,
};

// The argument of every delivery. Senders fill the unused fields with 0.
struct MessageData
{
    int32_t type = 0;
    union
    {
        int64_t intValue;
        float floatValue;
        void* pointerValue;
    };
    void* managedObject = nullptr;

    MessageData() : intValue(0) {}

    static MessageData Int(int value)
    {
        MessageData data;
        data.type = kMessageDataInt;
        data.intValue = value;
        return data;
    }
    static MessageData Bool(bool value)
    {
        MessageData data;
        data.type = kMessageDataBool;
        data.intValue = value ? 1 : 0;
        return data;
    }
    static MessageData Float(float value)
    {
        MessageData data;
        data.type = kMessageDataFloat;
        data.floatValue = value;
        return data;
    }
    // A pointer to an engine object; the type code is the given class ID.
    static MessageData ObjectPointer(int classID, Object* object)
    {
        MessageData data;
        data.type = classID;
        data.pointerValue = object;
        return data;
    }

    int GetInt() const { return int(intValue); }
    bool GetBool() const { return intValue != 0; }
    float GetFloat() const { return floatValue; }
    template<class T>
    T* GetPointer() const { return static_cast<T*>(pointerValue); }
};
static_assert(sizeof(MessageData) == 24, "type code, 8-byte value, managed object");

// Options of a message.
enum
{
    // Scripts may receive the message through the class forwarder.
    kMessageSendToScripts = 1,
    // The message gets no index and cannot be dispatched.
    kMessageDontIndex = 2,
    // Not delivered to a disabled script behaviour.
    kMessageDontSendToDisabled = 4,
};

struct MessageIdentifier
{
    // Also the script method's name.
    const char* messageName;
    // For integer arguments that scripts see as an enumeration or structure:
    // the managed type's name; otherwise null.
    const char* parameterClassName;
    // -1 until assigned at start-up.
    int messageID;
    int parameterType;
    int options;

    MessageIdentifier* nextRegistered;

    // A static record; it joins the list of registered messages when the
    // start-up registry links the built-in messages, or through RegisterMessageIdentifier.
    constexpr MessageIdentifier(const char* name, int type, const char* typeName, int opts)
        : messageName(name), parameterClassName(typeName), messageID(-1), parameterType(type), options(opts),
          nextRegistered(nullptr)
    {
    }
};

// The built-in messages, in registration order.
#define QUARN_BUILTIN_MESSAGES(X)                                                        \
    X(kOnTriggerEnter, "OnTriggerEnter", 56, nullptr, 1)                                 \
    X(kOnTriggerExit, "OnTriggerExit", 56, nullptr, 1)                                   \
    X(kOnTriggerStay, "OnTriggerStay", 56, nullptr, 1)                                   \
    X(kOnCollisionEnter, "OnCollisionEnter", 100004, nullptr, 1)                         \
    X(kOnCollisionExit, "OnCollisionExit", 100004, nullptr, 1)                           \
    X(kOnCollisionStay, "OnCollisionStay", 100004, nullptr, 1)                           \
    X(kOnCollisionEnter2D, "OnCollisionEnter2D", 100007, nullptr, 1)                     \
    X(kOnCollisionExit2D, "OnCollisionExit2D", 100007, nullptr, 1)                       \
    X(kOnCollisionStay2D, "OnCollisionStay2D", 100007, nullptr, 1)                       \
    X(kOnTriggerEnter2D, "OnTriggerEnter2D", 53, nullptr, 1)                             \
    X(kOnTriggerExit2D, "OnTriggerExit2D", 53, nullptr, 1)                               \
    X(kOnTriggerStay2D, "OnTriggerStay2D", 53, nullptr, 1)                               \
    X(kOnJointBreak, "OnJointBreak", 100002, nullptr, 1)                                 \
    X(kTransformChanged, "OnTransformChanged", 100000, nullptr, 0)                       \
    X(kBeforeTransformParentChanged, "OnBeforeTransformParentChanged", 0, nullptr, 1)    \
    X(kTransformParentChanged, "OnTransformParentChanged", 0, nullptr, 1)                \
    X(kTransformChildrenChanged, "OnTransformChildrenChanged", 0, nullptr, 1)            \
    X(kOnParticleCollision, "OnParticleCollision", 1, nullptr, 1)                        \
    X(kDidModifyMeshValidity, "OnDidModifyMeshValidity", 0, nullptr, 0)                  \
    X(kDidDeleteMesh, "OnDidModifyMeshDelete", 43, nullptr, 0)                           \
    X(kDidModifyBounds, "OnDidModifyMeshBounds", 0, nullptr, 0)                          \
    X(kDidModifyMesh, "OnDidModifyMesh", 0, nullptr, 0)                                  \
    X(kLayersChanged, "OnLayersChanged", 0, nullptr, 0)                                  \
    X(kDestroyedComponent, "OnDestroyedComponent", 0, nullptr, 2)                        \
    X(kDidAddComponent, "OnDidAddComponent", 2, nullptr, 0)                              \
    X(kDidRemoveComponent, "OnDidRemoveComponent", 2, nullptr, 0)                        \
    X(kBecameVisible, "OnBecameVisible", 0, nullptr, 1)                                  \
    X(kBecameInvisible, "OnBecameInvisible", 0, nullptr, 1)                              \
    X(kOnWillRenderObject, "OnWillRenderObject", 0, nullptr, 5)                          \
    X(kPreCull, "OnPreCull", 0, nullptr, 5)                                              \
    X(kPostRender, "OnPostRender", 0, nullptr, 5)                                        \
    X(kPreRender, "OnPreRender", 0, nullptr, 5)                                          \
    X(kControllerColliderHit, "OnControllerColliderHit", 100003, nullptr, 1)             \
    X(kAnimatorMove, "OnAnimatorMove", 0, nullptr, 5)                                    \
    X(kAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 100006, nullptr, 0)                 \
    X(kAnimatorIK, "OnAnimatorIK", 100000, nullptr, 5)                                   \
    X(kForceRecreateCollider, "ForceRecreateCollider", 0, nullptr, 0)                    \
    X(kServerInitialized, "OnServerInitialized", 100000, "NetworkPlayer", 1)             \
    X(kPlayerConnected, "OnPlayerConnected", 100000, "NetworkPlayer", 1)                 \
    X(kConnectedToServer, "OnConnectedToServer", 0, nullptr, 1)                          \
    X(kPlayerDisconnected, "OnPlayerDisconnected", 100000, "NetworkPlayer", 1)           \
    X(kDisconnectedFromServer, "OnDisconnectedFromServer", 100000, "NetworkDisconnection", 1) \
    X(kFailedToConnect, "OnFailedToConnect", 100000, "NetworkConnectionError", 1)        \
    X(kFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", 100000, "NetworkConnectionError", 1) \
    X(kDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 100000, "NetworkDisconnection", 1) \
    X(kMasterServerEvent, "OnMasterServerEvent", 100000, "MasterServerEvent", 1)         \
    X(kLevelWasLoaded, "OnLevelWasLoaded", 100000, nullptr, 1)                           \
    X(kApplicationPause, "OnApplicationPause", 100001, nullptr, 1)                       \
    X(kApplicationFocus, "OnApplicationFocus", 100001, nullptr, 1)                       \
    X(kApplicationQuit, "OnApplicationQuit", 0, nullptr, 1)                              \
    X(kTerrainChanged, "OnTerrainChanged", 100000, "TerrainChangedFlags", 1)             \
    X(kDidModifyAnimatorController, "OnDidModifyAnimatorController", 0, nullptr, 0)      \
    X(kDidModifyMotion, "OnDidModifyMotion", 0, nullptr, 0)                              \
    X(kDidVelocityChange, "OnDidVelocityChange", 100005, nullptr, 4)                     \
    X(kDidModifyAvatar, "OnDidModifyAvatar", 0, nullptr, 0)                              \
    X(kOnRectTransformRemoved, "OnRectTransformRemoved", 0, nullptr, 1)                  \
    X(kDidModifyAudioMixer, "OnDidModifyAudioMixer", 0, nullptr, 0)                      \
    X(kChangeAudioMixerFloat, "OnChangeAudioMixerFloat", 100008, nullptr, 0)             \
    X(kChangeAudioMixerMute, "OnChangeAudioMixerMute", 100009, nullptr, 0)               \
    X(kChangeAudioMixerSolo, "OnChangeAudioMixerSolo", 100009, nullptr, 0)               \
    X(kChangeAudioMixerBypassGroupEffects, "OnChangeAudioMixerBypassGroupEffects", 100009, nullptr, 0) \
    X(kChangeAudioMixerBypassSingleEffect, "OnChangeAudioMixerBypassSingleEffect", 100009, nullptr, 0) \
    X(kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", 0, nullptr, 1) \
    X(kOnMovieEvent, "OnMovieEvent", 100000, nullptr, 1)                                 \
    X(kOnCanvasGroupChanged, "OnCanvasGroupChanged", 0, nullptr, 1)                      \
    X(kOnCanvasHierarchyChanged, "OnCanvasHierarchyChanged", 0, nullptr, 1)

#define QUARN_DECLARE_MESSAGE(var, name, type, typeName, options) extern MessageIdentifier var;
QUARN_BUILTIN_MESSAGES(QUARN_DECLARE_MESSAGE)
#undef QUARN_DECLARE_MESSAGE

enum { kBuiltinMessageCount = 66 };

// Links one more record into the list of registered messages (appended after
// the ones already there). The built-in records are linked by the start-up
// registry; other records must be linked before CreateMessageDispatchTable.
void RegisterMessageIdentifier(MessageIdentifier& message);
// The first registered record, in registration order (follow nextRegistered).
MessageIdentifier* GetRegisteredMessageList();
// Start-up registry hooks: link the built-in records in table order, and forget the list.
void RegisterBuiltinMessages(void* = nullptr);
void CleanupRegisteredMessages(void* = nullptr);
