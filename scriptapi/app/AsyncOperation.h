#pragma once
// The managed handles of background operations (AsyncOperation and the
// requests deriving from it) and the managed asset bundle, with the internal
// calls behind them. One list gives both the full managed names the wrappers
// resolve and the registrations of the natives. Entries: native, full name.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

namespace QuarnEngine
{
// The handle of an engine operation: the wrapper owns one reference of the
// native operation until it is finalized.
struct AsyncOperation : YieldInstruction
{
    void* m_Ptr; // the native operation; 0 once released

    void Constructor() {}
    // Drops the wrapper's reference of the native operation.
    void InternalDestroy();
    // InternalDestroy, then the base finalizer (also when the first raises).
    void Finalize();
    float get_progress();
    void set_allowSceneActivation(bool value);
};

// A loaded asset bundle (an engine object).
struct AssetBundle : Object
{
    // Null name: ArgumentNullException; empty name: ArgumentException; null
    // type: ArgumentNullException (checked in that order).
    Object* LoadAsset(mrt::String* name, mrt::SystemType* type);
    Object* LoadAsset_Internal(mrt::String* name, mrt::SystemType* type);
    mrt::ArrayOf<Object*>* LoadAssetWithSubAssets_Internal(mrt::String* name, mrt::SystemType* type);
    void Unload(bool unloadAllLoadedObjects);
};

// An asset loaded from a bundle when asked for: the bundle, the asset's
// name and type.
struct AssetBundleRequest : AsyncOperation
{
    AssetBundle* m_AssetBundle;
    mrt::String* m_Path;
    mrt::SystemType* m_Type;

    void Constructor() {}
    QuarnEngine::Object* get_asset();
    mrt::ArrayOf<QuarnEngine::Object*>* get_allAssets();
};

// An asset of the resources folder asked for by path and type.
struct ResourceRequest : AsyncOperation
{
    mrt::String* m_Path;
    mrt::SystemType* m_Type;

    void Constructor() {}
    // Resources.Load with the request's path and type.
    QuarnEngine::Object* get_asset();
};

// The creation of an asset bundle by the engine.
struct AssetBundleCreateRequest : AsyncOperation
{
    void Constructor() {}
    AssetBundle* get_assetBundle();
    void DisableCompatibilityChecks();
};
} // namespace QuarnEngine

#define QUARN_ASYNC_OPERATION_INTERNAL_CALLS(X)                                                                        \
    X(AsyncOperation_InternalDestroy, "QuarnEngine.AsyncOperation::InternalDestroy()")                                 \
    X(AsyncOperation_get_progress, "QuarnEngine.AsyncOperation::get_progress()")                                       \
    X(AsyncOperation_set_allowSceneActivation, "QuarnEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)") \
    X(AssetBundleCreateRequest_get_assetBundle, "QuarnEngine.AssetBundleCreateRequest::get_assetBundle()")             \
    X(AssetBundleCreateRequest_DisableCompatibilityChecks,                                                             \
      "QuarnEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()")                                            \
    X(AssetBundle_LoadAsset_Internal, "QuarnEngine.AssetBundle::LoadAsset_Internal(System.String,System.Type)")        \
    X(AssetBundle_LoadAssetWithSubAssets_Internal,                                                                     \
      "QuarnEngine.AssetBundle::LoadAssetWithSubAssets_Internal(System.String,System.Type)")                           \
    X(AssetBundle_Unload, "QuarnEngine.AssetBundle::Unload(System.Boolean)")

namespace icall
{
void AsyncOperation_InternalDestroy(QuarnEngine::AsyncOperation* self);
float AsyncOperation_get_progress(QuarnEngine::AsyncOperation* self);
void AsyncOperation_set_allowSceneActivation(QuarnEngine::AsyncOperation* self, int32_t value);
QuarnEngine::AssetBundle* AssetBundleCreateRequest_get_assetBundle(QuarnEngine::AssetBundleCreateRequest* self);
void AssetBundleCreateRequest_DisableCompatibilityChecks(QuarnEngine::AssetBundleCreateRequest* self);
QuarnEngine::Object* AssetBundle_LoadAsset_Internal(QuarnEngine::AssetBundle* self, mrt::String* name,
                                                    mrt::SystemType* type);
mrt::ArrayOf<QuarnEngine::Object*>* AssetBundle_LoadAssetWithSubAssets_Internal(QuarnEngine::AssetBundle* self,
                                                                                mrt::String* name,
                                                                                mrt::SystemType* type);
void AssetBundle_Unload(QuarnEngine::AssetBundle* self, int32_t unloadAllLoadedObjects);
} // namespace icall

QUARN_ASYNC_OPERATION_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

class AsyncOperation;
// A new managed handle of the class (AsyncOperation or a class deriving from
// it) for the native operation, whose reference the handle takes over. No
// constructor runs. Null (and the reference released) when the object cannot
// be made.
QuarnEngine::AsyncOperation* NewAsyncOperationWrapper(mrt::Class* klass, ::AsyncOperation* operation);

// Registers every native of the list.
void RegisterAsyncOperationInternalCalls();
