// Reachability walk over managed references, from static fields or from
// chosen roots, reporting the reached objects of one class in batches.
#include "platform/runtime/MrtCoroutine.h"
#include "platform/runtime/MrtInternal.h"
#include <gc/gc.h>
#include <unordered_set>

namespace mrt
{
// Walks the object graph with an explicit work stack and hands matching objects to a callback.
// Begin creates the state and stops the collector; the static and root walks push starting
// objects, then Drain follows references until the stack is empty; End frees the state and lets
// collection resume. The marked set lasts from Begin to End, so an object reached from several
// starting points is reported at most once.
struct LivenessState
{
    Class* filter;
    int capacity;
    LivenessCallback callback;
    void* userData;
    std::unordered_set<Object*> marked;
    std::vector<Object*> work;
    std::vector<Object*> batch;
};

namespace
{
void Push(LivenessState* s, Object* o)
{
    // Marking happens on push, not on pop, so cycles end and an object enters the stack only once.
    if (o != nullptr && s->marked.insert(o).second)
        s->work.push_back(o);
}

// A word of a coroutine frame that points at the start of a managed object.
void PushConservative(LivenessState* s, void* word)
{
    // GC_base also answers null for null, so the first test keeps a null word from passing the
    // comparison. Interior pointers fail it and are ignored.
    if (word == nullptr || GC_base(word) != word)
        return;
    Object* o = static_cast<Object*>(word);
    if (IsClassRecord(o->klass))
        Push(s, o);
}

// Reference offsets count the 16-byte object header. Values stored in place have none, so callers
// pass -16: a reference at offset 24 is then read 8 bytes into the value.
void PushReferencesAt(LivenessState* s, char* base, const Class* layout, int32_t adjust)
{
    for (uint32_t i = 0; i < layout->referenceOffsetCount; ++i)
        Push(s, *reinterpret_cast<Object**>(base + layout->referenceOffsets[i] + adjust));
}

void Flush(LivenessState* s)
{
    // The callback gets the batch's own storage, which is reused once it returns.
    if (!s->batch.empty() && s->callback != nullptr)
        s->callback(s->batch.data(), static_cast<int>(s->batch.size()), s->userData);
    s->batch.clear();
}

void Drain(LivenessState* s)
{
    while (!s->work.empty())
    {
        Object* o = s->work.back();
        s->work.pop_back();
        Class* k = o->klass;
        // The filter limits only what is reported; references of other objects are still followed.
        // A null filter reports nothing.
        if (s->filter != nullptr && ClassIsSubclassOf(k, s->filter, false))
        {
            s->batch.push_back(o);
            // With capacity 2, five matches arrive as 2, 2 and, from the final Flush, 1.
            if (static_cast<int>(s->batch.size()) >= s->capacity)
                Flush(s);
        }
        if (k->rank != 0)
        {
            Array* a = static_cast<Array*>(o);
            Class* e = k->elementClass;
            char* data = static_cast<char*>(a->Data());
            const int32_t length = a->Length();
            if (!ClassIsValueType(e))
                for (int32_t i = 0; i < length; ++i)
                    Push(s, reinterpret_cast<Object**>(data)[i]);
            else if (e->referenceOffsetCount > 0)
                for (int32_t i = 0; i < length; ++i)
                    PushReferencesAt(s, data + static_cast<size_t>(i) * k->elementSize, e, -16);
            continue;
        }
        PushReferencesAt(s, reinterpret_cast<char*>(o), k, 0);
        if (k->conservativeFrame)
        {
            void* frame = static_cast<Enumerator*>(o)->frame;
            if (frame != nullptr && GC_base(frame) == frame)
            {
                void** words = static_cast<void**>(frame);
                // GC_size gives the allocated block size, which may exceed the size requested, so
                // trailing words are tested too.
                const size_t count = GC_size(frame) / sizeof(void*);
                for (size_t i = 0; i < count; ++i)
                    PushConservative(s, words[i]);
            }
        }
    }
    Flush(s);
}
} // namespace

LivenessState* LivenessBegin(Class* filter, int capacity, LivenessCallback callback, void* userData)
{
    LivenessState* s = new LivenessState();
    s->filter = filter;
    // Zero or negative capacity becomes 1, delivering each match singly.
    s->capacity = capacity > 0 ? capacity : 1;
    s->callback = callback;
    s->userData = userData;
    // The walk holds object pointers in memory the collector does not scan.
    GC_disable();
    return s;
}

void LivenessFromStatics(LivenessState* s)
{
    if (s == nullptr)
        return;
    for (const Image* image : detail::Images())
        for (Class* k : image->classes)
        {
            if (k->staticFields == nullptr)
                continue;
            char* storage = static_cast<char*>(k->staticFields);
            for (uint16_t i = 0; i < k->fieldCount; ++i)
            {
                const FieldInfo& f = k->fields[i];
                if (!(f.flags & kFieldStatic))
                    continue;
                switch (f.type->kind)
                {
                    case kTypeString:
                    case kTypeClass:
                    case kTypeObject:
                    case kTypeSzArray:
                    case kTypeArray:
                    case kTypeGenericInst:
                        Push(s, *reinterpret_cast<Object**>(storage + f.offset));
                        break;
                    case kTypeValueType:
                        // A static value type lies unboxed in the static storage, hence -16.
                        PushReferencesAt(s, storage + f.offset, f.type->klass, -16);
                        break;
                    default:
                        break;
                }
            }
        }
    Drain(s);
}

void LivenessFromRoot(Object* root, LivenessState* s)
{
    if (s == nullptr)
        return;
    Push(s, root);
    Drain(s);
}

void LivenessEnd(LivenessState* s)
{
    if (s == nullptr)
        return;
    Flush(s);
    // The state's object pointers go before collection can resume.
    delete s;
    GC_enable();
}
} // namespace mrt
