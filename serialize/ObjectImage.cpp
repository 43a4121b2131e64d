/*
 * Moves an object's state through memory by running its own transfer methods against the stream
 * visitors. CopySerializedObject joins the two halves: the source is written to a temporary byte
 * array and the destination is read from it, both under the same flags. For script behaviours the
 * type trees of both sides are compared before that. The same visitor mechanism, with the remap
 * visitor, collects the instance IDs reachable from an object.
 */
#include "serialize/ObjectImage.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingRuntime.h"
#include "core/log/LogOutput.h"
#include "scene/ClassRegistry.h"
#include "serialize/ObjectTransfers.h"

void WriteObjectToMemory(Object& object, dynamic_array<uint8_t>& image, uint32_t flags)
{
    image.clear();
    MemoryCacheWriter sink(image);
    StreamWriteVisitor transfer(flags);
    transfer.GetCachedWriter().Init(&sink);
    object.VirtualTransferWrite(transfer);
    // The position is taken before End closes the writer; the bytes counted must then equal the
    // bytes that reached the image.
    const size_t position = transfer.GetCachedWriter().GetPosition();
    const bool ended = transfer.GetCachedWriter().End();
    if (!ended || position != image.size())
        ReportError(LogModeError, 70, "Error while writing serialized data.");
}

void ReadObjectFromMemory(Object& object, const dynamic_array<uint8_t>& image, uint32_t flags)
{
    MemoryCacheReader source(image);
    StreamReadVisitor transfer(flags, object.GetMemoryLabel());
    transfer.GetCachedReader().Init(&source, 0, image.size());
    object.VirtualTransferRead(transfer);
    const size_t end = transfer.GetCachedReader().End();
    if (end > image.size())
        ReportError(LogModeError, 96, "Error while reading serialized data.");
}

static int InstanceSizeOf(const Object& object)
{
    const ClassRecord* record = LookupClassInfo(object.GetClassIDFromBits());
    return record != nullptr ? record->size : 0;
}

void GenerateTypeTreeForObject(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Reset();
    TypeTreeGenerateVisitor transfer(tree, flags, &object, size_t(InstanceSizeOf(object)));
    // A script behaviour's fields live in its managed instance: their
    // offsets are recorded from the instance's start, with bit 31 set.
    if (object.IsScriptBehaviourVirtual())
    {
        const MonoBehaviour& behaviour = static_cast<const MonoBehaviour&>(object);
        if (ScriptingObjectPtr instance = behaviour.GetInstance())
            if (ScriptingClassPtr klass = behaviour.GetClass())
                transfer.SetSecondRange(instance, size_t(ScriptingClassInstanceSize(klass)));
    }
    object.VirtualTransferGenerateTypeTree(transfer);
}

void CopySerializedObject(Object& source, Object& destination)
{
    if (source.GetClassIDFromBits() != destination.GetClassIDFromBits())
    {
        ReportError(LogModeError, 249, "Source and Destination Types do not match");
        return;
    }
    if (source.IsScriptBehaviourVirtual())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTreeForObject(source, sourceTree, kTransferInMemoryCopy);
        GenerateTypeTreeForObject(destination, destinationTree, kTransferInMemoryCopy);
        // The image carries no field names, so bytes written from one script layout would land in
        // the wrong fields of another. Nothing is written until the layouts match.
        if (!TypeTreeEquals(sourceTree, destinationTree))
        {
            ReportError(LogModeError, 263, "Source and Destination Types do not match");
            return;
        }
    }
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(source, image, kTransferInMemoryCopy);
    ReadObjectFromMemory(destination, image, kTransferInMemoryCopy);
    image.clear_dealloc();
    destination.AfterLoad(4);
}

int IDCollectorFunctor::GenerateInstanceID(int instanceID, uint32_t metaFlags)
{
    if ((metaFlags & kMetaStrongReference) == 0)
        return instanceID;
    Object* object = PPtr<Object>(instanceID).Dereference();
    // The insert doubles as the visited mark, so cycles end: with A -> B -> A, the second visit to
    // A inserts nothing and is not walked. IDs already in the caller's set count as visited too.
    if (object != nullptr && m_InstanceIDs.insert(instanceID).second)
    {
        // Write-back is off: the walk leaves the objects' references as they are.
        PPtrRemapVisitor transfer(*this, false, 0);
        object->VirtualTransferRemap(transfer);
    }
    return instanceID;
}

void CollectReferencedInstanceIDs(Object& object, std::set<int>& instanceIDs)
{
    IDCollectorFunctor collector(instanceIDs);
    // Passing the strong flag lets the starting object through the same test as a reference, so it
    // is collected too.
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
}
