/*
 * Resolves a generic curve binding, given as a class, a hashed attribute name and perhaps a
 * script, to the memory or object that the curve drives. BindFloat and BindObjectReference send a
 * binding to a custom binding, a script field or an engine component field. For the field cases, a
 * type tree is flattened once per class into a list sorted by hash, which later bindings search.
 * One global cache owns these lists; script lists are thrown away when managed classes are
 * invalidated, while engine lists last until shut-down. Callers pass an empty record, since a zero
 * customType afterwards is how a failed field lookup is recognised.
 */
#include "animation/AnimationBindingCache.h"
#include "animation/AnimationClip.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/CommonString.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/Hashing.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/StringUtility.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
AnimationBindingCache* g_BindingCache = nullptr;

enum
{
    kBoundFloat = 5,
    kBoundBool = 6,
    kBoundGameObjectActive = 7,
    kBoundObjectReference = 9,
};

const uint32_t kMetaBoolean = 0x100;
const uint32_t kMetaNotAnimatable = 0x800000;
// Marks a type tree offset as lying in the managed object. The bit is removed before the offset is
// stored in an entry.
const uint32_t kManagedOffsetBit = 0x80000000u;

uint32_t NameHash(const char* text) { return CRCDone(CRCFeed(CRCBegin(), text, std::strlen(text))); }

// Returns the record to the unbound state that callers detect by customType 0. The attribute is
// not touched.
void EmptyRecord(BoundCurve& record)
{
    record.targetPtr = nullptr;
    record.customType = 0;
    record.customBinding = nullptr;
    record.targetObject = nullptr;
}

// The script a binding names, when the reference is to a script asset.
MonoScript* BindingScript(const GenericBinding& binding)
{
    Object* script = binding.script.Dereference();
    return script != nullptr && script->IsDerivedFromClassID(ClassID::MonoScript) ? static_cast<MonoScript*>(script) : nullptr;
}

// Gives the value kind of a single field, or 0 when it cannot be driven as a float or bool. The
// not-animatable flag overrules the type, and a UInt8 counts as a bool only with the boolean flag:
// without 0x100 it gives 0.
int ClassifyNode(const TypeTreeCursor& node)
{
    if ((node.MetaFlags() & kMetaNotAnimatable) != 0)
        return 0;
    const char* type = node.Type();
    if (CommonStringEquals(type, CommonString::kFloat))
        return kBoundFloat;
    if (CommonStringEquals(type, CommonString::kBool))
        return kBoundBool;
    if (CommonStringEquals(type, CommonString::kUInt8))
        return (node.MetaFlags() & kMetaBoolean) != 0 ? kBoundBool : 0;
    return 0;
}

// Walks the tree depth first and adds an entry for each animatable field. The hash of the dotted
// path is carried along as a running CRC state, so no path string is ever built.
void CollectAnimatableFields(const TypeTreeCursor& node, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                             uint32_t parentState, std::vector<PropertyBinding>& entries)
{
    uint32_t state = parentState;
    // 0xFFFFFFFF is both the CRC start value and the sign of a top-level field, which gets no
    // leading dot. A child x of m_Color is thus fed as m_Color, then a dot, then x.
    if (parentState != 0xFFFFFFFFu)
        state = CRCFeed(state, ".", 1);
    const char* name = node.Name();
    state = CRCFeed(state, name, std::strlen(name));
    // Only the entry gets the complemented value. Children continue from the raw state, since a
    // finished hash could not be extended.
    const uint32_t hash = ~state;

    const uint32_t offset = uint32_t(node.GetByteOffset());
    const bool isScript = instance != nullptr;
    // For a script only managed offsets count, for an engine object only native ones, so a
    // behaviour's native fields yield no entries. A script float at 0x80000010 is stored with
    // offset 0x10. 0xFFFFFFFF also has the top bit set, but is no usable offset and is excluded
    // separately.
    if (((offset & kManagedOffsetBit) != 0) == isScript)
    {
        const int kind = ClassifyNode(node);
        if (!isScript)
        {
            if (kind != 0)
                entries.push_back(PropertyBinding{hash, offset, kind, -1});
        }
        else if ((kind == kBoundFloat || kind == kBoundBool) && offset != 0xFFFFFFFFu)
            entries.push_back(PropertyBinding{hash, offset & ~kManagedOffsetBit, kind, -1});
        else if (node.Father().GetIndex() == 0 && scriptClass != nullptr)
        {
            // Object references are bound only at the top level of the script.
            if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(scriptClass, name))
            {
                ScriptingTypePtr type = ScriptingFieldGetType(field);
                if (type != nullptr && ScriptingTypeGetKind(type) == kScriptingTypeClass)
                {
                    const int classID = ScriptClassToEngineClassID(ScriptingClassFromType(type));
                    // This offset comes from the scripting runtime instead of the type tree, so
                    // there is no managed bit to strip.
                    const int fieldOffset = ScriptingFieldGetOffset(field);
                    // The field's class must map to an engine class other than MonoBehaviour, and
                    // its offset must be known; otherwise the field gets no entry.
                    if (classID != -1 && classID != 0 && classID != ClassID::MonoBehaviour && fieldOffset != -1)
                        entries.push_back(PropertyBinding{hash, uint32_t(fieldOffset), kBoundObjectReference, classID});
                }
            }
        }
    }
    // Children are visited whatever became of the node itself, because a struct yields no entry of
    // its own but may contain floats or bools.
    for (TypeTreeCursor child = node.FirstChild(); child.IsValid(); child = child.Next())
        CollectAnimatableFields(child, instance, scriptClass, state, entries);
}

