// Natives of the managed operation handles and asset bundles, the managed
// members that call them, and their registration.
#include "scriptapi/app/AsyncOperation.h"
#include "files/AssetBundle.h"
#include "files/AssetBundleCreateRequest.h"
#include "files/AssetBundleLoading.h"
#include "files/AsyncOperation.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ClassIDs.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Resources.h"
#include "scripting/ScriptingRuntime.h"
#include <string>
#include <vector>

namespace
{
// The native operation of a handle. A null handle, or one whose operation is
// gone, raises NullReferenceException "GetRef".
::AsyncOperation* OperationOrRaise(QuarnEngine::AsyncOperation* self)
{
    // Testing self first means m_Ptr is read only from a real handle. The raise has to leave the
    // function, because the return below reads self again.
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    return static_cast<::AsyncOperation*>(self->m_Ptr);
}

::AssetBundleCreateRequest* CreateRequestOrNull(QuarnEngine::AssetBundleCreateRequest* self)
{
    // Leaves the null case to the caller: get_assetBundle turns it into a null result,
    // DisableCompatibilityChecks into an exception. Null stands both for a null handle and for one
    // whose m_Ptr was cleared. The cast makes no runtime check, so the handle must hold a create
    // request.
    return self != nullptr ? static_cast<::AssetBundleCreateRequest*>(self->m_Ptr) : nullptr;
}

// A null type gives a null class instead of an exception. LoadAsset refuses a null type
// beforehand, but LoadAssetWithSubAssets_Internal passes its type on unchecked, so null can arrive
// here.
ScriptingClassPtr ClassOfType(mrt::SystemType* type)
{
    return type != nullptr ? ScriptingClassFromSystemType(reinterpret_cast<ScriptingObjectPtr>(type)) : nullptr;
}

// Being noreturn, it lets LoadAsset go on to use the argument after the test without an else
// branch. For "name" the message ends in "Parameter name: name".
[[noreturn]] void RaiseArgumentNull(const char* parameter)
{
    const std::string message = std::string("Argument cannot be null.\nParameter name: ") + parameter;
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentNullException", message.c_str());
}
} // namespace

