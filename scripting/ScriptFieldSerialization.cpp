/*
 * Compiles the serialized fields of a script class into a flat list of commands and runs such
 * lists against an instance. TransferScriptInstance picks the key that belongs to its visitor,
 * takes the class's list from the cached table or compiles one for the call, and the run loop then
 * calls the handlers in order. Nested objects and arrays are laid out inline: a parent command is
 * followed by its sub commands, which its handler must take off the cursor before the walk goes
 * on. Cached tables are published atomically, so threads that race to build one end up sharing the
 * same table.
 */
#include "scripting/ScriptFieldSerialization.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/ThreadID.h"
#include "scene/Object.h"
#include "scripting/CommonScriptingClasses.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptCommandTable.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/StoredValueChecks.h"
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace
{
bool IsArrayOrListClass(ScriptingClassPtr klass, int typeCode)
{
    return typeCode == kScriptingTypeSzArray || IsGenericListClass(klass);
}

// Either class may be null, which counts as not derived, so callers can pass common classes that
// were not found.
bool DerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && ScriptingClassIsSubclassOf(klass, base);
}

void ReportDepthLimit(ScriptingClassPtr walkedClass)
{
    const char* namespaze = ScriptingClassGetNamespace(walkedClass);
    const char* name = ScriptingClassGetName(walkedClass);
    std::string className = (namespaze != nullptr && namespaze[0] != '\0') ? std::string(namespaze) + "::" + name : std::string(name);
    std::string message = "Serialization depth limit exceeded at '" + className +
                          "'. There may be an object composition cycle in one or more of your serialized classes.";
    // Off the main thread, or when no script matches the class, the context stays 0 and the
    // message names the class without pointing to a script.
    int context = 0;
    // The script table of the manager belongs to the main thread.
    if (CurrentThreadIsMainThread())
    {
        if (MonoManager* manager = GetMonoManager())
            if (MonoScript* script = manager->FindScriptByClass(walkedClass))
                context = script->GetInstanceID();
    }
    LogOutput(message.c_str(), 0, "", 67, 1, context, 0);
}

// The new command is zeroed, so members a caller does not set are null or 0. The returned
// reference points into the vector and is good only until the next append.
ScriptFieldCommand& AppendScriptFieldCommand(ScriptFieldCommandList& list)
{
    ScriptFieldCommand command;
    std::memset(static_cast<void*>(&command), 0, sizeof(command));
    list.commands.push_back(command);
    return list.commands.back();
}

std::atomic<ScriptingClassPtr (*)()> g_NeededReferenceAttribute{nullptr};

bool IsNeededReferenceField(ScriptingFieldPtr field)
{
    // The acquire load pairs with the release store in SetNeededReferenceAttribute. Until a
    // resolver has been set, no field counts as needed.
    ScriptingClassPtr (*resolve)() = g_NeededReferenceAttribute.load(std::memory_order_acquire);
    if (resolve == nullptr || field == nullptr)
        return false;
    ScriptingClassPtr attribute = resolve();
    return attribute != nullptr && ScriptingFieldHasAttribute(field, attribute);
}

// Fills what array, nested and plain commands have in common. The value class and kind start as
// those of the field itself; for arrays AddArrayFieldCommand replaces them with those of the
// element.
void FillCommandHeader(ScriptFieldCommandData& data, const ScriptFieldInfo& info)
{
    data.field = info.field;
    data.fieldName = info.name;
    data.typeName = info.fieldClass != nullptr ? ScriptingClassGetName(info.fieldClass) : "";
    data.fieldClass = info.fieldClass;
    data.fieldKind = info.kind;
    data.offset = ScriptingFieldGetOffset(info.field);
    data.metaFlags = info.metaFlags;
    data.valueClass = info.fieldClass;
    data.valueKind = info.kind;
    data.scriptKind = kScriptFieldNone;
    data.needed = IsNeededReferenceField(info.field) ? 1 : 0;
}

// Copying is enough because a command refers to its sub commands by count and position, not by
// index or pointer, so a block stays valid wherever it is placed as a whole.
void AppendCommands(ScriptFieldCommandList& list, const ScriptFieldCommandList& from)
{
    for (const ScriptFieldCommand& command : from.commands)
        list.commands.push_back(command);
}

