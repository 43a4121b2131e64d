#pragma once
// Serialization of the fields of managed script instances.
//
// A script class has no transfer function of its own, so it is compiled once
// per transfer back end into a flat list of commands, one or more per
// serialized field, and the list runs against the managed object and the
// back end's visitor whenever the owning component is transferred. Nested
// serializable objects are inlined: their commands follow the command of the
// field that holds them. The lists of the common back ends are cached in the
// script's MonoScriptCache (ScriptCommandTable).
#include "core/memory/DynamicArray.h"
#include "scripting/ScriptingTypes.h"
#include <cstddef>
#include <cstdint>

class CacheReaderBase;

struct CommonScriptingClasses;
struct MonoScriptCache;
struct ManagedArrayRef;
class StreamWriteVisitor;
class PPtrRemapVisitor;
class TypeTreeGenerateVisitor;
class SafeReadVisitor;
template<bool kSwap>
class StreamReadVisitorT;

// Back end (low byte) and mode (high byte 1: only fields that can hold
// engine-object references get commands).
typedef uint16_t ScriptBackendKey;
enum ScriptBackend : uint8_t
{
    kScriptBackendStreamRead = 1,
    kScriptBackendSwappedRead = 2,
    kScriptBackendStreamWrite = 3,
    kScriptBackendSafeRead = 5,
    kScriptBackendGenerateTypeTree = 6,
    kScriptBackendRemapReferences = 7,
};
enum : uint16_t
{
    kScriptKeyReferencesOnly = 0x100,
    kScriptKeyRemapReferences = kScriptBackendRemapReferences | kScriptKeyReferencesOnly,
};

// Every script field carries this meta flag; booleans and chars add theirs.
enum : uint32_t
{
    kScriptFieldMetaFlag = 0x800,
    kScriptFieldBoolMetaFlag = 0x100,
    kScriptFieldCharMetaFlag = 0x2000000,
};

// Deeper than this, class-typed, array and list fields are left out.
enum { kScriptFieldMaxDepth = 8 };

// The classification of a field (or of an array's element).
enum ScriptFieldKind
{
    kScriptFieldBool,
    kScriptFieldChar,
    kScriptFieldSByte,
    kScriptFieldByte,
    kScriptFieldInt16,
    kScriptFieldUInt16,
    kScriptFieldInt32,
    kScriptFieldUInt32,
    kScriptFieldInt64,
    kScriptFieldUInt64,
    kScriptFieldSingle,
    kScriptFieldDouble,
    kScriptFieldString,
    kScriptFieldVector2,
    kScriptFieldVector3,
    kScriptFieldVector4,
    kScriptFieldRect,
    kScriptFieldQuaternion,
    kScriptFieldMatrix4x4,
    kScriptFieldBounds,
    kScriptFieldColor,
    kScriptFieldColor32,
    kScriptFieldLayerMask,
    kScriptFieldAnimationCurve,
    kScriptFieldGradient,
    kScriptFieldRectOffset,
    kScriptFieldGUIStyle,
    kScriptFieldObjectReference,
    kScriptFieldKindCount,
    kScriptFieldNone = -1,
};

struct ScriptFieldCommandData;
struct ScriptFieldTransferState;
typedef void (*ScriptFieldHandler)(const ScriptFieldCommandData& data, ScriptFieldTransferState& state);

struct ScriptFieldCommandData
{
    ScriptingFieldPtr field;
    const char* fieldName;
    const char* typeName;
    ScriptingClassPtr fieldClass;
    int32_t fieldKind;
    // Byte offset of the field in its object, object header included.
    int32_t offset;
    uint32_t metaFlags;
    // The class whose values the handler produces (for arrays the element class).
    ScriptingClassPtr valueClass;
    int32_t valueKind;
    // The element's ScriptFieldKind for array commands; the field's otherwise.
    int32_t scriptKind;
    const char* elementTypeName;
    ScriptFieldHandler elementConverter;
    // Nested objects and nested-object arrays: the commands that follow.
    int32_t subCommandCount;
    ScriptingMethodPtr callbackMethod;
    uint8_t isBefore;
    uint8_t isAfter;
    // A reference field (or reference array) whose script needs an object
    // in it: the field carries the attribute a game states for it.
    uint8_t needed;
};

struct ScriptFieldCommand
{
    ScriptFieldHandler handler;
    ScriptFieldCommandData data;
};

struct ScriptFieldCommandList
{
    dynamic_array<ScriptFieldCommand> commands{kMemDynamicArray};
    uint8_t depthErrorReported = 0;
};

struct ScriptFieldCursor
{
    const ScriptFieldCommand* begin = nullptr;
    const ScriptFieldCommand* next = nullptr;
    const ScriptFieldCommand* end = nullptr;
};

struct ScriptFieldTransferState
{
    // 1: base is a managed object; 0: base is a value stored in place.
    uint8_t isObject = 1;
    void* base = nullptr;
    ScriptingClassPtr objectClass = nullptr;
    ScriptFieldCursor cursor;
    void* visitor = nullptr;
    ManagedArrayRef* arraySlot = nullptr;

    // The address of a field of the current object.
    void* FieldAddress(int32_t offset) const
    {
        return static_cast<char*>(base) + offset - (isObject ? 0 : 16);
    }
};

