// The compiled-in class registry: declarations recorded at static
// initialisation, built into class records once, hashed for the metadata file.
#include "platform/runtime/MrtInternal.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gc/gc.h>
#include <map>
#include <unordered_set>

namespace mrt
{
namespace
{
// Static initialisers fill decls and literals; BuildRegistry then runs BuildAll once, which makes
// the class records, the images and the sorted literal texts. The outcome stays here, so later
// callers get the same answer without a second build.
struct RegistryState
{
    std::vector<ClassDecl*> decls;
    std::vector<StringLiteral*> literals;
    // Set before the build starts, so built without ok means that the build failed or is still
    // running.
    bool built = false;
    bool ok = false;
    std::string error;
    std::vector<Image*> images;
    // Sorted and free of duplicates after the build; a text's position is the index its literals
    // receive.
    std::vector<std::string> literalTexts;
    // The addresses IsClassRecord accepts: the records of BuildAll plus those passed to
    // RememberClass. Used under ClassLock once the build begins.
    std::unordered_set<const Class*> classes;
};

RegistryState& State()
{
    // Created on first use, so registrations from static initialisers work in whatever order they
    // run, and never destroyed, so it outlives static destructors.
    static RegistryState* state = new RegistryState();
    return *state;
}

// Namespace "Game" and name "Player" give "Game.Player"; a null or empty namespace leaves out the
// dot. Generic arguments are not part of it.
std::string FullName(const ClassDecl* d)
{
    std::string name;
    if (d->namespaze != nullptr && d->namespaze[0] != '\0')
    {
        name = d->namespaze;
        name += '.';
    }
    name += d->name != nullptr ? d->name : "";
    return name;
}

// The copy comes from malloc because BuildClass releases a generic instance's first name with
// std::free.
char* Duplicate(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Makes a new record on each call, so two uses of one class have different Type addresses and must
// not be compared by pointer.
Type* NewType(Class* klass, uint8_t kind, bool byref)
{
    Type* t = new Type();
    t->klass = klass;
    t->kind = kind;
    t->byref = byref ? 1 : 0;
    return t;
}

bool ResolveType(const TypeRef& ref, const Type*& out, std::string& error, const std::string& what)
{
    Class* k = ref.resolve != nullptr ? ref.resolve() : nullptr;
    if (k == nullptr)
    {
        error = "the type of " + what + " is not registered";
        return false;
    }
    // A one-dimensional array type points at its element class and carries the array in its kind,
    // so an int array refers to the int class, not to the array's own class.
    if (ref.kind == kTypeSzArray)
        out = NewType(k->elementClass, kTypeSzArray, ref.byref);
    else
        out = NewType(k, ref.kind, ref.byref);
    return true;
}

bool IsReferenceKind(uint8_t kind)
{
    return kind == kTypeString || kind == kTypeClass || kind == kTypeObject || kind == kTypeSzArray ||
           kind == kTypeGenericInst || kind == kTypeArray;
}

// These may hold addresses without being managed references. BuildClass records no offset for them
// but still has the object scanned.
bool IsNativePointerKind(uint8_t kind) { return kind == kTypeI || kind == kTypeU || kind == kTypePtr; }

bool BuildClass(ClassDecl* d, std::string& error);

// A record without a declaration has nothing to build and counts as done.
bool BuildResolved(Class* k, std::string& error)
{
    ClassDecl* d = detail::DeclOf(k);
    return d == nullptr || BuildClass(d, error);
}

// Adds an interface and the interfaces it extends to the list, once each.
void AddInterface(std::vector<Class*>& list, Class* iface)
{
    // Also keeps an interface reached along two paths from being listed twice.
    if (std::find(list.begin(), list.end(), iface) != list.end())
        return;
    list.push_back(iface);
    for (uint16_t i = 0; i < iface->interfaceCount; ++i)
        AddInterface(list, iface->interfaces[i]);
}

// Looks for the method that answers interface method im, in order of precedence: an explicit
// implementation in k itself, then a public virtual method of the same name and signature, own or
// inherited, then whatever the nearest parent with this interface uses. Null means that none was
// found.
const MethodInfo* FindImplementation(Class* k, const std::vector<const MethodInfo*>& vtable, Class* iface,
                                     const MethodInfo* im)
{
    std::string explicitName = std::string(iface->fullName) + "." + im->name;
    for (uint16_t i = 0; i < k->methodCount; ++i)
    {
        const MethodInfo* m = k->methods[i];
        if (m->explicitName != nullptr && explicitName == m->explicitName && detail::SameSignature(m, im))
            return m;
    }
    // Runs from the end so that a newer slot wins over an older one with the same name and
    // signature.
    for (size_t i = vtable.size(); i-- > 0;)
    {
        const MethodInfo* m = vtable[i];
        // Entries can be null where an abstract class left an interface method open.
        if (m != nullptr && m->explicitName == nullptr && (m->flags & kFieldAccessMask) == kMethodPublic &&
            std::strcmp(m->name, im->name) == 0 && detail::SameSignature(m, im))
            return m;
    }
    // An explicit implementation inherited from a parent.
    for (Class* p = k->parent; p != nullptr; p = p->parent)
        for (uint16_t i = 0; i < p->interfaceOffsetCount; ++i)
            if (p->interfaceOffsets[i].interfaceClass == iface)
                return p->vtable[p->interfaceOffsets[i].offset + im->slot];
    return nullptr;
}

// Completes the record that BuildAll created for d. Parents, interfaces and the value types of
// fields are built first by recursion, because their layout and tables are copied or measured
// here. On failure the reason is in error and the whole build stops.
bool BuildClass(ClassDecl* d, std::string& error)
{
    // State 2 is finished, so a class already built on behalf of a subclass is passed over when
    // its own turn comes.
    if (d->buildState == 2)
        return true;
    std::string name = FullName(d);
    // State 1 means that the recursion came back to a class still under construction. Besides
    // parents and interfaces, value types that contain each other as instance fields lead here.
    if (d->buildState == 1)
    {
        error = "inheritance cycle at " + name;
        return false;
    }
    d->buildState = 1;
    Class* k = d->klass;
    if (!d->attributeError.empty())
    {
        error = d->attributeError + " of " + name;
        return false;
    }

    Class* parent = nullptr;
    if (d->parent != nullptr)
    {
        parent = d->parent();
        if (parent == nullptr)
        {
            error = "the parent of " + name + " is not registered";
            return false;
        }
        // The parent's data end, reference offsets, virtual table and interface lists are read
        // below, so it has to be complete by now.
        if (!BuildResolved(parent, error))
            return false;
        k->parent = parent;
    }

    // Interfaces.
    std::vector<Class*> declared;
    for (ClassResolver r : d->interfaces)
    {
        Class* iface = r != nullptr ? r() : nullptr;
        // isInterface is set when the record is created, so it can be tested before the interface
        // is built.
        if (iface == nullptr || !iface->isInterface)
        {
            error = name + " implements a type that is not a registered interface";
            return false;
        }
        if (!BuildResolved(iface, error))
            return false;
        declared.push_back(iface);
    }

    // Fields: instance fields keep to the C++ layout; static fields to the statics struct.
    const bool reference = d->category == kCategoryClass || d->category == kCategoryInterface;
    // Offsets count from the start of the object, past its 16-byte header. Value types use the
    // same count, as if boxed.
    uint32_t start = 16;
    // Starts at the end of the parent's last field, not at its instance size, since C++ may place
    // a subclass's field in the parent's tail padding: with data ending at 20 in a 24-byte parent,
    // an int at 20 is accepted.
    if (reference && parent != nullptr)
        start = detail::DeclOf(parent)->dataEnd;
    std::vector<int32_t> refs;
    bool pointers = false;
    if (reference && parent != nullptr)
    {
        // Starts from the parent's offsets, so the list describes the whole object and not just
        // this class's own part.
        refs.assign(parent->referenceOffsets, parent->referenceOffsets + parent->referenceOffsetCount);
        pointers = parent->hasReferences != 0;
    }
    k->fieldCount = static_cast<uint16_t>(d->fields.size());
    k->fields = d->fields.empty() ? nullptr : new FieldInfo[d->fields.size()]();
    std::vector<std::pair<uint32_t, uint32_t>> spans; // instance fields (offset, end)
    for (size_t i = 0; i < d->fields.size(); ++i)
    {
        const FieldDecl& fd = d->fields[i];
        FieldInfo& f = k->fields[i];
        f.name = fd.name;
        f.parent = k;
        f.offset = static_cast<int32_t>(fd.offset);
        f.flags = fd.flags;
        if (!ResolveType(fd.type, f.type, error, name + "." + fd.name))
            return false;
        // A static field may hold a value of the type itself (a value type's
        // constant such as its default); only instance fields need the field
        // type laid out first.
        const bool selfStatic = fd.isStatic && f.type->klass == k;
        // A reference field is a pointer whatever its class, so that class need not be built, and
        // two classes may refer to each other. A value type lies inside the object, and its
        // reference offsets are needed below.
        if (fd.type.kind == kTypeValueType && !selfStatic && !BuildResolved(f.type->klass, error))
            return false;
        if (!fd.attributes.empty())
        {
            Class** attrs = new Class*[fd.attributes.size()];
            for (size_t a = 0; a < fd.attributes.size(); ++a)
                if ((attrs[a] = fd.attributes[a] != nullptr ? fd.attributes[a]() : nullptr) == nullptr)
                {
                    error = "an attribute of " + name + "." + fd.name + " is not registered";
                    return false;
                }
            f.attributes = attrs;
            f.attributeCount = static_cast<uint16_t>(fd.attributes.size());
        }
        if (fd.isStatic)
        {
            // A static field's offset counts from the start of the static storage, not from an
            // object: offset 8 with size 8 just fits a staticSize of 16.
            if (fd.offset + fd.size > d->staticSize)
            {
                error = "static field " + name + "." + fd.name + " lies outside the static storage";
                return false;
            }
            // Static fields take no part in the object's layout or its reference offsets.
            continue;
        }
        // The field must start after the parent's data, be aligned, and end within the instance.
        // Interfaces have instance size 0, so an instance field in one always fails here.
        if (fd.offset < start || fd.offset % fd.align != 0 || fd.offset + fd.size > k->instanceSize)
        {
            error = "field " + name + "." + fd.name + " has an offset outside the class's own part";
            return false;
        }
        spans.emplace_back(fd.offset, fd.offset + fd.size);
        if (IsReferenceKind(fd.type.kind))
            refs.push_back(static_cast<int32_t>(fd.offset));
        else if (IsNativePointerKind(fd.type.kind))
            pointers = true;
        else if (fd.type.kind == kTypeValueType)
        {
            Class* vk = f.type->klass;
            // The embedded type's offsets include the 16-byte header that an inline value lacks.
            // With the field at 24, a reference at 24 in the value type ends up at 24 + 24 - 16 =
            // 32.
            for (uint32_t r = 0; r < vk->referenceOffsetCount; ++r)
                refs.push_back(static_cast<int32_t>(fd.offset) + vk->referenceOffsets[r] - 16);
            // Carries over native pointers and the like inside the value, which have no entry in
            // the offset list.
            pointers = pointers || vk->hasReferences != 0;
        }
    }
    // Fields may be declared in any order; the overlap and gap checks below compare neighbours by
    // offset.
    std::sort(spans.begin(), spans.end());
    // Built-in value types (primitives, Void) have no registered fields.
    const bool checkGaps = !(d->category == kCategoryValueType && d->kind != kTypeValueType);
    uint32_t end = start;
    for (auto& span : spans)
    {
        if (span.first < end)
        {
            error = "fields of " + name + " overlap";
            return false;
        }
        // Reports a gap only when a whole aligned 8-byte slot fits in it; smaller gaps pass as
        // padding. With end at 20, rounded up to 24, a next field at 24 is fine, but one at 32
        // means that something at 24 was left out.
        if (checkGaps && ((end + 7) & ~7u) + 8 <= span.first)
        {
            error = "a member of " + name + " is not registered";
            return false;
        }
        end = span.second;
    }
    // The same test between the last field and the end of the instance. Interfaces have no
    // instance to measure.
    if (checkGaps && d->category != kCategoryInterface && ((end + 7) & ~7u) + 8 <= k->instanceSize)
    {
        error = "a member of " + name + " is not registered";
        return false;
    }
    // Subclasses start their fields here. A class without instance fields passes on its own start,
    // which is the parent's data end if it has a parent.
    d->dataEnd = end;

    // Methods.
    k->methodCount = static_cast<uint16_t>(d->methods.size());
    k->methods = d->methods.empty() ? nullptr : new const MethodInfo*[d->methods.size()];
    for (size_t i = 0; i < d->methods.size(); ++i)
    {
        const MethodDecl& md = d->methods[i];
        MethodInfo* m = new MethodInfo();
        m->methodPointer = md.code;
        m->invoker = md.invoker;
        m->name = md.name;
        m->klass = k;
        m->flags = md.flags;
        // Marks a method without a slot; virtual methods get their real index when the table is
        // laid out below.
        m->slot = 0xffff;
        m->genericKind = md.genericKind;
        m->explicitName = md.explicitName;
        m->parameterCount = static_cast<uint8_t>(md.parameters.size());
        if (!ResolveType(md.returnType, m->returnType, error, std::string("the result of ") + name + "::" + md.name))
            return false;
        const Type** params = md.parameters.empty() ? nullptr : new const Type*[md.parameters.size()];
        for (size_t p = 0; p < md.parameters.size(); ++p)
            if (!ResolveType(md.parameters[p], params[p], error, std::string("a parameter of ") + name + "::" + md.name))
                return false;
        m->parameters = params;
        if (!md.attributes.empty())
        {
            Class** attrs = new Class*[md.attributes.size()];
            for (size_t a = 0; a < md.attributes.size(); ++a)
                if ((attrs[a] = md.attributes[a] != nullptr ? md.attributes[a]() : nullptr) == nullptr)
                {
                    error = std::string("an attribute of ") + name + "::" + md.name + " is not registered";
                    return false;
                }
            m->attributes = attrs;
            m->attributeCount = static_cast<uint16_t>(md.attributes.size());
        }
        k->methods[i] = m;
    }
    // A negative index means that the class has no static constructor.
    if (d->cctorIndex >= 0)
    {
        k->cctor = k->methods[d->cctorIndex];
        k->bitflags |= kClassBitHasCctor;
    }

    // Virtual table: the parent's, overrides in place, new slots appended, then
    // one block per interface the class introduces or re-implements.
    std::vector<const MethodInfo*> vtable;
    // An interface's table holds just its own virtual methods, numbered from 0. Those of the
    // interfaces it extends are left out, because an implementing class gets a separate block for
    // each of them.
    if (k->isInterface)
    {
        for (uint16_t i = 0; i < k->methodCount; ++i)
        {
            MethodInfo* m = const_cast<MethodInfo*>(k->methods[i]);
            if (m->flags & kMethodVirtual)
            {
                m->slot = static_cast<uint16_t>(vtable.size());
                vtable.push_back(m);
            }
        }
    }
    else
    {
        // Inherited entries keep their indices, so a slot number taken from a parent's method is
        // valid in each subclass.
        if (parent != nullptr)
            vtable.assign(parent->vtable, parent->vtable + parent->vtableCount);
        for (uint16_t i = 0; i < k->methodCount; ++i)
        {
            MethodInfo* m = const_cast<MethodInfo*>(k->methods[i]);
            if (!(m->flags & kMethodVirtual))
                continue;
            int slot = -1;
            // A method marked as a new slot, or an explicit implementation, never overrides by
            // name and is appended instead.
            if (!(m->flags & kMethodNewSlot) && m->explicitName == nullptr)
                for (size_t s = vtable.size(); s-- > 0;)
                    if (vtable[s] != nullptr && std::strcmp(vtable[s]->name, m->name) == 0 &&
                        detail::SameSignature(vtable[s], m))
                    {
                        slot = static_cast<int>(s);
                        break;
                    }
            if (slot >= 0)
            {
                // The replaced method may also stand in interface blocks copied from the parent.
                // Changing every occurrence makes interface calls reach the override too: if the
                // parent has it at 3 and in a block at 7, both become m. The search ran from the
                // end, so m's slot is then 7, and either index leads to m.
                const MethodInfo* old = vtable[slot];
                for (auto& entry : vtable)
                    if (entry == old)
                        entry = m;
                m->slot = static_cast<uint16_t>(slot);
            }
            else
            {
                m->slot = static_cast<uint16_t>(vtable.size());
                vtable.push_back(m);
            }
        }
    }

    std::vector<Class*> interfaces;
    std::vector<InterfaceOffset> offsets;
    if (parent != nullptr)
    {
        // The parent's interface blocks came along with its virtual table at the same positions,
        // so its offsets hold here unchanged.
        interfaces.assign(parent->interfaces, parent->interfaces + parent->interfaceCount);
        offsets.assign(parent->interfaceOffsets, parent->interfaceOffsets + parent->interfaceOffsetCount);
    }
    // Holds what this class declares, with the extended interfaces, even where the parent already
    // implements them: declaring an interface again gives it a fresh block.
    std::vector<Class*> introduced;
    for (Class* iface : declared)
    {
        std::vector<Class*> closure;
        AddInterface(closure, iface);
        for (Class* c : closure)
        {
            if (std::find(interfaces.begin(), interfaces.end(), c) == interfaces.end())
                interfaces.push_back(c);
            if (std::find(introduced.begin(), introduced.end(), c) == introduced.end())
                introduced.push_back(c);
        }
    }
    if (!k->isInterface)
    {
        const bool isAbstract = (d->typeFlags & kTypeAttrAbstract) != 0;
        for (Class* iface : introduced)
        {
            // The block goes at the current end of the table. With 10 entries so far, an interface
            // of two methods takes 10 and 11, and its slot 1 is found at offset 10 + 1.
            int32_t offset = static_cast<int32_t>(vtable.size());
            std::vector<const MethodInfo*> block(iface->vtableCount, nullptr);
            for (uint16_t s = 0; s < iface->vtableCount; ++s)
            {
                const MethodInfo* im = iface->vtable[s];
                const MethodInfo* impl = FindImplementation(k, vtable, iface, im);
                // An abstract class may leave the entry null; for any other class a missing method
                // fails the build.
                if (impl == nullptr && !isAbstract)
                {
                    error = name + " does not implement " + iface->fullName + "::" + im->name;
                    return false;
                }
                block[s] = impl;
            }
            vtable.insert(vtable.end(), block.begin(), block.end());
            bool replaced = false;
            // An interface implemented again is redirected to its new block. The old block stays
            // in the table, since removing it would shift the slots after it.
            for (auto& o : offsets)
                if (o.interfaceClass == iface)
                {
                    o.offset = offset;
                    replaced = true;
                }
            if (!replaced)
                offsets.push_back(InterfaceOffset{iface, offset});
        }
    }
    k->interfaceCount = static_cast<uint16_t>(interfaces.size());
    // An empty list stays null; the copy below then has an empty range and writes nothing.
    k->interfaces = interfaces.empty() ? nullptr : new Class*[interfaces.size()];
    std::copy(interfaces.begin(), interfaces.end(), k->interfaces);
    k->interfaceOffsetCount = static_cast<uint16_t>(offsets.size());
    k->interfaceOffsets = offsets.empty() ? nullptr : new InterfaceOffset[offsets.size()];
    std::copy(offsets.begin(), offsets.end(), k->interfaceOffsets);
    k->vtableCount = static_cast<uint16_t>(vtable.size());
    k->vtable = vtable.empty() ? nullptr : new const MethodInfo*[vtable.size()];
    std::copy(vtable.begin(), vtable.end(), k->vtable);

    // The finaliser: an override of System.Object.Finalize.
    Class* objectClass = ClassOf<Object>::Get();
    if (!k->isInterface && objectClass != nullptr && k != objectClass)
    {
        const MethodInfo* base = ClassFindMethod(objectClass, "Finalize", 0, 8);
        // An entry that differs from System.Object's own method is an override. Without one the
        // finaliser stays null, so Allocate does not register the class's instances with the
        // collector.
        if (base != nullptr && base->slot < k->vtableCount && k->vtable[base->slot] != base)
            k->finalizer = k->vtable[base->slot];
    }

    // Collector layout.
    k->referenceOffsetCount = static_cast<uint32_t>(refs.size());
    if (!refs.empty())
    {
        int32_t* copy = new int32_t[refs.size()];
        std::copy(refs.begin(), refs.end(), copy);
        k->referenceOffsets = copy;
    }
    k->conservativeFrame = d->conservativeFrame || (parent != nullptr && parent->conservativeFrame);
    // Allocate, and ArrayNew for value-type elements, choose scanned or unscanned memory by this
    // flag. Were it 0 for a class that holds references, the collector would not see them and
    // could free objects still in use.
    k->hasReferences = (!refs.empty() || pointers || k->conservativeFrame || k->finalizer != nullptr) ? 1 : 0;

    // Static storage (an uncollectable block: its references are roots).
    if (d->staticSize > 0)
    {
        detail::EnsureCollector();
        k->staticFields = GC_MALLOC_UNCOLLECTABLE(d->staticSize);
        k->staticSize = d->staticSize;
    }

    // Attributes and generic arguments.
    if (!d->attributes.empty())
    {
        // Attribute classes are looked up but not built here, so an attribute may refer back to
        // the class that carries it.
        Class** attrs = new Class*[d->attributes.size()];
        for (size_t a = 0; a < d->attributes.size(); ++a)
            if ((attrs[a] = d->attributes[a] != nullptr ? d->attributes[a]() : nullptr) == nullptr)
            {
                error = "an attribute of " + name + " is not registered";
                return false;
            }
        k->attributes = attrs;
        k->attributeCount = static_cast<uint16_t>(d->attributes.size());
    }
    // For an enum, elementClass is the underlying integer type.
    if (d->enumBase != nullptr)
        k->elementClass = d->enumBase();
    std::string fullName = name;
    if (d->genericKind == kGenericInstance)
    {
        k->genericDefinition = d->genericDefinition != nullptr ? d->genericDefinition() : nullptr;
        Class** args = new Class*[d->genericArguments.size()];
        // Appends the arguments to the name: Pair with System.Int32 and System.String becomes
        // Pair[System.Int32,System.String].
        fullName += '[';
        for (size_t a = 0; a < d->genericArguments.size(); ++a)
        {
            args[a] = d->genericArguments[a] != nullptr ? d->genericArguments[a]() : nullptr;
            if (args[a] == nullptr || k->genericDefinition == nullptr)
            {
                error = "a generic argument of " + name + " is not registered";
                return false;
            }
            fullName += (a > 0 ? "," : "");
            fullName += args[a]->fullName;
        }
        fullName += ']';
        k->genericArguments = args;
        k->genericArgumentCount = static_cast<uint32_t>(d->genericArguments.size());
        // Releases the name without arguments that BuildAll set; a pointer to it kept from before
        // this step is no longer valid.
        std::free(const_cast<char*>(k->fullName));
        k->fullName = Duplicate(fullName);
    }
    // Set last, when the record is complete, because other builds take state 2 as leave to read
    // all of it.
    d->buildState = 2;
    return true;
}

// Writes one line that describes the class for RegistryHash. A field named hp of kind 8 at offset
// 16 with flags 6 adds "hp:8:System.Int32:16:6;". Fields and methods appear in declaration order,
// so reordering them changes the hash.
void AppendHashText(std::string& text, const Class* k)
{
    text += k->image->name;
    text += '|';
    text += k->fullName;
    text += '|';
    text += k->parent != nullptr ? k->parent->fullName : "";
    text += '|' + std::to_string(k->typeFlags) + '|' + std::to_string(k->instanceSize) + '|' +
            std::to_string(k->staticSize) + '|';
    for (uint16_t i = 0; i < k->fieldCount; ++i)
    {
        const FieldInfo& f = k->fields[i];
        text += f.name;
        text += ':' + std::to_string(f.type->kind) + ':' + (f.type->klass != nullptr ? f.type->klass->fullName : "") +
                ':' + std::to_string(f.offset) + ':' + std::to_string(f.flags) + ';';
    }
    text += '|';
    for (uint16_t i = 0; i < k->methodCount; ++i)
    {
        const MethodInfo* m = k->methods[i];
        text += m->name;
        text += '/' + std::to_string(m->parameterCount) + '/' + std::to_string(m->flags) + ';';
    }
    text += '\n';
}

// The 64-bit FNV-1a hash: exclusive-or with the byte, then multiply, wrapping modulo 2 to the
// 64th.
uint64_t Fnv1a(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    // Read as unsigned, since a signed char of 0x80 or more would be sign-extended and change the
    // upper bits of the hash as well.
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}
} // namespace

// Appends without taking ClassLock. A declaration added after the build gets no class record,
// since BuildAll does not run again.
void RegisterClassDecl(ClassDecl* decl) { State().decls.push_back(decl); }
void RegisterStringLiteral(StringLiteral* literal) { State().literals.push_back(literal); }

namespace detail
{
ClassDecl* DeclOf(const Class* klass)
{
    return klass != nullptr ? static_cast<ClassDecl*>(const_cast<void*>(klass->declaration)) : nullptr;
}

// Recursive, so that code running inside the build can call RememberClass or IsClassRecord on the
// same thread without blocking itself.
std::recursive_mutex& ClassLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

// Makes IsClassRecord recognise a record that did not come from the declarations.
void RememberClass(Class* klass)
{
    std::lock_guard<std::recursive_mutex> guard(ClassLock());
    State().classes.insert(klass);
}

// Empty until BuildRegistry has run. The reference is handed out without the lock.
const std::vector<Image*>& Images() { return State().images; }
const std::vector<std::string>& LiteralTexts() { return State().literalTexts; }

bool BuildAll(RegistryState& s);

bool BuildRegistry(std::string& error)
{
    std::lock_guard<std::recursive_mutex> guard(ClassLock());
    RegistryState& s = State();
    if (!s.built)
    {
        // Set first, so a nested call on the same thread does not start a second build; it returns
        // false, as ok is not set yet.
        s.built = true;
        EnsureCollector();
        s.ok = BuildAll(s);
    }
    error = s.error;
    return s.ok;
}

// Creates all the records before it completes any, so that parents, fields and methods can refer
// to classes declared later. The first error ends the build and is left in s.error.
bool BuildAll(RegistryState& s)
{

    // Phase 1: a record per declaration, with what other records need first.
    std::map<std::string, Image*> images;
    std::map<std::string, ClassDecl*> names;
    for (ClassDecl* d : s.decls)
    {
        std::string full = FullName(d);
        if (d->duplicate)
        {
            s.error = "class " + full + " is registered twice";
            return false;
        }
        // Instances of one generic type share their name until the arguments are added, so they
        // are left out of the check for equal names.
        if (d->genericKind != kGenericInstance)
        {
            // The image is part of the key: the same full name in two images is allowed.
            std::string key = std::string(d->image) + "|" + full;
            if (!names.emplace(key, d).second)
            {
                s.error = "two classes are registered as " + full + " in " + d->image;
                return false;
            }
        }
        Image*& image = images[d->image];
        if (image == nullptr)
        {
            image = new Image();
            image->name = d->image;
            std::string bare = d->image;
            // "Game.dll" becomes "Game"; a name that is nothing but ".dll" is kept as it is.
            if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".dll") == 0)
                bare.resize(bare.size() - 4);
            image->nameNoExtension = bare;
        }
        Class* k = new Class();
        k->image = image;
        k->name = d->name;
        k->namespaze = d->namespaze != nullptr ? d->namespaze : "";
        k->fullName = Duplicate(full);
        k->declaration = d;
        k->byvalType.klass = k;
        k->byvalType.kind = d->kind;
        k->typeFlags = d->typeFlags;
        k->genericKind = d->genericKind;
        k->isInterface = d->category == kCategoryInterface ? 1 : 0;
        if (d->category == kCategoryClass || d->category == kCategoryInterface)
        {
            // A variable of a reference type is an 8-byte pointer, whatever the size of the
            // object. For classes d->size is that whole object with its header.
            k->valueSize = 8;
            k->instanceSize = d->category == kCategoryClass ? d->size : 0;
        }
        else
        {
            // For value types d->size is the bare value, so a 4-byte integer has value size 4 and
            // instance size 20 when boxed. Void has value size 0.
            k->valueSize = d->kind == kTypeVoid ? 0 : static_cast<int32_t>(d->size);
            k->instanceSize = 16 + static_cast<uint32_t>(k->valueSize);
            k->bitflags |= kClassBitValueType;
            if (d->category == kCategoryEnum)
                k->bitflags |= kClassBitEnum;
        }
        k->elementSize = static_cast<uint32_t>(k->valueSize);
        d->klass = k;
        image->classes.push_back(k);
        s.classes.insert(k);
    }
    // The map is ordered by name, so the order of the images does not depend on the order of
    // registration.
    for (auto& entry : images)
        s.images.push_back(entry.second);