// A callback command for OnBeforeSerialize or OnAfterDeserialize when the class
// implements the callback interface and the method resolves.
void AddCallbackCommand(ScriptFieldCommandList& list, ScriptingClassPtr klass, const CommonScriptingClasses& common,
                        const ScriptBackendHandlers& handlers, bool before)
{
    // A back end may leave the callback handler null, and its lists then hold no callbacks.
    if (handlers.callbackCommand == nullptr || !DerivesFrom(klass, common.iSerializationCallbackReceiver))
        return;
    ScriptingMethodPtr interfaceMethod = before ? common.onBeforeSerialize : common.onAfterDeserialize;
    if (interfaceMethod.IsNull())
        return;
    // A throw-away instance (no constructor runs) resolves the implementation.
    ScriptingObjectPtr probe = ScriptingObjectNew(klass);
    if (probe == nullptr)
        return;
    // The lookup starts from the interface method and the object's real class, so it finds the
    // override that applies to klass.
    ScriptingMethodPtr method = ScriptingObjectGetVirtualMethod(probe, interfaceMethod);
    if (method.IsNull())
        return;
    ScriptFieldCommand& command = AppendScriptFieldCommand(list);
    command.handler = handlers.callbackCommand;
    command.data.callbackMethod = method;
    command.data.isBefore = before ? 1 : 0;
    command.data.isAfter = before ? 0 : 1;
}

// Expects info to be the element's, with its depth already raised by the caller, and raises it
// once more for the element's fields. A list of objects in a class at depth 0 therefore compiles
// its elements at depth 2, where a plain nested object is compiled at depth 1.
void AddNestedObjectArrayCommand(const ScriptFieldInfo& info, ScriptFieldCommandList& list, ScriptFieldCommandData data,
                                 const ScriptBackendHandlers& handlers, ScriptingClassPtr elementClass)
{
    if (!IsSerializableScriptClass(elementClass) || handlers.nestedObjectArray == nullptr)
        return;
    ScriptCommandBuilder builder;
    builder.klass = elementClass;
    builder.objectClass = elementClass;
    builder.common = info.common;
    builder.depth = info.depth + 1;
    builder.key = ScriptBackendKey(info.key);
    // The element list keeps its own depth-error flag: an error inside the
    // elements is reported once per array field.
    ScriptFieldCommandList elements;
    BuildScriptFieldCommands(builder, elements, false);
    // Under a references only key, an element class that yields no commands gets no array command
    // either. Callback commands count here too, so a class with callbacks is kept even without
    // references.
    if ((info.key & kScriptKeyReferencesOnly) != 0 && elements.commands.empty())
        return;
    data.elementConverter = handlers.nestedObjectArray;
    // The count covers the whole flattened block, not just the direct fields. An element with an
    // int and a nested struct of two floats gives 1 + (1 + 2) = 4 commands, callbacks aside.
    data.subCommandCount = int32_t(elements.commands.size());
    data.elementTypeName = ScriptingClassGetName(elementClass);
    // The parent goes in before its elements, because its handler takes the commands that directly
    // follow it. The elements were compiled into a list of their own so that their count is known
    // by now.
    ScriptFieldCommand& command = AppendScriptFieldCommand(list);
    command.handler = handlers.arrayCommand;
    command.data = data;
    AppendCommands(list, elements);
}

