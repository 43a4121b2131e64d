#pragma once
#include "core/memory/MemoryMacros.h"
#include <cstddef>
#include <cstdint>

// The common-string block: the type and field names that repeat in every
// serialized object, one NUL-terminated text after the other. The serialized
// format names a text by its offset here (with bit 31 set), so these bytes
// must never change. The literal's own terminating NUL is the empty text at
// the end.
inline constexpr char kCommonStringBlock[] =
    "AABB" "\0" "AnimationClip" "\0" "AnimationCurve" "\0" "AnimationState" "\0" "Array" "\0" "Base" "\0"
    "BitField" "\0" "bitset" "\0" "bool" "\0" "char" "\0" "ColorRGBA" "\0" "Component" "\0" "data" "\0"
    "deque" "\0" "double" "\0" "dynamic_array" "\0" "FastPropertyName" "\0" "first" "\0" "float" "\0"
    "Font" "\0" "GameObject" "\0" "Generic Mono" "\0" "GradientNEW" "\0" "GUID" "\0" "GUIStyle" "\0"
    "int" "\0" "list" "\0" "long long" "\0" "map" "\0" "Matrix4x4f" "\0" "MdFour" "\0" "MonoBehaviour" "\0"
    "MonoScript" "\0" "m_ByteSize" "\0" "m_Curve" "\0" "m_EditorClassIdentifier" "\0" "m_EditorHideFlags" "\0"
    "m_Enabled" "\0" "m_ExtensionPtr" "\0" "m_GameObject" "\0" "m_Index" "\0" "m_IsArray" "\0" "m_IsStatic" "\0"
    "m_MetaFlag" "\0" "m_Name" "\0" "m_ObjectHideFlags" "\0" "m_PrefabInternal" "\0" "m_PrefabParentObject" "\0"
    "m_Script" "\0" "m_StaticEditorFlags" "\0" "m_Type" "\0" "m_Version" "\0" "Object" "\0" "pair" "\0"
    "PPtr<Component>" "\0" "PPtr<GameObject>" "\0" "PPtr<Material>" "\0" "PPtr<MonoBehaviour>" "\0"
    "PPtr<MonoScript>" "\0" "PPtr<Object>" "\0" "PPtr<Prefab>" "\0" "PPtr<Sprite>" "\0" "PPtr<TextAsset>" "\0"
    "PPtr<Texture>" "\0" "PPtr<Texture2D>" "\0" "PPtr<Transform>" "\0" "Prefab" "\0" "Quaternionf" "\0"
    "Rectf" "\0" "RectInt" "\0" "RectOffset" "\0" "second" "\0" "set" "\0" "short" "\0" "size" "\0"
    "SInt16" "\0" "SInt32" "\0" "SInt64" "\0" "SInt8" "\0" "staticvector" "\0" "string" "\0" "TextAsset" "\0"
    "TextMesh" "\0" "Texture" "\0" "Texture2D" "\0" "Transform" "\0" "TypelessData" "\0" "UInt16" "\0"
    "UInt32" "\0" "UInt64" "\0" "UInt8" "\0" "unsigned int" "\0" "unsigned long long" "\0" "unsigned short" "\0"
    "vector" "\0" "Vector2f" "\0" "Vector3f" "\0" "Vector4f" "\0" "m_ScriptingClassIdentifier" "\0";

inline constexpr size_t kCommonStringBlockSize = sizeof(kCommonStringBlock);
static_assert(kCommonStringBlockSize == 1043, "the common-string block is part of the file format");

// Offset of a text in the block (a whole entry), or -1.
constexpr int CommonStringOffset(const char* text)
{
    int offset = 0;
    while (offset < (int)kCommonStringBlockSize)
    {
        int i = 0;
        while (text[i] != '\0' && kCommonStringBlock[offset + i] == text[i])
            ++i;
        if (text[i] == '\0' && kCommonStringBlock[offset + i] == '\0')
            return offset;
        while (kCommonStringBlock[offset] != '\0')
            ++offset;
        ++offset;
    }
    return -1;
}

// True when the pointer lies inside the block.
inline bool IsCommonStringPointer(const char* p)
{
    return p >= kCommonStringBlock && p < kCommonStringBlock + kCommonStringBlockSize;
}

