#pragma once
#include "animation/IAnimationBinding.h"
#include "core/memory/DynamicArray.h"
#include "scripting/ScriptingTypes.h"
#include <cstdint>

class Object;
class Transform;
class TypeTreeCursor;
struct GenericBinding;

// Two type names are equal: pointers into the common-string block compare
// by address, anything else by strcmp; null equals only null.
bool CommonStringEquals(const char* a, const char* b);

// One animatable field of a class: the name hash of its (dotted) path, its
// byte offset (into the native object for engine classes, into the managed
// object for scripts), its kind (5 float, 6 bool, 9 object reference) and,
// for kind 9, the engine class behind the field's type (else -1).
struct PropertyBinding
{
    uint32_t attributeHash;
    uint32_t offset;
    int32_t kind;
    int32_t referencedClassID;
};

// The animatable fields of one engine class or script class, sorted by
// attribute hash; header and entries are one allocation.
struct PropertyBindingList
{
    ScriptingClassPtr scriptClass;
    int32_t classID;
    int32_t count;
    PropertyBinding* Entries() { return reinterpret_cast<PropertyBinding*>(this + 1); }
    const PropertyBinding* Entries() const { return reinterpret_cast<const PropertyBinding*>(this + 1); }

    // Fills the record from the entry of the binding's attribute; an entry
    // of the wrong family (float/bool against object reference) empties it.
    void Bind(const GenericBinding& binding, Object* target, void* base, BoundCurve& record) const;
};

// The animatable fields of every engine class and script class met so far,
// and the custom bindings other modules install, by which generic curves
// find the field or binding they drive.
class AnimationBindingCache
{
public:
    enum
    {
        kCustomBindingCount = 25,
        kClassListCount = 303,
    };

    AnimationBindingCache();
    ~AnimationBindingCache();
    AnimationBindingCache(const AnimationBindingCache&) = delete;
    AnimationBindingCache& operator=(const AnimationBindingCache&) = delete;

    // Stores the binding for customType (replacing an earlier one). A
    // customType outside 0 to 24 is refused with an error.
    void AddBinding(int classID, int customType, IAnimationBinding* binding);

    // Fill the record (passed empty) from the binding and the transform at
    // its path; the answer is the value-type code, or -1.
    int BindFloat(const GenericBinding& binding, Transform& transform, BoundCurve& record);
    int BindObjectReference(const GenericBinding& binding, Transform& transform, BoundCurve& record);

    // Frees the script property lists (managed classes went away).
    static void ClearScriptLists();

    struct Registration
    {
        int32_t classID;
        int32_t customType;
    };
    const dynamic_array<Registration>& GetRegistrations() const { return m_Registrations; }
    const IAnimationBinding* GetCustomBinding(int customType) const
    {
        return customType >= 0 && customType < kCustomBindingCount ? m_CustomBindings[customType] : nullptr;
    }
    int GetScriptListCount() const { return int(m_ScriptLists.size()); }

    // Builds the animatable-field list of an object: an engine object, or a
    // script behaviour with its managed instance and class.
    static PropertyBindingList* BuildPropertyList(int classID, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                                                  Object& object);
    static void FreePropertyList(PropertyBindingList* list);

private:
    int BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& record);
    int BindScriptField(const GenericBinding& binding, Transform& transform, BoundCurve& record);
    int BindComponentProperty(const GenericBinding& binding, Transform& transform, BoundCurve& record);

    dynamic_array<Registration> m_Registrations;
    IAnimationBinding* m_CustomBindings[kCustomBindingCount];
    PropertyBindingList* m_ClassLists[kClassListCount];
    dynamic_array<PropertyBindingList*> m_ScriptLists;
    uint32_t m_ActiveFlagHash;
};

// The cache; null before start-up and after shut-down.
AnimationBindingCache* GetAnimationBindingCache();