void AddArrayFieldCommand(const ScriptFieldInfo& info, ScriptFieldCommandList& list, const ScriptBackendHandlers& handlers)
{
    // The element class: of the array type, or of the list's backing array.
    ScriptingClassPtr elementClass = nullptr;
    if (info.kind == kScriptingTypeSzArray)
        elementClass = ScriptingTypeGetClassOrElementClass(info.type);
    else if (ScriptingFieldPtr backing = GetListBackingArrayField(info.fieldClass))
        elementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(backing));
    // A type without a known element class, or a back end without an array command, leaves the
    // field out.
    if (elementClass == nullptr || handlers.arrayCommand == nullptr)
        return;
    const int elementKind = ScriptingTypeGetKind(ScriptingClassGetType(elementClass));

    ScriptFieldCommandData data;
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    FillCommandHeader(data, info);
    // From here on the command describes the element: handlers size the array and check references
    // by valueClass, while fieldClass remains the array or list.
    data.valueClass = elementClass;
    data.valueKind = elementKind;

    ScriptFieldInfo elementInfo = info;
    elementInfo.depth = info.depth + 1;
    bool hasReferences = false;
    // The kind is chosen from the element, but the field is passed along so that a message about
    // an unsupported enum can name it.
    const int kind = SelectScriptFieldKind(elementClass, elementKind, info.field, data.metaFlags, hasReferences, *info.common);
    if (kind != kScriptFieldNone)
    {
        // The element converter does the work on the contents, so a kind without one in this back
        // end gets no command.
        if (handlers.elementConverters[kind] == nullptr)
            return;
        if ((info.key & kScriptKeyReferencesOnly) != 0 && !hasReferences)
            return;
        data.scriptKind = kind;
        data.elementConverter = handlers.elementConverters[kind];
        ScriptFieldCommand& command = AppendScriptFieldCommand(list);
        command.handler = handlers.arrayCommand;
        command.data = data;
        return;
    }
    // An array whose elements are arrays themselves, such as int[][], matches neither kind and is
    // left out.
    if (elementKind == kScriptingTypeValueType || elementKind == kScriptingTypeClass)
        AddNestedObjectArrayCommand(elementInfo, list, data, handlers, elementClass);
}

// Tries three forms in order: array or list, a kind with a handler of its own, then a nested
// object made of its fields. A class that has its own kind is therefore never opened up field by
// field, even if it is serializable.
void AddScriptFieldCommands(const ScriptFieldInfo& info, ScriptFieldCommandList& list, const ScriptBackendHandlers& handlers)
{
    if (IsArrayOrListClass(info.fieldClass, info.kind))
    {
        AddArrayFieldCommand(info, list, handlers);
        return;
    }
    ScriptFieldCommandData data;
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    FillCommandHeader(data, info);
    bool hasReferences = false;
    const int kind = SelectScriptFieldKind(info.fieldClass, info.kind, info.field, data.metaFlags, hasReferences, *info.common);
    if (kind != kScriptFieldNone)
    {
        // A kind this back end has no handler for gets no command.
        if (handlers.fieldHandlers[kind] == nullptr)
            return;
        if ((info.key & kScriptKeyReferencesOnly) != 0 && !hasReferences)
            return;
        data.scriptKind = kind;
        ScriptFieldCommand& command = AppendScriptFieldCommand(list);
        command.handler = handlers.fieldHandlers[kind];
        command.data = data;
        return;
    }
    // What remains must be a struct or class of a loaded script assembly, and the back end must
    // support nested objects.
    if ((info.kind != kScriptingTypeValueType && info.kind != kScriptingTypeClass) || !IsSerializableScriptClass(info.fieldClass) ||
        handlers.nestedObjectCommand == nullptr)
        return;
    ScriptCommandBuilder builder;
    builder.klass = info.fieldClass;
    builder.objectClass = info.fieldClass;
    builder.common = info.common;
    builder.depth = info.depth + 1;
    builder.key = ScriptBackendKey(info.key);
    ScriptFieldCommandList nested;
    // The flag is handed down and, below, back up, so a chain of nested objects reports the depth
    // limit once rather than once per level.
    nested.depthErrorReported = list.depthErrorReported;
    BuildScriptFieldCommands(builder, nested, false);
    // A nested object without commands is still kept under other keys: its node exists in the data
    // even with no fields in it. Under a references only key it is dropped.
    if (!((info.key & kScriptKeyReferencesOnly) != 0 && nested.commands.empty()))
    {
        data.subCommandCount = int32_t(nested.commands.size());
        ScriptFieldCommand& command = AppendScriptFieldCommand(list);
        command.handler = handlers.nestedObjectCommand;
        command.data = data;
        AppendCommands(list, nested);
    }
    // Done even when the nested object itself was dropped, so that the report is not repeated for
    // later fields.
    if (nested.depthErrorReported)
        list.depthErrorReported = 1;
}
} // namespace

