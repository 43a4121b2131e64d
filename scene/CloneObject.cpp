#include "scene/CloneObject.h"
#include "core/log/LogOutput.h"
#include "serialize/AfterLoadQueue.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/RectTransform.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/StoredValueChecks.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/StoredValueChecks.h"
#include <algorithm>
#include <string>
#include <vector>

using Quarn::Component;
using Quarn::GameObject;

namespace
{
// Flags of the in-memory copy: links (owner, components, children, parent)
// are neither written nor read; production builds them.
const uint32_t kCloneWriteFlags = 0x4000;
const uint32_t kCloneReadFlags = 0x10004000;

bool LessBySource(const std::pair<int, int>& a, const std::pair<int, int>& b)
{
    return a.first < b.first;
}

// The copy's ID for a source of the table, else the ID unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& remap) : m_Remap(remap) {}
    int GenerateInstanceID(int instanceID, uint32_t) override
    {
        TempRemapTable::const_iterator it =
            std::lower_bound(m_Remap.begin(), m_Remap.end(), std::make_pair(instanceID, 0), LessBySource);
        return it != m_Remap.end() && it->first == instanceID ? it->second : instanceID;
    }

private:
    const TempRemapTable& m_Remap;
};

// A default-state object of the source's class; the caller holds the object lock.
Object* ProduceCloneOf(Object& source)
{
    return ProduceObject(source.GetClassIDFromBits(), 0, kMemBaseObject, kCreateObjectDefaultNoLock);
}

Transform* CloneGameObjectHierarchy(GameObject& source, Transform* sourceTransform, TempRemapTable& remap)
{
    GameObject* twin =
        static_cast<GameObject*>(ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefaultNoLock));
    remap.push_back(std::make_pair(source.GetInstanceID(), twin->GetInstanceID()));
    twin->CopyStateFrom(source);

    GameObject::Container& components = twin->GetComponentContainerInternal();
    components.reserve(source.GetComponentCount());
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Component& sourceComponent = source.GetComponentAtIndex(i);
        Object* produced = ProduceCloneOf(sourceComponent);
        if (produced == nullptr)
            continue;
        Component* component = static_cast<Component*>(produced);
        components.push_back(GameObject::ComponentPair{source.GetComponentClassIDAtIndex(i), component});
        component->SetGameObjectInternal(twin);
        remap.push_back(std::make_pair(sourceComponent.GetInstanceID(), component->GetInstanceID()));
    }

    Transform* twinTransform = twin->GetTransformPtr();
    if (sourceTransform != nullptr && twinTransform != nullptr)
    {
        twinTransform->CopyLocalTransform(*sourceTransform);
        Transform::TransformComList& children = twinTransform->GetChildrenInternal();
        children.reserve(sourceTransform->GetChildrenCount());
        for (int i = 0; i < sourceTransform->GetChildrenCount(); ++i)
        {
            Transform& child = sourceTransform->GetChild(i);
            if (child.GetGameObjectPtr() == nullptr)
                continue;
            Transform* childTwin = CloneGameObjectHierarchy(*child.GetGameObjectPtr(), &child, remap);
            if (childTwin == nullptr)
                continue;
            children.push_back(childTwin);
            childTwin->SetParentInternal(twinTransform);
        }
    }
    return twinTransform;
}

void RenameClone(Object& clone)
{
    const std::string name = std::string(clone.GetName()) + "(Clone)";
    clone.SetName(name.c_str());
}

Transform* TransformOfClone(Object& clone)
{
    if (clone.IsDerivedFromClassID(ClassID::GameObject))
        return static_cast<GameObject&>(clone).GetTransformPtr();
    if (clone.IsDerivedFromClassID(ClassID::Component))
    {
        GameObject* owner = static_cast<Component&>(clone).GetGameObjectPtr();
        return owner != nullptr ? owner->GetTransformPtr() : nullptr;
    }
    return nullptr;
}
} // namespace