void InitializeBindingCache(void*)
{
    if (g_BindingCache != nullptr)
        return;
    g_BindingCache = QuarnNew<AnimationBindingCache>(kMemAnimation);
    GlobalCallbacks::Get().scriptClassesInvalidated.Register(&AnimationBindingCache::ClearScriptLists);
}

void CleanupBindingCache(void*)
{
    // The callback is removed before the cache is deleted, so that an invalidation cannot arrive
    // for a cache that is going away.
    GlobalCallbacks::Get().scriptClassesInvalidated.Unregister(&AnimationBindingCache::ClearScriptLists);
    QuarnDelete(g_BindingCache, kMemAnimation);
    g_BindingCache = nullptr;
}

InitializeAndCleanupRegistration s_BindingCacheRegistration(&InitializeBindingCache, &CleanupBindingCache, 0);
} // namespace

bool CommonStringEquals(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // Comparing addresses is enough here only because the common-string block holds each text
    // once. If either pointer lies outside it, the texts must be compared.
    if (IsCommonStringPointer(a) && IsCommonStringPointer(b))
        return a == b;
    return std::strcmp(a, b) == 0;
}

AnimationBindingCache* GetAnimationBindingCache() { return g_BindingCache; }

// ---------------------------------------------------------------------------
// Property lists

void PropertyBindingList::Bind(const GenericBinding& binding, Object* target, void* base, BoundCurve& record) const
{
    // The binary search depends on the order made by BuildPropertyList. An unknown attribute
    // leaves the record exactly as it was passed, which is why it has to come in empty.
    const PropertyBinding* begin = Entries();
    const PropertyBinding* end = begin + count;
    const PropertyBinding* found = std::lower_bound(
        begin, end, binding.attribute, [](const PropertyBinding& entry, uint32_t hash) { return entry.attributeHash < hash; });
    if (found == end || found->attributeHash != binding.attribute)
        return;
    // base must be the object the offsets were measured in: the managed instance for a script, the
    // component itself for an engine class.
    record.targetPtr = static_cast<char*>(base) + found->offset;
    record.customType = found->kind;
    record.customBinding = nullptr;
    record.targetObject = target;
    // An object-reference field keeps the engine class its type names, so
    // that a write can refuse objects of other classes.
    if (found->kind == kBoundObjectReference)
        record.attribute = uint32_t(found->referencedClassID);
    // An object-reference curve needs a kind 9 entry, any other curve kind 5 or 6. A reference
    // curve that names a float field, for example, is filled in above and emptied again here, so
    // its caller answers -1.
    const bool keep = binding.isPPtrCurve != 0 ? found->kind == kBoundObjectReference
                                               : (found->kind == kBoundFloat || found->kind == kBoundBool);
    if (!keep)
        EmptyRecord(record);
}