bool IsSerializableScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    if ((ScriptingClassGetFlags(klass) & 0x2000) == 0 || ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    // Classes of the core library are turned down, and so are those of images the manager has no
    // index for. Without a manager no class is serializable.
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == ScriptingGetCorlib())
        return false;
    MonoManager* manager = GetMonoManager();
    return manager != nullptr && manager->GetAssemblyIndex(image) != -1;
}

bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr walkedClass, int depth, ScriptFieldInfo& info,
                                const CommonScriptingClasses& common)
{
    // Set before the first test, because FillCommandHeader later copies the flags from info into
    // the command.
    info.metaFlags = kScriptFieldMetaFlag;
    if ((info.flags & (0x10 | 0x20 | 0x80)) != 0)
        return false;
    if (info.fieldClass == nullptr)
        return false;
    // Delegates are left out, and so is a field whose type is the very class declaring it, such as
    // a Node field inside Node, which would nest without end. Engine objects are exempt, as they
    // are stored as references and not opened up. Longer cycles are stopped by the depth limit
    // below.
    if (info.kind == kScriptingTypeClass)
    {
        if (DerivesFrom(info.fieldClass, common.multicastDelegate))
            return false;
        if (info.fieldClass == ScriptingFieldGetParent(info.field) && !DerivesFrom(info.fieldClass, common.engineObject))
            return false;
    }
    if (info.kind == kScriptingTypeSzArray)
    {
        ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(info.type);
        if (DerivesFrom(element, common.multicastDelegate))
            return false;
    }
    // Only types that could nest deeper are cut off: at the limit, numbers, strings and structs
    // still pass. The flag in the list keeps several such fields from logging the same message
    // again.
    if (depth >= kScriptFieldMaxDepth && (info.kind == kScriptingTypeClass || IsArrayOrListClass(info.fieldClass, info.kind)))
    {
        if (!list.depthErrorReported)
        {
            ReportDepthLimit(walkedClass);
            list.depthErrorReported = 1;
        }
        return false;
    }
    // Names with a dot are turned down, as are fields without a name.
    if (info.name == nullptr || std::strchr(info.name, '.') != nullptr)
        return false;
    if (ScriptingFieldIsPublic(info.flags))
        return true;
    // The attribute is looked up on the class being walked. Base classes are walked on their own,
    // so an attribute on a derived class does not bring in the private fields of its base.
    if (common.serializePrivateVariables != nullptr && ScriptingClassHasAttribute(walkedClass, common.serializePrivateVariables))
        return true;
    // The last way in for a private field is an attribute on the field itself; without that
    // attribute class, private fields stay out.
    return common.serializeField != nullptr && ScriptingFieldHasAttribute(info.field, common.serializeField);
}