namespace icall
{
// Gives up the reference that NewAsyncOperationWrapper stored in the handle. From then on the
// natives that go through OperationOrRaise raise for this handle, including a second call of this
// one.
void AsyncOperation_InternalDestroy(QuarnEngine::AsyncOperation* self)
{
    ::AsyncOperation* operation = OperationOrRaise(self);
    // Cleared before the release: the handle never refers to a freed
    // operation, and a second release finds nothing to drop.
    self->m_Ptr = nullptr;
    operation->Release();
}

float AsyncOperation_get_progress(QuarnEngine::AsyncOperation* self) { return OperationOrRaise(self)->GetProgress(); }

void AsyncOperation_set_allowSceneActivation(QuarnEngine::AsyncOperation* self, int32_t value)
{
    // Booleans reach the natives as 32-bit integers; anything other than zero counts as true.
    OperationOrRaise(self)->SetAllowSceneActivation(value != 0);
}

QuarnEngine::AssetBundle* AssetBundleCreateRequest_get_assetBundle(QuarnEngine::AssetBundleCreateRequest* self)
{
    ::AssetBundleCreateRequest* request = CreateRequestOrNull(self);
    // A missing request reads as "no bundle" here, whereas DisableCompatibilityChecks raises for
    // it.
    if (request == nullptr)
        return nullptr;
    // The request hands out an instance ID, not a pointer, so the bundle is looked up again on
    // each call and the ID may resolve to nothing.
    Object* bundle = BindingsInstanceIDToObject(request->GetAssetBundleInstanceID());
    // The class is checked before wrapping, so an ID that resolves to some other kind of object
    // yields null and not a mistyped AssetBundle wrapper.
    if (bundle == nullptr || !bundle->IsDerivedFromClassID(ClassID::AssetBundle))
        return nullptr;
    return WrapperOf<QuarnEngine::AssetBundle>(bundle);
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(QuarnEngine::AssetBundleCreateRequest* self)
{
    ::AssetBundleCreateRequest* request = CreateRequestOrNull(self);
    if (request == nullptr)
        RaiseNullReferenceException("GetRef");
    request->SetEnableCompatibilityChecks(false);
}

QuarnEngine::Object* AssetBundle_LoadAsset_Internal(QuarnEngine::AssetBundle* self, mrt::String* name,
                                                    mrt::SystemType* type)
{
    ::AssetBundle* bundle = UnwrapSelfOrRaise<::AssetBundle>(self);
    return WrapperOf<QuarnEngine::Object>(bundle->LoadAsset(ScriptingStringToCpp(name), ClassOfType(type)));
}

mrt::ArrayOf<QuarnEngine::Object*>* AssetBundle_LoadAssetWithSubAssets_Internal(QuarnEngine::AssetBundle* self,
                                                                                mrt::String* name,
                                                                                mrt::SystemType* type)
{
    ::AssetBundle* bundle = UnwrapSelfOrRaise<::AssetBundle>(self);
    // The native objects are collected first because the managed array needs its final length when
    // it is allocated.
    std::vector<Object*> found;
    bundle->LoadAssetWithSubAssets(ScriptingStringToCpp(name), ClassOfType(type), found);
    // The element class is the base Object whatever type was asked for. Finding nothing gives an
    // array of length zero, not null.
    mrt::ArrayOf<QuarnEngine::Object*>* result = mrt::ArrayNewOf<QuarnEngine::Object*>(
        mrt::GetClass<QuarnEngine::Object>(), static_cast<int64_t>(found.size()));
    // Wrappers keep the order of the native result: with three objects found, found[0] to found[2]
    // fill items 0 to 2.
    for (size_t i = 0; i < found.size(); ++i)
        result->Items()[i] = WrapperOf<QuarnEngine::Object>(found[i]);
    return result;
}

void AssetBundle_Unload(QuarnEngine::AssetBundle* self, int32_t unloadAllLoadedObjects)
{
    UnloadAssetBundle(UnwrapSelfOrRaise<::AssetBundle>(self), unloadAllLoadedObjects != 0);
}
} // namespace icall

namespace QuarnEngine
{
void AsyncOperation::InternalDestroy() { QUARN_ICALL(AsyncOperation_InternalDestroy)(this); }

// InternalDestroy raises when m_Ptr is already null, for instance after an earlier
// InternalDestroy, so this path must cope with an exception. The last base call stands outside the
// try: inside it, an exception from the base finalizer would land in the handler and run that
// finalizer twice.
void AsyncOperation::Finalize()
{
    // The base finalizer runs even when the release raises.
    try
    {
        InternalDestroy();
    }
    catch (...)
    {
        mrt::Object::Finalize();
        throw;
    }
    mrt::Object::Finalize();
}

float AsyncOperation::get_progress() { return QUARN_ICALL(AsyncOperation_get_progress)(this); }
void AsyncOperation::set_allowSceneActivation(bool value)
{
    QUARN_ICALL(AsyncOperation_set_allowSceneActivation)(this, ScriptingBool(value));
}

// The tests run in a fixed order, so a call with both arguments null reports "name". The null test
// must also precede the read of name->length.
Object* AssetBundle::LoadAsset(mrt::String* name, mrt::SystemType* type)
{
    if (name == nullptr)
        RaiseArgumentNull("name");
    if (name->length == 0)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException",
                           "The asset name cannot be empty.\nParameter name: name");
    if (type == nullptr)
        RaiseArgumentNull("type");
    return LoadAsset_Internal(name, type);
}
Object* AssetBundle::LoadAsset_Internal(mrt::String* name, mrt::SystemType* type)
{
    return QUARN_ICALL(AssetBundle_LoadAsset_Internal)(this, name, type);
}
// Unlike LoadAsset, makes no argument checks: a null or empty name and a null type go straight to
// the native.
mrt::ArrayOf<Object*>* AssetBundle::LoadAssetWithSubAssets_Internal(mrt::String* name, mrt::SystemType* type)
{
    return QUARN_ICALL(AssetBundle_LoadAssetWithSubAssets_Internal)(this, name, type);
}
void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    QUARN_ICALL(AssetBundle_Unload)(this, ScriptingBool(unloadAllLoadedObjects));
}

// The request keeps only the bundle, path and type; each read runs the load again through the
// checked LoadAsset, so a null or empty m_Path surfaces here as an argument exception. Neither
// progress nor m_Ptr is consulted.
QuarnEngine::Object* AssetBundleRequest::get_asset()
{
    if (m_AssetBundle == nullptr)
        mrt::RaiseNullReference();
    return m_AssetBundle->LoadAsset(m_Path, m_Type);
}
mrt::ArrayOf<QuarnEngine::Object*>* AssetBundleRequest::get_allAssets()
{
    if (m_AssetBundle == nullptr)
        mrt::RaiseNullReference();
    // Takes the unchecked route, so m_Path and m_Type are not validated on the managed side as
    // they are in get_asset.
    return m_AssetBundle->LoadAssetWithSubAssets_Internal(m_Path, m_Type);
}

// Loads by path and type on each read, without touching the native operation behind the handle.
QuarnEngine::Object* ResourceRequest::get_asset() { return Resources::Load(m_Path, m_Type); }

