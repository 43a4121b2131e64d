// The type-tree back end of the script field commands: one node per field, the
// stored type names of the streamed form.
#include "scripting/ScriptFieldBackendsInternal.h"
#include "scripting/ScriptFieldArrays.h"
#include "scripting/ScriptFieldSerialization.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/TypeTreeGenerateVisitor.h"

namespace scriptfieldbackend
{
namespace
{
// Describes the stored layout of script fields as a tree of named, typed nodes, without writing
// any values. Commands arrive through the same kind of handler table as the streamed writer uses,
// and DescribeKind supplies the nodes for single fields and for array elements alike. Each node
// that is begun must be ended in turn, because whatever is described in between becomes its child.
// Addresses are optional: with no base object the nodes are still made, so the shape of the tree
// follows from the commands and not from the instance. Names, nesting and alignment here have to
// agree with what the writer emits.
TypeTreeGenerateVisitor& Tree(ScriptFieldTransferState& state) { return *static_cast<TypeTreeGenerateVisitor*>(state.visitor); }

void TreeLeaf(TypeTreeGenerateVisitor& v, const char* name, const char* typeName, const void* address, uint32_t metaFlags,
              int32_t size)
{
    v.BeginTransfer(name, typeName, address, metaFlags);
    // The size is set while the node is open, since the call names no node and applies to the
    // current one.
    v.SetByteSize(size);
    v.EndTransfer();
}

// Adds one unbound 4-byte leaf per name, in list order, so the order of the names is the order of
// the stored floats.
void TreeFloats(TypeTreeGenerateVisitor& v, std::initializer_list<const char*> names, uint32_t metaFlags)
{
    for (const char* name : names)
        TreeLeaf(v, name, "float", nullptr, metaFlags, 4);
}

// Null means the kind is not a plain number, which sends DescribeKind on to its switch. Kinds with
// the same stored form share a name: Bool and Byte are both "UInt8", Char and UInt16 both
// "UInt16".
const char* PrimitiveTypeName(int kind)
{
    switch (kind)
    {
        case kScriptFieldBool:
        case kScriptFieldByte: return "UInt8";
        case kScriptFieldSByte: return "SInt8";
        case kScriptFieldChar:
        case kScriptFieldUInt16: return "UInt16";
        case kScriptFieldInt16: return "SInt16";
        case kScriptFieldInt32: return "int";
        case kScriptFieldUInt32: return "unsigned int";
        case kScriptFieldInt64: return "SInt64";
        case kScriptFieldUInt64: return "UInt64";
        case kScriptFieldSingle: return "float";
        case kScriptFieldDouble: return "double";
        default: return nullptr;
    }
}

// The node of one value of a kind (a field, or an array's "data").
void DescribeKind(TypeTreeGenerateVisitor& v, int kind, const char* name, const void* address, uint32_t metaFlags,
                  ScriptingClassPtr valueClass)
{
    // Combined with the caller's flags by OR, so the field's own flags survive. Rect, matrix,
    // bounds, Color32 and layer mask nodes do not receive it.
    const uint32_t kVectorFlag = 0x200000;
    if (const char* primitive = PrimitiveTypeName(kind))
    {
        TreeLeaf(v, name, primitive, address, metaFlags, GetKindLayout(kind).size);
        return;
    }
    switch (kind)
    {
        // A string is a node around an array of one-byte characters, with the alignment requested
        // before the outer node closes.
        case kScriptFieldString:
            v.BeginTransfer(name, "string", address, metaFlags);
            v.BeginArray("Array", "Array", nullptr, 1);
            TreeLeaf(v, "data", "char", nullptr, 0, 1);
            v.EndArray();
            v.Align();
            v.EndTransfer();
            // Returns instead of breaking, because the EndTransfer after the switch would close a
            // node too many.
            return;
        case kScriptFieldVector2:
            v.BeginTransfer(name, "Vector2f", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"x", "y"}, 0);
            break;
        case kScriptFieldVector3:
            v.BeginTransfer(name, "Vector3f", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"x", "y", "z"}, 0);
            break;
        case kScriptFieldVector4:
            v.BeginTransfer(name, "Vector4f", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"x", "y", "z", "w"}, 0);
            break;
        case kScriptFieldQuaternion:
            v.BeginTransfer(name, "Quaternionf", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"x", "y", "z", "w"}, 0);
            break;
        case kScriptFieldRect:
            v.BeginTransfer(name, "Rectf", address, metaFlags);
            v.SetVersion(2);
            TreeFloats(v, {"x", "y", "width", "height"}, 0);
            break;
        case kScriptFieldMatrix4x4:
            v.BeginTransfer(name, "Matrix4x4f", address, metaFlags);
            TreeFloats(v, {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"}, 0);
            break;
        case kScriptFieldBounds:
            v.BeginTransfer(name, "AABB", address, metaFlags);
            // Two nested vectors of three floats, 2 * 3 * 4 = 24 bytes in all. Each half closes
            // its own node here; the shared EndTransfer closes only the "AABB" node.
            for (const char* half : {"m_Center", "m_Extent"})
            {
                v.BeginTransfer(half, "Vector3f", nullptr, kVectorFlag);
                TreeFloats(v, {"x", "y", "z"}, 0);
                v.EndTransfer();
            }
            break;
        case kScriptFieldColor:
            v.BeginTransfer(name, "ColorRGBA", address, metaFlags | kVectorFlag);
            TreeFloats(v, {"r", "g", "b", "a"}, 1);
            break;
        case kScriptFieldColor32:
            v.BeginTransfer(name, "ColorRGBA", address, metaFlags);
            // Color and Color32 carry the same type name, so the version and the children tell
            // them apart: four floats there, one packed 4-byte integer here.
            v.SetVersion(2);
            TreeLeaf(v, "rgba", "unsigned int", nullptr, 1, 4);
            break;
        case kScriptFieldLayerMask:
            v.BeginTransfer(name, "BitField", address, metaFlags);
            v.SetVersion(2);
            TreeLeaf(v, "m_Bits", "unsigned int", nullptr, 0x400001, 4);
            break;
        case kScriptFieldObjectReference:
        {
            char typeName[128];
            // The type name depends on the referenced class, so it is built per call. The children
            // are the same for every class: 4 + 8 = 12 bytes.
            MakeScriptPPtrTypeName(valueClass, typeName, sizeof(typeName));
            v.BeginTransfer(name, typeName, address, metaFlags);
            TreeLeaf(v, "m_FileID", "int", nullptr, 1, 4);
            TreeLeaf(v, "m_PathID", "SInt64", nullptr, 1, 8);
            break;
        }
        // No node was begun for an unhandled kind, so this must leave before the shared
        // EndTransfer.
        default: return;
    }
    v.EndTransfer();
}