// Maps a type to the kind that indexes the handler tables, or to kScriptFieldNone when the caller
// should try it as a nested object. It adds to metaFlags but never clears any, and sets
// hasReferences for the kinds that survive a references only key.
int SelectScriptFieldKind(ScriptingClassPtr klass, int typeCode, ScriptingFieldPtr field, uint32_t& metaFlags, bool& hasReferences,
                          const CommonScriptingClasses& common)
{
    hasReferences = false;
    if (typeCode >= 2 && typeCode <= 14)
    {
        static const int kPrimitive[] = {kScriptFieldBool,   kScriptFieldChar,   kScriptFieldSByte,  kScriptFieldByte,
                                         kScriptFieldInt16,  kScriptFieldUInt16, kScriptFieldInt32,  kScriptFieldUInt32,
                                         kScriptFieldInt64,  kScriptFieldUInt64, kScriptFieldSingle, kScriptFieldDouble,
                                         kScriptFieldString};
        if (typeCode == 2)
            metaFlags |= kScriptFieldBoolMetaFlag;
        else if (typeCode == 3)
            metaFlags |= kScriptFieldCharMetaFlag;
        // The table starts at code 2, so the index is the code minus 2: code 2 gives Bool, code 8
        // gives Int32 at index 6 and code 14 gives String at index 12.
        return kPrimitive[typeCode - 2];
    }
    if (klass == nullptr)
        return kScriptFieldNone;
    const struct
    {
        ScriptingClassPtr klass;
        int kind;
    } valueClasses[] = {
        {common.vector3, kScriptFieldVector3},       {common.vector2, kScriptFieldVector2},
        {common.vector4, kScriptFieldVector4},       {common.rect, kScriptFieldRect},
        {common.quaternion, kScriptFieldQuaternion}, {common.matrix4x4, kScriptFieldMatrix4x4},
        {common.bounds, kScriptFieldBounds},         {common.color, kScriptFieldColor},
        {common.color32, kScriptFieldColor32},       {common.layerMask, kScriptFieldLayerMask},
    };
    // These are matched by exact class, ahead of the enum and nested object tests, so engine
    // values use their own handlers instead of being walked field by field.
    for (const auto& entry : valueClasses)
        if (entry.klass != nullptr && klass == entry.klass)
            return entry.kind;
    if (ScriptingClassIsEnum(klass))
    {
        // Enums are handled as their underlying integer, with codes numbered as in the table
        // above: 8 is Int32 and 5 is Byte. An enum over any other type, such as short, is logged
        // and gets no kind.
        ScriptingTypePtr base = ScriptingClassEnumBaseType(klass);
        const int baseKind = base != nullptr ? ScriptingTypeGetKind(base) : 0;
        if (baseKind == 8)
            return kScriptFieldInt32;
        if (baseKind == 5)
            return kScriptFieldByte;
        std::string message = field != nullptr ? FormatUnsupportedEnumTypeMessage(field) : std::string("Unsupported enum type");
        LogOutput(message.c_str(), 0, "", 190, 1, 0, 0);
        return kScriptFieldNone;
    }
    if (common.animationCurve != nullptr && klass == common.animationCurve)
        return kScriptFieldAnimationCurve;
    if (common.gradient != nullptr && klass == common.gradient)
        return kScriptFieldGradient;
    if (common.rectOffset != nullptr && klass == common.rectOffset)
        return kScriptFieldRectOffset;
    // A style has its own kind but also holds references, so it must be flagged or a references
    // only list would leave it out.
    if (common.guiStyle != nullptr && klass == common.guiStyle)
    {
        hasReferences = true;
        return kScriptFieldGUIStyle;
    }
    // Unlike the tests above, this one takes derived classes as well, since a field of any engine
    // object class is stored as a reference.
    if (typeCode == kScriptingTypeClass && DerivesFrom(klass, common.engineObject))
    {
        hasReferences = true;
        return kScriptFieldObjectReference;
    }
    return kScriptFieldNone;
}

// Appends commands in the order they must run: the callback before serialization, the fields of
// the base classes, the fields of this class, then the callback after deserialization. With isBase
// set only fields are added. The list is appended to, never cleared.
void BuildScriptFieldCommands(const ScriptCommandBuilder& builder, ScriptFieldCommandList& list, bool isBase)
{
    // The low byte of the key selects the back end. The full key is passed on, because the
    // references only flag is tested while fields are added.
    const ScriptBackendHandlers* handlers = GetScriptBackendHandlers(uint8_t(builder.key & 0xff));
    if (handlers == nullptr || builder.klass == nullptr || builder.common == nullptr)
        return;
    const CommonScriptingClasses& common = *builder.common;
    // Callbacks are added for the outermost class only. They are resolved by virtual lookup, so
    // adding them for each base as well would call the same method more than once.
    if (!isBase)
        AddCallbackCommand(list, builder.klass, common, *handlers, true);

    ScriptingClassPtr parent = ScriptingClassGetParent(builder.klass);
    // The walk up stops below the engine's script base classes and the root object class, whose
    // own fields are not script data. Base fields come first: for C deriving from B deriving from
    // A, the order is A, B, C.
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject && parent != common.systemObject)
    {
        ScriptCommandBuilder base = builder;
        base.klass = parent;
        BuildScriptFieldCommands(base, list, true);
    }

    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(builder.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptFieldInfo info;
        info.field = field;
        info.type = ScriptingFieldGetType(field);
        info.fieldClass = ScriptingClassFromType(info.type);
        info.kind = ScriptingTypeGetKind(info.type);
        info.flags = ScriptingFieldGetFlags(field);
        info.name = ScriptingFieldGetName(field);
        info.key = builder.key;
        info.depth = builder.depth;
        info.common = builder.common;
        // Runs before any command is made, as it also fills in the meta flags of info.
        if (ShouldSerializeScriptField(list, builder.klass, builder.depth, info, common))
            AddScriptFieldCommands(info, list, *handlers);
    }

    if (!isBase)
        AddCallbackCommand(list, builder.klass, common, *handlers, false);
}