// Generates the type tree of one sample object and turns it into a list that serves all objects of
// that class. The caller owns the result and gives it back through FreePropertyList.
PropertyBindingList* AnimationBindingCache::BuildPropertyList(int classID, ScriptingObjectPtr instance,
                                                              ScriptingClassPtr scriptClass, Object& object)
{
    TypeTree tree;
    GenerateTypeTreeForObject(object, tree, 0);
    std::vector<PropertyBinding> entries;
    const TypeTreeCursor root(tree);
    // The walk starts at the root's children, so the root's name is not part of any hash.
    for (TypeTreeCursor child = root.FirstChild(); child.IsValid(); child = child.Next())
        CollectAnimatableFields(child, instance, scriptClass, 0xFFFFFFFFu, entries);
    std::sort(entries.begin(), entries.end(),
              [](const PropertyBinding& a, const PropertyBinding& b) { return a.attributeHash < b.attributeHash; });

    // The entries follow the header directly, where Entries() looks for them. At 16 bytes an
    // entry, three fields take 48 bytes beyond the header. The block is later freed without
    // running destructors, so both structs must stay trivially destructible.
    void* block = QUARN_MALLOC_ALIGNED(kMemAnimation, sizeof(PropertyBindingList) + entries.size() * sizeof(PropertyBinding), 16);
    PropertyBindingList* list = new (block) PropertyBindingList();
    list->scriptClass = scriptClass;
    list->classID = classID;
    list->count = int32_t(entries.size());
    std::copy(entries.begin(), entries.end(), list->Entries());
    return list;
}

void AnimationBindingCache::FreePropertyList(PropertyBindingList* list)
{
    if (list != nullptr)
        QUARN_FREE(kMemAnimation, list);
}

// ---------------------------------------------------------------------------
// The cache

AnimationBindingCache::AnimationBindingCache()
    : m_Registrations(kMemAnimation), m_ScriptLists(kMemAnimation), m_ActiveFlagHash(NameHash("m_IsActive"))
{
    // Null has a meaning in both arrays: no custom binding installed for the type, and no list
    // built yet for the class.
    std::fill(std::begin(m_CustomBindings), std::end(m_CustomBindings), nullptr);
    std::fill(std::begin(m_ClassLists), std::end(m_ClassLists), nullptr);
}

// Frees the property lists only. The custom bindings are left alone, as they remain the property
// of the modules that added them.
AnimationBindingCache::~AnimationBindingCache()
{
    for (PropertyBindingList*& list : m_ClassLists)
    {
        FreePropertyList(list);
        list = nullptr;
    }
    for (PropertyBindingList* list : m_ScriptLists)
        FreePropertyList(list);
    m_ScriptLists.clear();
}

// Script lists are keyed by class pointers and hold managed offsets, neither of which is valid
// after the classes go. Engine lists describe native layouts and stay. BindScriptField builds the
// missing lists again on demand.
void AnimationBindingCache::ClearScriptLists()
{
    if (g_BindingCache == nullptr)
        return;
    for (PropertyBindingList* list : g_BindingCache->m_ScriptLists)
        FreePropertyList(list);
    g_BindingCache->m_ScriptLists.clear();
}

void AnimationBindingCache::AddBinding(int classID, int customType, IAnimationBinding* binding)
{
    // The binding type comes with clip data as well: only the slots there are.
    if (customType < 0 || customType >= kCustomBindingCount)
    {
        const std::string message =
            FormatString("Animation binding type %d is out of range (0 to %d); the binding is not registered.", customType,
                         kCustomBindingCount - 1);
        LogOutput(message.c_str(), 0, "", __LINE__, LogModeError, 0, 0);
        return;
    }
    // Each accepted call adds a registration, but the slot keeps only the latest binding: adding
    // type 7 twice gives two registrations and one binding. The class ID is merely recorded and
    // does not limit the lookup in BindCustom.
    m_Registrations.push_back(Registration{classID, customType});
    m_CustomBindings[customType] = binding;
}

int AnimationBindingCache::BindFloat(const GenericBinding& binding, Transform& transform, BoundCurve& record)
{
    // A custom type takes precedence over the class, so even an Animator or GameObject binding can
    // be served by an installed custom binding.
    if (binding.customType != 0)
        return BindCustom(binding, transform, record);
    switch (binding.classID)
    {
    case ClassID::MonoBehaviour:
        return BindScriptField(binding, transform, record);
    case ClassID::Animator:
        return -1;
    case ClassID::GameObject:
        // The active flag of the Animator's own game object is not animated.
        if (binding.attribute != m_ActiveFlagHash || binding.path == 0)
            return -1;
        // The active flag has no field address; the kind and the game object in targetObject
        // identify what is to be written.
        record.targetPtr = nullptr;
        record.customType = kBoundGameObjectActive;
        record.customBinding = nullptr;
        record.targetObject = transform.GetGameObjectPtr();
        return record.targetObject != nullptr ? kBoundGameObjectActive : -1;
    default:
        return BindComponentProperty(binding, transform, record);
    }
}