// Direct pointers to the entries that code names without a lookup; such names
// compare by pointer.
namespace CommonString
{
#define QUARN_COMMON_STRING(name, text) \
    inline constexpr const char* name = &kCommonStringBlock[CommonStringOffset(text)]; \
    static_assert(CommonStringOffset(text) >= 0, text " is in the block");
QUARN_COMMON_STRING(kBool, "bool")
QUARN_COMMON_STRING(kChar, "char")
QUARN_COMMON_STRING(kColorRGBA, "ColorRGBA")
QUARN_COMMON_STRING(kDouble, "double")
QUARN_COMMON_STRING(kFirst, "first")
QUARN_COMMON_STRING(kFloat, "float")
QUARN_COMMON_STRING(kInt, "int")
QUARN_COMMON_STRING(kMap, "map")
QUARN_COMMON_STRING(kPair, "pair")
QUARN_COMMON_STRING(kPPtrMaterial, "PPtr<Material>")
QUARN_COMMON_STRING(kPPtrObject, "PPtr<Object>")
QUARN_COMMON_STRING(kPPtrSprite, "PPtr<Sprite>")
QUARN_COMMON_STRING(kQuaternionf, "Quaternionf")
QUARN_COMMON_STRING(kRectf, "Rectf")
QUARN_COMMON_STRING(kSecond, "second")
QUARN_COMMON_STRING(kSet, "set")
QUARN_COMMON_STRING(kSInt16, "SInt16")
QUARN_COMMON_STRING(kSInt32, "SInt32")
QUARN_COMMON_STRING(kSInt64, "SInt64")
QUARN_COMMON_STRING(kSInt8, "SInt8")
QUARN_COMMON_STRING(kStaticVector, "staticvector")
QUARN_COMMON_STRING(kString, "string")
QUARN_COMMON_STRING(kUInt16, "UInt16")
QUARN_COMMON_STRING(kUInt32, "UInt32")
QUARN_COMMON_STRING(kUInt64, "UInt64")
QUARN_COMMON_STRING(kUInt8, "UInt8")
QUARN_COMMON_STRING(kUnsignedInt, "unsigned int")
QUARN_COMMON_STRING(kVector, "vector")
QUARN_COMMON_STRING(kVector2f, "Vector2f")
QUARN_COMMON_STRING(kVector3f, "Vector3f")
QUARN_COMMON_STRING(kVector4f, "Vector4f")
#undef QUARN_COMMON_STRING
// The empty text: the last byte of the block.
inline constexpr const char* kEmpty = &kCommonStringBlock[kCommonStringBlockSize - 1];
}

// ELF hash over the characters as signed bytes.
uint32_t CommonStringHash(const char* text);

// Lookup of texts in the block: 19 buckets of (hash, text) built at the
// registry's initialise step. Read-only once built.
class CommonStringTable
{
public:
    enum { kBucketCount = 19 };

    struct Entry
    {
        uint32_t hash;
        const char* text;
    };

    // A labelled array of entries.
    struct Bucket
    {
        Entry* data;
        MemLabelIdentifier label;
        size_t size;
        size_t capacity;
    };

    // The block's copy of an equal text, or null. A pointer that already lies
    // in the block is returned unchanged.
    const char* Find(const char* text) const;

    const Bucket& GetBucket(int index) const { return m_Buckets[index]; }

    static void StaticInitialize(void*);
    static void StaticCleanup(void*);

private:
    Bucket m_Buckets[kBucketCount];
};
static_assert(sizeof(CommonStringTable) == 608, "19 buckets in one 608-byte allocation");

// The table, or null before the initialise step.
const CommonStringTable* GetCommonStringTable();

// The block's copy of text: through the table when it is built, else by a
// scan of the block.
const char* FindCommonString(const char* text);

// A string handle for type and field names: null, a pointer into the
// common-string block (shared, never freed) or a reference-counted heap copy.
// A heap copy is a 32-bit header (bits 0-15 the holder count, bits 16-31 the
// memory label) followed by the characters. Handles are not shared between
// threads without outside synchronisation; counts change atomically.
class CommonStringRef
{
public:
    // Holds the common empty text.
    CommonStringRef();
    CommonStringRef(const CommonStringRef& other);
    CommonStringRef& operator=(const CommonStringRef& other);
    ~CommonStringRef();

    // Holds the common entry equal to text when there is one, else a new
    // heap copy under label.
    void Assign(const char* text, MemLabelIdentifier label);
    // Shares the other handle's text. A heap copy that already has 65535
    // holders is copied afresh instead.
    void CopyFrom(const CommonStringRef& other);

    const char* c_str() const { return m_String; }
    bool IsCommonString() const { return IsCommonStringPointer(m_String); }

    enum { kMaxHolders = 0xFFFF };

private:
    void Release();
    void MakeHeapCopy(const char* text, MemLabelIdentifier label);

    const char* m_String;
};