// ---------------------------------------------------------------------------
// The cache of compiled lists

namespace
{
// The keys a table holds, in the order they are built. Back ends without
// handlers yet are skipped (their transfers compile per call).
const ScriptBackendKey kCachedKeys[] = {kScriptBackendStreamRead, kScriptBackendStreamWrite, kScriptBackendGenerateTypeTree,
                                        kScriptKeyRemapReferences, kScriptBackendSafeRead};

// The flag is passed in and out, so a depth error met while compiling one key is not logged again
// for the next keys of the same class.
ScriptCommandTable* BuildScriptCommandTable(ScriptingClassPtr klass, const CommonScriptingClasses& common, uint8_t& reported)
{
    ScriptCommandTable* table = QuarnNew<ScriptCommandTable>(kMemMono);
    if (table == nullptr)
        return nullptr;
    for (ScriptBackendKey key : kCachedKeys)
    {
        if (GetScriptBackendHandlers(uint8_t(key & 0xff)) == nullptr)
            continue;
        ScriptFieldCommandList list;
        list.depthErrorReported = reported;
        ScriptCommandBuilder builder;
        builder.klass = klass;
        builder.objectClass = klass;
        builder.common = &common;
        builder.key = key;
        BuildScriptFieldCommands(builder, list, false);
        if (list.depthErrorReported)
            reported = 1;
        // Entries are filled without a bounds check, so the table must have room for every key in
        // kCachedKeys; adding a key there may need a larger table.
        ScriptCommandTable::Entry& entry = table->entries[table->count++];
        entry.key = key;
        // The commands are swapped into the table, not copied.
        entry.list.commands.swap(list.commands);
    }
    return table;
}
} // namespace

