#include "scriptapi/math/GUIStateObjectCache.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
namespace
{
// The map: open addressing over two managed arrays (so the collector sees the
// stored objects through the static fields). A null value marks a free slot;
// stored objects are never null.
struct GUIStateObjectCacheStatics
{
    mrt::ArrayOf<int32_t>* s_Keys;
    mrt::ArrayOf<mrt::Object*>* s_Values;
    int32_t s_Count;
};

constexpr int32_t kInitialCapacity = 16;

GUIStateObjectCacheStatics* Statics()
{
    return mrt::StaticFields<GUIStateObjectCacheStatics>(mrt::GetClass<GUIStateObjectCache>());
}

int32_t HomeSlot(int32_t id, int32_t capacity)
{
    return static_cast<int32_t>((static_cast<uint32_t>(id) * 2654435761u) & static_cast<uint32_t>(capacity - 1));
}

// The slot holding id, or the free slot where it would go.
int32_t FindSlot(GUIStateObjectCacheStatics* s, int32_t id)
{
    const int32_t capacity = s->s_Values->Length();
    int32_t i = HomeSlot(id, capacity);
    while (s->s_Values->Items()[i] != nullptr && s->s_Keys->Items()[i] != id)
        i = (i + 1) & (capacity - 1);
    return i;
}

void Allocate(GUIStateObjectCacheStatics* s, int32_t capacity)
{
    s->s_Keys = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), capacity);
    s->s_Values = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), capacity);
    s->s_Count = 0;
}

void Store(GUIStateObjectCacheStatics* s, int32_t id, mrt::Object* value)
{
    int32_t i = FindSlot(s, id);
    if (s->s_Values->Items()[i] == nullptr)
    {
        if ((s->s_Count + 1) * 2 > s->s_Values->Length())
        {
            mrt::ArrayOf<int32_t>* keys = s->s_Keys;
            mrt::ArrayOf<mrt::Object*>* values = s->s_Values;
            Allocate(s, values->Length() * 2);
            for (int32_t j = 0; j < values->Length(); ++j)
                if (values->Items()[j] != nullptr)
                    Store(s, keys->Items()[j], values->Items()[j]);
            i = FindSlot(s, id);
        }
        ++s->s_Count;
        s->s_Keys->Items()[i] = id;
    }
    s->s_Values->Items()[i] = value;
}

// A new instance of the class through its parameterless constructor (a class
// without a constructor of its own is set up by allocation).
mrt::Object* CreateInstance(mrt::SystemType* t)
{
    if (t == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentNullException", "Value cannot be null.\nParameter name: type");
    mrt::Class* klass = mrt::ClassFromTypeObject(t);
    if (klass == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", "Type is not a runtime type.");
    mrt::Object* instance = mrt::ObjectNew(klass);
    if (instance == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", "Cannot create an instance of an abstract class or interface.");
    if (const mrt::MethodInfo* ctor = mrt::ClassFindMethod(klass, ".ctor", 0, 1 | 8))
    {
        mrt::Exception* exception = nullptr;
        mrt::Invoke(ctor, instance, nullptr, &exception);
        if (exception != nullptr)
            mrt::Raise(exception);
    }
    return instance;
}
} // namespace

void GUIStateObjectCache::StaticConstructor() { Allocate(Statics(), kInitialCapacity); }

mrt::Object* GUIStateObjectCache::Lookup(mrt::SystemType* t, int32_t controlID)
{
    GUIStateObjectCacheStatics* s = Statics();
    mrt::Object* existing = s->s_Values->Items()[FindSlot(s, controlID)];
    if (existing != nullptr && t != nullptr && existing->klass == mrt::ClassFromTypeObject(t))
        return existing;
    mrt::Object* instance = CreateInstance(t);
    Store(s, controlID, instance);
    return instance;
}

MRT_CLASS(GUIStateObjectCache, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIStateObjectCache")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrAbstract | mrt::kTypeAttrSealed);
    c.StaticField("s_Keys", &GUIStateObjectCacheStatics::s_Keys, mrt::kFieldPrivate);
    c.StaticField("s_Values", &GUIStateObjectCacheStatics::s_Values, mrt::kFieldPrivate);
    c.StaticField("s_Count", &GUIStateObjectCacheStatics::s_Count, mrt::kFieldPrivate);
    c.StaticConstructor<&GUIStateObjectCache::StaticConstructor>();
    c.Method<&GUIStateObjectCache::Lookup>("Lookup");
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkGUIStateObjectCacheClass() {}
} // namespace QuarnEngine