AssetBundle* AssetBundleCreateRequest::get_assetBundle() { return QUARN_ICALL(AssetBundleCreateRequest_get_assetBundle)(this); }
void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    QUARN_ICALL(AssetBundleCreateRequest_DisableCompatibilityChecks)(this);
}

using mrt::kFieldPrivate;

MRT_CLASS(AsyncOperation, YieldInstruction, kQuarnEngineImage, "QuarnEngine", "AsyncOperation")
{
    c.Field("m_Ptr", &AsyncOperation::m_Ptr, kFieldPrivate);
    c.Method<&AsyncOperation::Constructor>(".ctor", kManagedSpecial);
    c.Method<&AsyncOperation::InternalDestroy>("InternalDestroy", kManagedPrivate);
    // Registered as a family virtual so that it can override the base finalizer; without the
    // virtual flag it would be an ordinary method.
    c.Method<&AsyncOperation::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&AsyncOperation::get_progress>("get_progress", kManagedSpecial);
    c.Method<&AsyncOperation::set_allowSceneActivation>("set_allowSceneActivation", kManagedSpecial);
}
MRT_CLASS(AssetBundle, Object, kQuarnEngineImage, "QuarnEngine", "AssetBundle")
{
    c.Method<&AssetBundle::LoadAsset>("LoadAsset");
    c.Method<&AssetBundle::LoadAsset_Internal>("LoadAsset_Internal", kManagedPrivate);
    // Not marked private, unlike LoadAsset_Internal, since AssetBundleRequest calls it from
    // another class.
    c.Method<&AssetBundle::LoadAssetWithSubAssets_Internal>("LoadAssetWithSubAssets_Internal");
    c.Method<&AssetBundle::Unload>("Unload");
}
MRT_CLASS(AssetBundleRequest, AsyncOperation, kQuarnEngineImage, "QuarnEngine", "AssetBundleRequest")
{
    c.Field("m_AssetBundle", &AssetBundleRequest::m_AssetBundle, kFieldPrivate);
    c.Field("m_Path", &AssetBundleRequest::m_Path, kFieldPrivate);
    c.Field("m_Type", &AssetBundleRequest::m_Type, kFieldPrivate);
    c.Method<&AssetBundleRequest::Constructor>(".ctor", kManagedSpecial);
    c.Method<&AssetBundleRequest::get_asset>("get_asset", kManagedSpecial);
    c.Method<&AssetBundleRequest::get_allAssets>("get_allAssets", kManagedSpecial);
}
MRT_CLASS(ResourceRequest, AsyncOperation, kQuarnEngineImage, "QuarnEngine", "ResourceRequest")
{
    c.Field("m_Path", &ResourceRequest::m_Path, kFieldPrivate);
    c.Field("m_Type", &ResourceRequest::m_Type, kFieldPrivate);
    c.Method<&ResourceRequest::Constructor>(".ctor", kManagedSpecial);
    c.Method<&ResourceRequest::get_asset>("get_asset", kManagedSpecial);
}
MRT_CLASS(AssetBundleCreateRequest, AsyncOperation, kQuarnEngineImage, "QuarnEngine", "AssetBundleCreateRequest")
{
    // No fields are registered: the bundle is obtained through the inherited m_Ptr.
    c.Method<&AssetBundleCreateRequest::Constructor>(".ctor", kManagedSpecial);
    c.Method<&AssetBundleCreateRequest::get_assetBundle>("get_assetBundle", kManagedSpecial);
    c.Method<&AssetBundleCreateRequest::DisableCompatibilityChecks>("DisableCompatibilityChecks");
}
} // namespace QuarnEngine

// Takes over the caller's reference to the operation in every case: the wrapper keeps it on
// success, and it is released on failure. The caller must not release it afterwards.
QuarnEngine::AsyncOperation* NewAsyncOperationWrapper(mrt::Class* klass, ::AsyncOperation* operation)
{
    // The class must be AsyncOperation or derive from it. An instance of any other class fails the
    // test and is dropped, as if klass had been null.
    QuarnEngine::AsyncOperation* wrapper =
        klass != nullptr ? static_cast<QuarnEngine::AsyncOperation*>(mrt::IsInstance(mrt::ObjectNew(klass),
                                                                                       mrt::GetClass<QuarnEngine::AsyncOperation>()))
                         : nullptr;
    if (wrapper == nullptr)
    {
        if (operation != nullptr)
            operation->Release();
        return nullptr;
    }
    // Stored without an extra retain, which matches the single Release in InternalDestroy. A null
    // operation is accepted and gives a handle whose progress query raises.
    wrapper->m_Ptr = operation;
    return wrapper;
}

// Applies the register macro to the entries of the list, so a native left out of that list is not
// registered here.
void RegisterAsyncOperationInternalCalls() { QUARN_ASYNC_OPERATION_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
