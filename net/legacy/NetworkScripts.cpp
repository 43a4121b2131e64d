// Scripts on the network: a script view's OnSerializeNetworkView packing its
// state through a managed bit stream, remote procedure calls invoking a
// script method with arguments read from a stream, and the
// OnNetworkInstantiate calls of a network-instantiated object.
#include "net/legacy/NetworkManager.h"
#include "net/legacy/RPCArguments.h"
#include "net/legacy/StatePacker.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "scriptapi/net/NetworkClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptMethodCalls.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>

using RakNet::BitStream;
using RakNet::SystemAddress;
namespace QE = QuarnEngine;

namespace
{
// Converts the engine's unsigned record to the script struct by position: level prefix, ID, kind.
// A scene ID 5 under level prefix 2 becomes {2, 5, 1}. The initializer relies on the order of the
// script struct's fields, so reordering them would mix up the values without an error where the
// types still fit.
QE::NetworkViewID NetworkScriptViewID(const NetworkViewID& id)
{
    return QE::NetworkViewID{static_cast<int32_t>(id.levelPrefix), static_cast<int32_t>(id.id),
                             static_cast<int32_t>(id.kind)};
}

// The element size of an array parameter the stream form carries, or 0.
int ArrayElementSize(const CommonScriptingClasses& classes, ScriptingClassPtr element)
{
    // A null class counts as unsupported, so GetRPCParameters can pass the array's klass without a
    // test of its own.
    if (element == nullptr)
        return 0;
    if (element == classes.systemBoolean || element == classes.systemByte)
        return 1;
    if (element == classes.int32 || element == classes.single)
        return 4;
    // The sizes here must equal those of the managed elements, because InvokeRPCMethod copies the
    // received bytes straight into the managed array. A Vector3 element takes 3 * 4 = 12 bytes and
    // a Quaternion 4 * 4 = 16.
    if (element == classes.networkPlayer)
        return static_cast<int>(sizeof(QE::NetworkPlayer));
    if (element == classes.networkViewID)
        return static_cast<int>(sizeof(QE::NetworkViewID));
    if (element == classes.vector3)
        return 3 * static_cast<int>(sizeof(float));
    if (element == classes.quaternion)
        return 4 * static_cast<int>(sizeof(float));
    return 0;
}

// By instance ID: a script's call may destroy the others.
void ScriptsOf(Transform& transform, std::vector<int>& scripts)
{
    Quarn::GameObject* object = transform.GetGameObjectPtr();
    if (object != nullptr)
        for (int i = 0; i < object->GetComponentCount(); ++i)
        {
            Object& component = object->GetComponentAtIndex(i);
            if (component.IsDerivedFromClassID(MonoBehaviour::kClassID))
                scripts.push_back(component.GetInstanceID());
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        ScriptsOf(transform.GetChild(i), scripts);
}
} // namespace

// Translates a script method's signature into the kinds that ReadRPCArguments and InvokeRPCMethod
// work with. It stops at the first unsupported parameter and answers false, with that parameter as
// the last entry of the list. A method without parameters gives true and an empty list; a null
// method gives false and an empty list.
bool NetworkManager::GetRPCParameters(ScriptingMethodPtr method, std::vector<RPCParameter>& parameters)
{
    parameters.clear();
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr || !method)
        return false;
    const CommonScriptingClasses& classes = manager->GetCommonClasses();
    const int count = ScriptingMethodGetParamCount(method);
    for (int i = 0; i < count; ++i)
    {
        ScriptingTypePtr type = ScriptingMethodGetParam(method, i);
        RPCParameter parameter;
        // A by-reference parameter skips the whole switch and keeps the kind it was constructed
        // with, as does a type that matches no case.
        if (type != nullptr && !type->byref)
        {
            ScriptingClassPtr klass = type->klass;
            switch (type->kind)
            {
            case mrt::kTypeBoolean: parameter.kind = RPCParameterKind::kBool; break;
            case mrt::kTypeI4: parameter.kind = RPCParameterKind::kInt; break;
            case mrt::kTypeR4: parameter.kind = RPCParameterKind::kFloat; break;
            case mrt::kTypeString: parameter.kind = RPCParameterKind::kString; break;
            case mrt::kTypeValueType:
                if (klass == nullptr)
                    break;
                // Value types are told apart by class identity against the manager's common
                // classes. Any other struct keeps its initial kind.
                if (klass == classes.networkPlayer)
                    parameter.kind = RPCParameterKind::kNetworkPlayer;
                else if (klass == classes.networkViewID)
                    parameter.kind = RPCParameterKind::kViewID;
                else if (klass == classes.vector3)
                    parameter.kind = RPCParameterKind::kVector3;
                else if (klass == classes.quaternion)
                    parameter.kind = RPCParameterKind::kQuaternion;
                else if (klass == classes.networkMessageInfo)
                    parameter.kind = RPCParameterKind::kMessageInfo;
                break;
            case mrt::kTypeSzArray:
                // For an array, klass is the element class. An element size of 0 leaves the kind
                // unchanged, so an array of strings, for example, is not accepted.
                parameter.elementSize = ArrayElementSize(classes, klass);
                if (parameter.elementSize > 0)
                    parameter.kind = RPCParameterKind::kArray;
                break;
            default: break;
            }
        }
        parameters.push_back(parameter);
        if (parameter.kind == RPCParameterKind::kUnsupported)
            return false;
    }
    return true;
}

