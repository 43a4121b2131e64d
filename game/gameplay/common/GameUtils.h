#pragma once
// Small generic utilities that many parts of the game call: typed spawn and
// despawn shortcuts over the object pool, an in-place list shuffle, an
// enumeration field reader with a default, accessor delegates for named
// properties, and a coroutine that downloads and reads a JSON document.
#include "game/GameLiterals.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/services/CsvReader.h"
#include "game/services/InstanceUtils.h"
#include "game/services/JsonReadable.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtCoroutine.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/net/WWW.h"
#include <string>
#include <utility>

namespace Game
{
struct GameUtils
{
    // A clone of the prefab placed as a child of parent would be, from the
    // pool or new; parented to parent with reparent. Null without a prefab.
    template<class T>
    static T* SpawnAttached(T* prefab, QuarnEngine::Transform* parent, bool reparent, bool usePool)
    {
        return InstanceUtils::InstantiateUnder(prefab, parent, reparent, usePool);
    }
    template<class T>
    static T* SpawnChild(T* prefab, QuarnEngine::Transform* parent)
    {
        return SpawnAttached(prefab, parent, true, false);
    }
    // The prefab's object from the pool at the pose, as its component T;
    // null without a pool or when nothing was spawned.
    template<class T>
    static T* SpawnPooledAt(T* prefab, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation)
    {
        if (ObjectPool::get_Instance() == nullptr)
            return nullptr;
        if (prefab == nullptr)
            mrt::RaiseNullReference();
        QuarnEngine::GameObject* instance = ObjectPool::Spawn(prefab->get_gameObject(), position, rotation);
        return instance != nullptr ? instance->template GetComponent<T>() : nullptr;
    }
    template<class T>
    static T* SpawnPooled(T* prefab)
    {
        return SpawnPooledAt(prefab, QuarnEngine::Vector3(0.0f, 0.0f, 0.0f), QuarnEngine::Quaternion::get_identity());
    }
    static void DespawnComponent(QuarnEngine::Component* component)
    {
        if (ObjectPool::get_Instance() == nullptr)
            return;
        if (component == nullptr)
            mrt::RaiseNullReference();
        ObjectPool::Despawn(component->get_gameObject());
    }

    // Swaps each element from the last down to the second with one at or
    // before it, chosen by the engine's random numbers.
    template<class T>
    static void ListShuffle(mrt::corlib::List<T>* list)
    {
        if (list == nullptr)
            mrt::RaiseNullReference();
        T* items = list->items->Items();
        for (int32_t i = list->size - 1; i >= 1; --i)
            std::swap(items[i], items[QuarnEngine::Random::Range(0, i + 1)]);
    }

    template<class E>
    static E ReadEnum(CsvReader* reader, E defaultValue)
    {
        if (reader == nullptr)
            mrt::RaiseNullReference();
        return reader->template ReadEnum<E>(defaultValue);
    }

    // A delegate of type D bound to the target's public property accessor;
    // null, with a log line, when the target's type has no such property.
    template<class D>
    static D* PropertySetter(mrt::Object* target, mrt::String* name)
    {
        return static_cast<D*>(PropertyAccessor(mrt::GetClass<D>(), target, "set_", name, 1));
    }
    template<class D>
    static D* PropertyGetter(mrt::Object* target, mrt::String* name)
    {
        return static_cast<D*>(PropertyAccessor(mrt::GetClass<D>(), target, "get_", name, 0));
    }
    static mrt::Delegate* PropertyAccessor(mrt::Class* delegateClass, mrt::Object* target, const char* prefix,
                                           mrt::String* name, int parameterCount);

    // Waits for the request, reads its text as a JSON object into a new T
    // and hands the result to the callback; a failed request or a text that
    // is no JSON object hands over a default T. A null callback is refused
    // at the call (logged; no coroutine).
    template<class T>
    static mrt::corlib::IEnumerator* DownloadJson(QuarnEngine::WWW* request, mrt::corlib::Action1<T*>* callback)
    {
        if (callback == nullptr)
        {
            QuarnEngine::Debug::LogError(mrt::StringNew(GameLiterals::kJsonNoCallback));
            return nullptr;
        }
        return reinterpret_cast<mrt::corlib::IEnumerator*>(DownloadJsonBody<T>(request, callback).Get());
    }

private:
    template<class T>
    static T* NewResult()
    {
        T* result = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
        if constexpr (requires { result->Constructor(); })
            result->Constructor();
        return result;
    }
    static void Log(const char* prefix, mrt::String* text, bool error)
    {
        mrt::String* line = mrt::StringNew((prefix + ToUtf8(text)).c_str());
        if (error)
            QuarnEngine::Debug::LogError(line);
        else
            QuarnEngine::Debug::Log(line);
    }
    template<class T>
    static mrt::Coroutine DownloadJsonBody(QuarnEngine::WWW* request, mrt::corlib::Action1<T*>* callback)
    {
        co_yield request;
        if (request == nullptr)
            mrt::RaiseNullReference();
        T* result = nullptr;
        mrt::String* error = request->get_error();
        if (error == nullptr || error->length == 0)
        {
            mrt::Object* parsed = nullptr;
            if (QuarnEngine::SimpleJson::TryDeserializeObject(request->get_text(), &parsed))
            {
                result = NewResult<T>();
                try
                {
                    JsonReadable::CallReadJson(result, static_cast<QuarnEngine::JsonObject*>(parsed));
                }
                catch (mrt::ManagedException& raised)
                {
                    QuarnEngine::Debug::Log(raised.Get());
                }
            }
            if (result != nullptr)
                Log(GameLiterals::kJsonDownloaded, result->ToString(), false);
            else
                Log(GameLiterals::kJsonNotAnObject, request->get_text(), true);
        }
        else
        {
            Log(GameLiterals::kJsonRequestFailed, error, true);
            Log(GameLiterals::kJsonFailedResponse, request->get_text(), true);
        }
        if (result == nullptr)
            result = NewResult<T>();
        callback->Invoke(result);
    }
};
} // namespace Game