// The handlers of one back end.
struct ScriptBackendHandlers
{
    ScriptFieldHandler fieldHandlers[kScriptFieldKindCount];
    ScriptFieldHandler elementConverters[kScriptFieldKindCount];
    ScriptFieldHandler arrayCommand;
    ScriptFieldHandler nestedObjectCommand;
    ScriptFieldHandler nestedObjectArray;
    ScriptFieldHandler callbackCommand;
};
// The handlers of a back end (low byte of the key); null for a back end that
// has none.
const ScriptBackendHandlers* GetScriptBackendHandlers(uint8_t backend);
// Adds the handlers of the wrapper kinds (AnimationCurve, Gradient,
// RectOffset, GUIStyle) of a back end; only GUIStyle has remap handlers.
void AddScriptWrapperHandlers(ScriptBackendHandlers& handlers, uint8_t backend);
// Fewest bytes the streamed form of a wrapper kind takes (0 for other kinds).
size_t ScriptWrapperMinimumEncodedSize(int kind);

struct ScriptFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    ScriptingTypePtr type = nullptr;
    int32_t kind = 0;
    int32_t flags = 0;
    const char* name = nullptr;
    uint32_t key = 0;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const CommonScriptingClasses* common = nullptr;
};

struct ScriptCommandBuilder
{
    ScriptingClassPtr klass = nullptr;
    ScriptingClassPtr objectClass = nullptr;
    const CommonScriptingClasses* common = nullptr;
    int32_t depth = 0;
    ScriptBackendKey key = 0;
};

// True for a class whose instances are serialized inline: marked
// serializable, neither abstract nor an interface, from one of the scripting
// manager's assemblies and not from the core library.
bool IsSerializableScriptClass(ScriptingClassPtr klass);
bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr walkedClass, int depth, ScriptFieldInfo& info,
                                const CommonScriptingClasses& common);
// The kind of a field's value (class and type code), or kScriptFieldNone.
// Adds the kind's meta flags and reports whether the kind can hold
// references. Unsupported enums are reported with the field's name.
int SelectScriptFieldKind(ScriptingClassPtr klass, int typeCode, ScriptingFieldPtr field, uint32_t& metaFlags,
                          bool& hasReferences, const CommonScriptingClasses& common);
void BuildScriptFieldCommands(const ScriptCommandBuilder& builder, ScriptFieldCommandList& list, bool isBase);

// The cached list of the key, building the cache's table on first use; null
// without a cache or for a key the table does not hold.
const ScriptFieldCommandList* GetScriptCommandList(MonoScriptCache* cache, ScriptBackendKey key, uint8_t& reported);

// Runs a whole list, or the commands a cursor covers.
void RunScriptFieldCommands(const ScriptFieldCommandList& list, void* visitor, ScriptFieldTransferState& state);
void RunScriptFieldSubCommands(const ScriptFieldCursor& cursor, void* visitor, ScriptFieldTransferState& state);
// Moves the state's cursor past n sub-commands and answers a cursor over them.
ScriptFieldCursor TakeScriptFieldSubCommands(ScriptFieldTransferState& state, int32_t count);

// The target of a nested-object command, created and stored when a class-typed
// field is null. False when there is nothing to run on.
bool LocateNestedObject(const ScriptFieldCommandData& data, const ScriptFieldTransferState& state,
                        ScriptFieldTransferState& target);
// A new instance with its parameterless constructor run (null when the class
// cannot be instantiated).
ScriptingObjectPtr NewConstructedScriptObject(ScriptingClassPtr klass);

// "PPtr<$" + class name + ">", the name cut so that the whole fits the buffer.
void MakeScriptPPtrTypeName(ScriptingClassPtr klass, char* buffer, size_t bufferSize);
// The managed object of an instance ID, screened by class: a stored reference
// to an object that is not of the expected class reads as null.
ScriptingObjectPtr ScriptFieldReferenceToObject(int instanceID, int flags, ScriptingClassPtr expectedClass);
// The object of a stored reference a script field's command reads from
// stored bytes: one to an object of another class than the field's declared
// class is damage of the bytes' file, named with the field (as an engine
// field's reference of the wrong class is), and reads as null; so is a stored
// reference that names no object (storedNone) in a field whose script needs
// one (the command's `needed`). (One the file cannot satisfy is named as
// such where it is read.)
ScriptingObjectPtr ScriptFieldReferenceToObject(int instanceID, bool storedNone, int flags,
                                                const ScriptFieldCommandData& data, const CacheReaderBase* source);

// The attribute a game marks its scripts' reference fields with when the
// script needs an object there (it uses the field without asking whether it
// holds one): a stored reference of such a field that names no object is
// damage of its file. None until a game states one.
void SetNeededReferenceAttribute(ScriptingClassPtr (*resolve)());

// The largest size a stored script number may have: a game states it for its
// scripts' numbers (distances, times, counts, colours), and a stored number
// past it is damage of its file (it reads as its default). Unbounded
// until a game states one; a bound that is not a positive number is none.
void SetMaxStoredScriptNumber(double limit);
double GetMaxStoredScriptNumber();

// The transfer of a script instance with one back end's visitor; the cache
// may be null. Nothing is done for a null instance or class.
void TransferScriptInstance(StreamReadVisitorT<false>& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache);
void TransferScriptInstance(StreamReadVisitorT<true>& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache);
void TransferScriptInstance(StreamWriteVisitor& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache);
void TransferScriptInstance(TypeTreeGenerateVisitor& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache);
void TransferScriptInstance(SafeReadVisitor& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache);
void TransferScriptInstance(PPtrRemapVisitor& visitor, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                            MonoScriptCache* cache);