    // Phase 2: parents, fields, methods, virtual tables, statics.
    for (ClassDecl* d : s.decls)
        if (!BuildClass(d, s.error))
            return false;
    // Attribute constructor arguments: every declared set has its constructor.
    for (ClassDecl* d : s.decls)
        if (!CheckAttributeData(d, s.error))
            return false;

    // String literals: indices by sorted text, so every binary with the same
    // literals agrees with the metadata file.
    for (StringLiteral* l : s.literals)
        s.literalTexts.push_back(l->Text());
    // Sorting comes first because std::unique removes just adjacent duplicates and the lower_bound
    // below needs sorted texts. Literals "b", "a", "b" leave the texts "a", "b" and get the
    // indices 1, 0, 1.
    std::sort(s.literalTexts.begin(), s.literalTexts.end());
    s.literalTexts.erase(std::unique(s.literalTexts.begin(), s.literalTexts.end()), s.literalTexts.end());
    for (StringLiteral* l : s.literals)
        l->SetIndex(static_cast<int32_t>(
            std::lower_bound(s.literalTexts.begin(), s.literalTexts.end(), std::string(l->Text())) -
            s.literalTexts.begin()));
    return true;
}
} // namespace detail

// Compares the address only and never reads through it, so the pointer need not refer to a class,
// or to readable memory.
bool IsClassRecord(const void* pointer)
{
    std::lock_guard<std::recursive_mutex> guard(detail::ClassLock());
    return State().classes.count(static_cast<const Class*>(pointer)) != 0;
}

// Builds the registry if that has not happened yet. A result of 0 reports a failed build.
uint64_t RegistryHash()
{
    std::string error;
    if (!detail::BuildRegistry(error))
        return 0;
    std::vector<std::string> lines;
    for (ClassDecl* d : State().decls)
    {
        std::string line;
        AppendHashText(line, d->klass);
        lines.push_back(line);
    }
    // Static initialisation order can differ between binaries; sorting the lines takes it out of
    // the hash.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (auto& line : lines)
        text += line;
    text += "literals\n";
    for (auto& literal : State().literalTexts)
    {
        // The length in front keeps texts with line breaks apart: "a", newline, "b" as one literal
        // starts with 3:, while "a" and "b" as two literals each start with 1:.
        text += std::to_string(literal.size()) + ':' + literal + '\n';
    }
    return Fnv1a(text);
}
} // namespace mrt