// Calls one script method with arguments read from the stream in the order of its parameters. The
// result is false when the arguments don't fit the declaration and also when the script throws;
// true means that the call completed. CallNetworkInstantiate uses it as well, with a stream that
// holds nothing.
bool NetworkManager::InvokeRPCMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method, BitStream& stream,
                                     RakNet::Time timestamp, const SystemAddress& sender, const NetworkViewID& viewID)
{
    ScriptingObjectPtr instance = behaviour.GetInstance();
    std::vector<RPCParameter> parameters;
    std::vector<RPCArgument> values;
    // The order of these tests matters: the signature is needed before the stream can be read, and
    // the count is checked before the fixed arrays below are indexed by argument. A method without
    // parameters doesn't touch the stream at all.
    const bool matched = instance != nullptr && GetRPCParameters(method, parameters) &&
                         parameters.size() <= ScriptingArguments::kMaxArguments &&
                         (parameters.empty() || ReadRPCArguments(stream, parameters, values));
    if (!matched)
    {
        // The method itself may be null here, since GetRPCParameters answers false for that too,
        // hence the test before its name is taken.
        ReportForObject(LogModeError, __LINE__, behaviour.GetInstanceID(),
                        "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                        method ? ScriptingMethodGetName(method) : "", behaviour.GetScriptClassName().c_str());
        return false;
    }
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logsException = true;
    // Value-type arguments point into these records until the call returns.
    QE::NetworkMessageInfo infos[ScriptingArguments::kMaxArguments];
    // One slot per possible argument, so that a method with several view ID parameters gets a
    // separate address for each of them.
    QE::NetworkViewID ids[ScriptingArguments::kMaxArguments];
    for (size_t i = 0; i < values.size(); ++i)
    {
        RPCArgument& value = values[i];
        switch (value.kind)
        {
        case RPCParameterKind::kBool: invocation.arguments.AddBoolean(value.boolValue); break;
        case RPCParameterKind::kInt:
        // A network player travels as its integer index and is added like an int, unlike the other
        // structs, which are passed by address.
        case RPCParameterKind::kNetworkPlayer: invocation.arguments.AddInt(value.intValue); break;
        case RPCParameterKind::kFloat: invocation.arguments.AddFloat(value.floatValue); break;
        case RPCParameterKind::kString: invocation.arguments.AddEngineString(value.text); break;
        case RPCParameterKind::kViewID:
            ids[i] = NetworkScriptViewID(value.viewID);
            invocation.arguments.AddStruct(&ids[i]);
            break;
        case RPCParameterKind::kVector3: invocation.arguments.AddStruct(&value.vector); break;
        case RPCParameterKind::kQuaternion: invocation.arguments.AddStruct(&value.rotation); break;
        case RPCParameterKind::kMessageInfo:
            // The time arrives in milliseconds and scripts see seconds: 12500 becomes 12.5.
            infos[i].m_TimeStamp = static_cast<double>(timestamp) / 1000.0;
            // The message info is built from this call's own arguments and not from the
            // RPCArgument, so a script sees the sender that the caller named.
            infos[i].m_Sender.index = GetPlayerIDOf(sender);
            infos[i].m_ViewID = NetworkScriptViewID(viewID);
            invocation.arguments.AddStruct(&infos[i]);
            break;
        case RPCParameterKind::kArray:
        {
            // The values stand in parameter order, so the index of the value also finds the
            // declared array type, whose element class is needed to create the managed array.
            ScriptingTypePtr type = ScriptingMethodGetParam(method, static_cast<int>(i));
            // A bool element holds 0 or 1 whatever byte arrived.
            if (type->klass == GetMonoManager()->GetCommonClasses().systemBoolean)
                for (char& byte : value.bytes)
                    byte = byte != 0 ? 1 : 0;
            mrt::Array* array = mrt::ArrayNew(type->klass, value.count);
            // An empty array is still created and passed, with a length of 0; only the copy is
            // left out.
            if (!value.bytes.empty())
                std::memcpy(array->Data(), value.bytes.data(), value.bytes.size());
            invocation.arguments.AddArray(array);
            break;
        }
        default: break;
        }
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception != nullptr)
        return false;
    // A method that returns an object may be a coroutine, so the result is handed on to be started
    // on the same behaviour.
    if (result != nullptr)
        TryCreateAndRunCoroutine(behaviour, method, result);
    return true;
}

// Lets a script pack or read its own state. The same script method serves both directions; the
// packer behind the managed stream decides which one applies. When one of the early tests fails,
// nothing passes through the packer.
void NetworkManager::SerializeScript(NetworkView& view, MonoBehaviour& behaviour, StatePacker& packer, double timestamp,
                                     int sender)
{
    Quarn::GameObject* object = behaviour.GetGameObjectPtr();
    if (object == nullptr || !object->IsActiveInHierarchy() || !behaviour.HasInstance())
        return;
    ScriptingMethodPtr method = behaviour.GetMethod(kSerializeNetView);
    if (!method)
        return;
    QE::BitStream* stream = NewManagedBitStream(packer);
    if (stream == nullptr)
        return;
    QE::NetworkMessageInfo info{};
    // SendState passes -1.0 and -1 here because a state being written has no arrival time or
    // sender. ReceiveState passes the message's time in seconds and the sender's player ID.
    info.m_TimeStamp = timestamp;
    info.m_Sender.index = sender;
    info.m_ViewID = NetworkScriptViewID(view.viewID);
    ScriptingInvocation invocation(method);
    invocation.object = behaviour.GetInstance();
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.logsException = true;
    invocation.arguments.AddObject(stream);
    // The message info is optional in the script's declaration: a method with one parameter gets
    // the stream alone.
    if (ScriptingMethodGetParamCount(method) >= 2)
        invocation.arguments.AddStruct(&info);
    ScriptingExceptionPtr exception = nullptr;
    // With a place given for the exception, control returns here even if the script throws, so the
    // stream is detached in that case as well.
    invocation.Invoke(&exception);
    // A script that keeps the stream cannot reach the packer once it is gone.
    DetachManagedBitStream(stream);
}

// Tells every script below the root that it was instantiated over the network. The IDs are
// collected before the first call, so scripts on objects that a callback adds to the hierarchy are
// not visited.
void NetworkManager::CallNetworkInstantiate(Transform& root, RakNet::Time timestamp, const SystemAddress& sender)
{
    std::vector<int> scripts;
    ScriptsOf(root, scripts);
    for (int instanceID : scripts)
    {
        Object* found = PPtr<Object>(instanceID).Dereference();
        // An earlier callback may have destroyed this script, in which case its ID no longer leads
        // to an object.
        if (found == nullptr || !found->IsDerivedFromClassID(MonoBehaviour::kClassID))
            continue;
        MonoBehaviour* script = static_cast<MonoBehaviour*>(found);
        if (!script->HasInstance())
        {
            Quarn::GameObject* object = script->GetGameObjectPtr();
            NetworkError(object, "Network instantiated object, %s, has a missing script component attached",
                         object != nullptr ? object->GetName() : "");
            continue;
        }
        ScriptingMethodPtr method = script->GetMethod(kNetworkInstantiate);
        if (!method)
            continue;
        // No argument data exists for this callback. A NetworkMessageInfo parameter is filled from
        // the timestamp and sender, with an unassigned view ID. The result is ignored, so a script
        // that fails doesn't keep the remaining ones from being called.
        BitStream empty;
        InvokeRPCMethod(*script, method, empty, timestamp, sender, NetworkViewID());
    }
}