Object* CloneObjectImpl(Object& object, TempRemapTable& remap)
{
    {
        ObjectCreationLock lock;
        GameObject* root = nullptr;
        if (object.IsDerivedFromClassID(ClassID::GameObject))
            root = static_cast<GameObject*>(&object);
        else if (object.IsDerivedFromClassID(ClassID::Component))
            root = static_cast<Component&>(object).GetGameObjectPtr();
        if (root != nullptr)
            CloneGameObjectHierarchy(*root, root->GetTransformPtr(), remap);
        else if (Object* twin = ProduceCloneOf(object))
            remap.push_back(std::make_pair(object.GetInstanceID(), twin->GetInstanceID()));
    }
    std::sort(remap.begin(), remap.end(), LessBySource);

    BlockMemoryCacheWriter writer(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(remap);
    PPtrRemapVisitor remapVisitor(functor, true, kCloneWriteFlags);
    // Every script copy gets an instance of its own before any data is
    // copied, so that a script field referring to another copied script
    // component finds that copy's instance whatever the copy order.
    for (const std::pair<int, int>& pair : remap)
    {
        Object* source = FindObjectInInstanceIDMap(pair.first);
        Object* twin = FindObjectInInstanceIDMap(pair.second);
        if (source != nullptr && twin != nullptr && source->GetClassIDFromBits() == ClassID::MonoBehaviour)
            static_cast<MonoBehaviour*>(twin)->RebuildFromScript(*static_cast<MonoBehaviour*>(source));
    }
    for (const std::pair<int, int>& pair : remap)
    {
        Object* source = FindObjectInInstanceIDMap(pair.first);
        Object* twin = FindObjectInInstanceIDMap(pair.second);
        if (source == nullptr || twin == nullptr)
            continue;
        const int classID = source->GetClassIDFromBits();
        if (classID == ClassID::GameObject || classID == ClassID::Transform)
            continue;
        StreamWriteVisitor write(kCloneWriteFlags);
        write.GetCachedWriter().Init(&writer);
        source->VirtualTransferWrite(write);
        write.GetCachedWriter().End();
        const size_t size = writer.GetFileLength();

        MemoryCacherReadBlocks blocks(writer.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize);
        StreamReadVisitor read(kCloneReadFlags, twin->GetMemoryLabel());
        read.GetCachedReader().Init(&blocks, 0, size);
        twin->VirtualTransferRead(read);
        read.GetCachedReader().End();
        // What the twin's checks find in the values it took is its original's.
        NoteCopiedObject(*twin, *source);

        twin->VirtualTransferRemap(remapVisitor);
    }

    TempRemapTable::const_iterator it =
        std::lower_bound(remap.begin(), remap.end(), std::make_pair(object.GetInstanceID(), 0), LessBySource);
    if (it == remap.end() || it->first != object.GetInstanceID())
        return nullptr;
    return FindObjectInInstanceIDMap(it->second);
}

void FinishClonedObjects(TempRemapTable& remap)
{
    AfterLoadQueue queue(kMemTempAlloc);
    for (const std::pair<int, int>& pair : remap)
    {
        Object* twin = FindObjectInInstanceIDMap(pair.second);
        if (twin == nullptr)
            continue;
        twin->SetHideFlags(0);
        queue.Add(*twin);
    }
    queue.RunAfterLoad(4, false);
}

namespace
{
// The objects (a game object for a hierarchy) whose copies are being made on
// this thread, from the first copied byte to the last copy's Awake. A copy
// asked for from within one of them (an Awake of the copy that instantiates
// its own original) would copy itself again without end, over a hierarchy
// whose copies are not yet whole: it is refused.
thread_local std::vector<int> t_BeingCopied;

class CopyInProgress
{
public:
    explicit CopyInProgress(Object& object)
    {
        Object* root = &object;
        if (object.IsDerivedFromClassID(ClassID::Component))
            if (GameObject* owner = static_cast<Component&>(object).GetGameObjectPtr())
                root = owner;
        m_ID = root->GetInstanceID();
        m_Refused = std::find(t_BeingCopied.begin(), t_BeingCopied.end(), m_ID) != t_BeingCopied.end();
        if (m_Refused)
            ReportError(LogModeError, 0,
                        "Instantiate of '%s' while a copy of it is being made is refused: the copy would copy itself again "
                        "without end",
                        root->GetName());
        else
            t_BeingCopied.push_back(m_ID);
    }
    ~CopyInProgress()
    {
        if (!m_Refused)
            t_BeingCopied.pop_back();
    }
    bool Refused() const { return m_Refused; }

private:
    int m_ID = 0;
    bool m_Refused = false;
};
} // namespace

Object* CloneObject(Object& object)
{
    const CopyInProgress copying(object);
    if (copying.Refused())
        return nullptr;
    TempRemapTable remap{LabelledAllocator<std::pair<int, int>>(kMemTempAlloc)};
    remap.reserve(64);
    Object* clone = CloneObjectImpl(object, remap);
    if (clone != nullptr)
        RenameClone(*clone);
    FinishClonedObjects(remap);
    return clone;
}

Object* InstantiateObjectAt(Object& object, const Vector3f& position, const Quaternionf& rotation,
                            TempRemapTable& remap)
{
    Object* clone = CloneObjectImpl(object, remap);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = TransformOfClone(*clone);
    RenameClone(*clone);
    if (transform != nullptr)
    {
        if (UI::AsRectTransform(transform) != nullptr)
            transform->AfterLoad(0);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation)
{
    const CopyInProgress copying(object);
    if (copying.Refused())
        return nullptr;
    TempRemapTable remap{LabelledAllocator<std::pair<int, int>>(kMemTempAlloc)};
    remap.reserve(64);
    Object* clone = InstantiateObjectAt(object, position, rotation, remap);
    FinishClonedObjects(remap);
    return clone;
}