int AnimationBindingCache::BindObjectReference(const GenericBinding& binding, Transform& transform, BoundCurve& record)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, record);
    if (binding.classID == ClassID::MonoBehaviour)
        return BindScriptField(binding, transform, record);
    // Engine components offer no reference fields here, because CollectAnimatableFields makes kind
    // 9 entries for scripts only.
    return -1;
}

int AnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& record)
{
    // Both numbers are checked before use, since customType indexes m_CustomBindings below.
    if (binding.customType >= kCustomBindingCount || binding.classID >= kClassListCount)
        return -1;
    Quarn::GameObject* owner = transform.GetGameObjectPtr();
    if (owner == nullptr)
        return -1;
    Object* target = binding.classID == ClassID::MonoBehaviour
                         ? static_cast<Object*>(owner->GetComponentByClassAndScript(ClassID::MonoBehaviour, BindingScript(binding)))
                         : static_cast<Object*>(owner->QueryComponentByClass(binding.classID));
    IAnimationBinding* custom = m_CustomBindings[binding.customType];
    if (target == nullptr || custom == nullptr)
        return -1;
    // The custom binding works on a copy, so that a refusal leaves the caller's record untouched
    // whatever Bind has already written to it. Its answer is passed on and may differ from
    // customType.
    BoundCurve completed = record;
    completed.targetPtr = nullptr;
    completed.customType = binding.customType;
    completed.customBinding = custom;
    completed.targetObject = target;
    const int result = custom->Bind(target, binding, completed);
    if (result == -1)
        return -1;
    record = completed;
    return result;
}

int AnimationBindingCache::BindScriptField(const GenericBinding& binding, Transform& transform, BoundCurve& record)
{
    Quarn::GameObject* owner = transform.GetGameObjectPtr();
    if (owner == nullptr)
        return -1;
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(owner->GetComponentByClassAndScript(ClassID::MonoBehaviour, BindingScript(binding)));
    // A behaviour without a managed instance cannot be bound, as there is no object to add the
    // field offsets to.
    if (behaviour == nullptr || !behaviour->HasInstance())
        return -1;
    ScriptingObjectPtr instance = behaviour->GetInstance();
    ScriptingClassPtr klass = behaviour->GetClass();
    PropertyBindingList* list = nullptr;
    // Lists are found by script class in a linear search, so all behaviours of one class share the
    // list built from the first of them.
    for (PropertyBindingList* candidate : m_ScriptLists)
    {
        if (candidate->scriptClass == klass)
        {
            list = candidate;
            break;
        }
    }
    if (list == nullptr)
    {
        list = BuildPropertyList(ClassID::MonoBehaviour, instance, klass, *behaviour);
        m_ScriptLists.push_back(list);
    }
    // The behaviour is recorded as the target object, while the address is computed from its
    // managed instance.
    list->Bind(binding, behaviour, instance, record);
    return record.customType != 0 ? record.customType : -1;
}

int AnimationBindingCache::BindComponentProperty(const GenericBinding& binding, Transform& transform, BoundCurve& record)
{
    // Class IDs come with clip data: only the classes the lists are kept for.
    if (binding.classID >= kClassListCount)
        return -1;
    Quarn::GameObject* owner = transform.GetGameObjectPtr();
    Object* target = owner != nullptr ? owner->QueryComponentByClass(binding.classID) : nullptr;
    if (target == nullptr)
        return -1;
    // The list is kept for the component's own class: a binding may name a
    // base class (Renderer) whose derived classes lay their fields out
    // differently, so a list made from one of them cannot serve the others.
    const int ownClass = target->GetClassID();
    if (ownClass < 0 || ownClass >= kClassListCount)
        return -1;
    // A reference to the slot is taken, so a newly built list is stored in the cache by the
    // assignment. If a binding names Renderer and the object has a MeshRenderer, the slot used is
    // that of MeshRenderer.
    PropertyBindingList*& list = m_ClassLists[ownClass];
    if (list == nullptr)
        list = BuildPropertyList(ownClass, nullptr, nullptr, *target);
    list->Bind(binding, target, target, record);
    // customType is still 0 when the attribute was not found or was of the wrong family, and the
    // answer is then -1.
    return record.customType != 0 ? record.customType : -1;
}