// The returned list belongs to the table in the cache, so it must not be changed or freed and is
// good only as long as that table. Null means the caller has to compile a list itself, for example
// for a key the table does not hold.
const ScriptFieldCommandList* GetScriptCommandList(MonoScriptCache* cache, ScriptBackendKey key, uint8_t& reported)
{
    if (cache == nullptr || cache->klass == nullptr)
        return nullptr;
    MonoManager* manager = GetMonoManager();
    // The table is written and published by one thread and read by others without a lock. The
    // acquire load makes sure that whoever sees the pointer also sees the finished entries.
    std::atomic_ref<ScriptCommandTable*> published(cache->commandTable);
    ScriptCommandTable* table = published.load(std::memory_order_acquire);
    if (table == nullptr)
    {
        if (manager == nullptr)
            return nullptr;
        ScriptCommandTable* built = BuildScriptCommandTable(cache->klass, manager->GetCommonClasses(), reported);
        if (built == nullptr)
            return nullptr;
        ScriptCommandTable* expected = nullptr;
        // Two threads may both compile a table, but only the first exchange from null succeeds. On
        // failure, expected holds the winner's table, so the loser can drop its own, which no
        // other thread has seen.
        if (published.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            table = built;
        else
        {
            // Another thread published first: its table is the one.
            DestroyScriptCommandTable(built);
            table = expected;
        }
    }
    for (int32_t i = 0; i < table->count; ++i)
        if (table->entries[i].key == key)
            return &table->entries[i].list;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Running lists

void RunScriptFieldSubCommands(const ScriptFieldCursor& cursor, void* visitor, ScriptFieldTransferState& state)
{
    state.visitor = visitor;
    state.cursor = cursor;
    // The cursor sits in the state, not in a local variable, so a handler can move it past its sub
    // commands.
    while (state.cursor.next != state.cursor.end)
    {
        // The cursor moves on before the handler runs, so a parent handler finds its first sub
        // command at cursor.next.
        const ScriptFieldCommand* command = state.cursor.next++;
        command->handler(command->data, state);
    }
}

// An empty list gives a cursor whose next and end are equal, so no handler is called.
void RunScriptFieldCommands(const ScriptFieldCommandList& list, void* visitor, ScriptFieldTransferState& state)
{
    ScriptFieldCursor cursor;
    cursor.begin = list.commands.data();
    cursor.next = cursor.begin;
    cursor.end = cursor.begin + list.commands.size();
    RunScriptFieldSubCommands(cursor, visitor, state);
}

ScriptFieldCursor TakeScriptFieldSubCommands(ScriptFieldTransferState& state, int32_t count)
{
    ScriptFieldCursor sub;
    sub.begin = state.cursor.next;
    const ptrdiff_t left = state.cursor.end - state.cursor.next;
    // The count is held to what the cursor has left: 5 asked with 3 left takes 3, and a negative
    // count takes none. The sub range thus never runs past the end of the list.
    const ptrdiff_t take = count < 0 ? 0 : (count > left ? left : count);
    sub.next = sub.begin;
    sub.end = sub.begin + take;
    // Moves the caller's walk past the block; the returned range is an independent copy that can
    // be run once per array element.
    state.cursor.next = sub.end;
    return sub;
}

// Unlike a bare ScriptingObjectNew, this runs the default constructor, so fields absent from the
// data hold the defaults of their class.
ScriptingObjectPtr NewConstructedScriptObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (object != nullptr)
        ScriptingInvokeDefaultConstructor(object);
    return object;
}

// Sets up the state for running a nested object's sub commands. It returns false only when the
// field belongs to an object and no instance could be had; a null base together with true means
// there is nothing to read or write.
bool LocateNestedObject(const ScriptFieldCommandData& data, const ScriptFieldTransferState& state, ScriptFieldTransferState& target)
{
    target = ScriptFieldTransferState();
    target.visitor = state.visitor;
    target.objectClass = data.fieldClass;
    const bool isValue = data.fieldKind == kScriptingTypeValueType;
    if (state.base != nullptr)
    {
        // A struct lies inside its parent, so the target points straight into the parent's memory
        // and its handlers change the parent in place.
        if (isValue)
        {
            target.isObject = 0;
            target.base = state.FieldAddress(data.offset);
            return true;
        }
        ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(state.FieldAddress(data.offset));
        // A null class field gets a constructed instance stored in the parent, whichever back end
        // is running, so the sub commands have an object to work on.
        if (*slot == nullptr)
            *slot = NewConstructedScriptObject(data.fieldClass);
        target.isObject = 1;
        target.base = *slot;
        return target.base != nullptr;
    }
    // Without an object (a type description): a struct has no target, a
    // class gets an unconstructed instance that is stored nowhere.
    target.isObject = 1;
    target.base = isValue ? nullptr : ScriptingObjectNew(data.fieldClass);
    return true;
}

void MakeScriptPPtrTypeName(ScriptingClassPtr klass, char* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return;
    const char* name = klass != nullptr ? ScriptingClassGetName(klass) : "";
    std::string text = std::string("PPtr<$") + name + ">";
    // The added 1 is for the closing zero. For Transform the name takes 16 characters and 17
    // bytes; with a buffer of 12 it is cut to 10 characters and the bracket added, giving
    // PPtr<$Tran> and the zero.
    if (text.size() + 1 > bufferSize)
    {
        // Keep the closing bracket: cut the class name instead.
        text.resize(bufferSize - 2);
        text.push_back('>');
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// The silent form: an ID of 0, an object that cannot be found and an object of the wrong class all
// give null without a message. The overload below that takes a source reports such cases.
ScriptingObjectPtr ScriptFieldReferenceToObject(int instanceID, int flags, ScriptingClassPtr expectedClass)
{
    if (instanceID == 0)
        return nullptr;
    ScriptingObjectPtr object = InstanceIDToScriptingObject(instanceID, flags);
    if (object == nullptr)
        return nullptr;
    // A reference to an object of another class is never stored in the field.
    if (expectedClass != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), expectedClass))
        return nullptr;
    return object;
}

void SetNeededReferenceAttribute(ScriptingClassPtr (*resolve)())
{
    g_NeededReferenceAttribute.store(resolve, std::memory_order_release);
}

// The reporting form, used by the safe read handlers. A stored none is reported only for a needed
// field read from a file, and a wrong class in any read; a named object that is not found gives
// null without a message here.
ScriptingObjectPtr ScriptFieldReferenceToObject(int instanceID, bool storedNone, int flags,
                                                const ScriptFieldCommandData& data, const CacheReaderBase* source)
{
    ScriptingObjectPtr object = instanceID != 0 ? InstanceIDToScriptingObject(instanceID, flags) : nullptr;
    if (object == nullptr)
    {
        // Only stored bytes of a file are data (a read of memory holds
        // instance IDs, not places in a file): an object made at run time
        // may hold none until its script sets one.
        if (storedNone && data.needed != 0 && source != nullptr && source->ReadsAFile())
            ReportDamagedStoredValue(source, data.fieldName, "no object, where its script needs one: it reads as null");
        return nullptr;
    }
    // Without a declared class there is nothing to check against, so the object is taken as it is.
    if (data.valueClass == nullptr)
        return object;
    ScriptingClassPtr actual = ScriptingObjectGetClass(object);
    if (ScriptingClassIsSubclassOf(actual, data.valueClass))
        return object;
    // Names may be null and are replaced in the message, since appending a null pointer to a
    // std::string is undefined.
    const char* actualName = actual != nullptr ? ScriptingClassGetName(actual) : nullptr;
    const char* expectedName = ScriptingClassGetName(data.valueClass);
    ReportDamagedStoredValue(source, data.fieldName,
                             std::string("a reference to an object of the class ") +
                                 (actualName != nullptr ? actualName : "(none)") + ", not a " +
                                 (expectedName != nullptr ? expectedName : "(none)") + ": it reads as null");
    return nullptr;
}

namespace
{
// Shared by all overloads. The visitor goes on as an untyped pointer to V, so the key must name
// the back end whose handlers cast back to exactly that type.
template<class V>
void TransferScriptInstanceWith(ScriptBackendKey key, V& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                MonoScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    uint8_t reported = 0;
    const ScriptFieldCommandList* list = GetScriptCommandList(cache, key, reported);
    // Declared outside the branch, because list may point to it and it has to last until the
    // commands have run.
    ScriptFieldCommandList temporary;
    // Reached without a cache, or when the table has no list for the key. The compiled list then
    // serves this one transfer, and a depth error in it is logged again each time.
    if (list == nullptr)
    {
        MonoManager* manager = GetMonoManager();
        if (manager == nullptr)
            return;
        ScriptCommandBuilder builder;
        builder.klass = klass;
        builder.objectClass = klass;
        builder.common = &manager->GetCommonClasses();
        builder.key = key;
        BuildScriptFieldCommands(builder, temporary, false);
        list = &temporary;
    }
    ScriptFieldTransferState state;
    state.isObject = 1;
    state.base = instance;
    state.objectClass = klass;
    RunScriptFieldCommands(*list, &visitor, state);
}
} // namespace

void TransferScriptInstance(StreamReadVisitorT<false>& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache)
{
    TransferScriptInstanceWith(kScriptBackendStreamRead, visitor, instance, klass, cache);
}

void TransferScriptInstance(StreamReadVisitorT<true>& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache*)
{
    // Data of the other byte order is rare: its list is compiled per transfer.
    TransferScriptInstanceWith(kScriptBackendSwappedRead, visitor, instance, klass, nullptr);
}

void TransferScriptInstance(StreamWriteVisitor& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptInstanceWith(kScriptBackendStreamWrite, visitor, instance, klass, cache);
}

void TransferScriptInstance(TypeTreeGenerateVisitor& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache)
{
    TransferScriptInstanceWith(kScriptBackendGenerateTypeTree, visitor, instance, klass, cache);
}

void TransferScriptInstance(SafeReadVisitor& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    TransferScriptInstanceWith(kScriptBackendSafeRead, visitor, instance, klass, cache);
}

void TransferScriptInstance(PPtrRemapVisitor& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache)
{
    // The key differs from the plain back end number handed to AddScriptWrapperHandlers: it is the
    // one listed in kCachedKeys, so the cached list is found.
    TransferScriptInstanceWith(kScriptKeyRemapReferences, visitor, instance, klass, cache);
}