void TreeValueField(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TypeTreeGenerateVisitor& v = Tree(state);
    const void* address = state.base != nullptr ? state.FieldAddress(data.offset) : nullptr;
    DescribeKind(v, data.scriptKind, data.fieldName, address, data.metaFlags, data.valueClass);
    // Uses the same test as the streamed writer's WriteValueField, which keeps described and
    // written padding in step.
    if (AlignsAfterSingle(data.scriptKind))
        v.Align();
}

// Arrays and lists hold one element description whatever their length, so
// the field is neither bound nor changed.
void TreeArrayCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    // Calls the converter directly without setting state.arraySlot, so converters in this table
    // must not read it.
    data.elementConverter(data, state);
}

void TreeValueArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TypeTreeGenerateVisitor& v = Tree(state);
    const int kind = data.scriptKind;
    // The outer type is "vector" for every element kind; the element's own type appears only on
    // the "data" node.
    v.BeginTransfer(data.fieldName, "vector", nullptr, data.metaFlags);
    v.BeginArray("Array", "Array", nullptr, 0);
    DescribeKind(v, kind, "data", nullptr, 0, data.valueClass);
    v.EndArray();
    // This alignment belongs inside the vector node, while the one below follows its end. A Byte
    // array takes this one; an SByte array is left out and depends on AlignsAfterArray alone.
    if (GetKindLayout(kind).size == 1 && kind != kScriptFieldSByte)
        v.Align();
    v.EndTransfer();
    if (AlignsAfterArray(kind))
        v.Align();
}

void TreeNestedObjectCommand(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TypeTreeGenerateVisitor& v = Tree(state);
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    const void* address = state.base != nullptr ? state.FieldAddress(data.offset) : nullptr;
    v.BeginTransfer(data.fieldName, data.typeName, address, data.metaFlags);
    ScriptFieldTransferState target;
    // An object that cannot be located is still described: with a null base, the field handlers
    // here pass null addresses.
    if (!LocateNestedObject(data, state, target))
        target.base = nullptr;
    // Has to run between BeginTransfer and EndTransfer, or the members would become siblings of
    // the object's node.
    RunScriptFieldSubCommands(sub, state.visitor, target);
    v.EndTransfer();
}

void TreeNestedObjectArray(const ScriptFieldCommandData& data, ScriptFieldTransferState& state)
{
    TypeTreeGenerateVisitor& v = Tree(state);
    const ScriptFieldCursor sub = TakeScriptFieldSubCommands(state, data.subCommandCount);
    v.BeginTransfer(data.fieldName, data.elementTypeName, nullptr, data.metaFlags);
    v.BeginArray("Array", "Array", nullptr, 0);
    v.BeginTransfer("data", "Generic Mono", nullptr, 0);
    // The element is described once, without an object.
    ScriptFieldTransferState element;
    element.isObject = 1;
    // One run whatever the array's length, so a list of 50 elements yields the same nodes as an
    // empty one.
    RunScriptFieldSubCommands(sub, state.visitor, element);
    v.EndTransfer();
    v.EndArray();
    v.EndTransfer();
}

// Describing a layout neither reads nor changes field values, so callback commands are accepted
// and do nothing.
void NoCallback(const ScriptFieldCommandData&, ScriptFieldTransferState&) {}
} // namespace
ScriptBackendHandlers MakeTypeTreeHandlers()
{
    ScriptBackendHandlers h = {};
    for (int kind = 0; kind < kScriptFieldKindCount; ++kind)
        if (IsValueKind(kind) || kind == kScriptFieldString || kind == kScriptFieldObjectReference)
        {
            h.fieldHandlers[kind] = &TreeValueField;
            h.elementConverters[kind] = &TreeValueArray;
        }
    h.arrayCommand = &TreeArrayCommand;
    h.nestedObjectCommand = &TreeNestedObjectCommand;
    h.nestedObjectArray = &TreeNestedObjectArray;
    h.callbackCommand = &NoCallback;
    // Adds the four wrapper kinds, whose nodes come from the native type's own transfer on a
    // default value.
    AddScriptWrapperHandlers(h, kScriptBackendGenerateTypeTree);
    return h;
}
} // namespace scriptfieldbackend
