/*
 * Builds, shares and frees the record of which engine callbacks and messages a managed class
 * handles. AcquireScriptMethodCache takes the table's mutex; BuildLocked then returns the cache
 * found by key hash or creates one, sorts the class into a script type and, for a valid type, has
 * FillMethodEntries find methods by name and check their signatures. A method that fails its check
 * leaves an empty entry, so GetMethod shows it as not handled. Creation counts the table's
 * reference, Retain adds a holder's and Release returns it. Without a manager there is no table or
 * lock, and the creation reference is the caller's.
 */
#include "scripting/MonoScriptCache.h"
#include "core/log/LogOutput.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryMacros.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/MessageHandler.h"
#include "scene/Object.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptCommandTable.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>
#include <map>
#include <vector>

namespace
{
const char* const kCacheFile = "Runtime/Mono/MonoScriptCache";
const int kCacheReportMode = 0x804;
const uint32_t kClassKeySeed = 0xD00DD00D;

void ReportScriptError(const std::string& message, int line, Object* context)
{
    MonoManager* manager = GetMonoManager();
    LogOutput(message.c_str(), 0, kCacheFile, line, kCacheReportMode, context != nullptr ? context->GetInstanceID() : 0,
              manager != nullptr ? manager->GetInstanceID() : 0);
}

const char* SafeClassName(ScriptingClassPtr klass) { return klass != nullptr ? ScriptingClassGetName(klass) : ""; }

// A null on either side counts as not derived, so an engine class that could not be found never
// matches.
bool IsOrDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && ScriptingClassIsSubclassOf(klass, base);
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    return ScriptingClassFromType(ScriptingMethodGetParam(method, index));
}

// Coroutines are recognised by a declared return type of exactly the iEnumerator class; a method
// declared to return a type that implements it is treated as a plain one.
bool ReturnsEnumerator(ScriptingMethodPtr method, const CommonScriptingClasses& common)
{
    ScriptingTypePtr type = ScriptingMethodGetReturnType(method);
    return type != nullptr && common.iEnumerator != nullptr && ScriptingClassFromType(type) == common.iEnumerator;
}

// The typed signature check: exactly the expected parameter count, and each
// parameter System.Object or a base of (or equal to) the expected class.
bool CheckMethodSignature(ScriptingMethodPtr method, ScriptingClassPtr klass, const std::vector<ScriptingClassPtr>& expected,
                          const CommonScriptingClasses& common, Object* context)
{
    const int count = ScriptingMethodGetParamCount(method);
    const int wanted = static_cast<int>(expected.size());
    const char* methodName = ScriptingMethodGetName(method);
    if (count != wanted)
    {
        const std::string header = std::string("Script error (") + SafeClassName(klass) + "): " + methodName + ".\n";
        ReportScriptError(header + "The function must have exactly " + std::to_string(wanted) + " parameters.\n" +
                              "The function will be ignored.",
                          85, context);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method, i);
        // The test asks whether the expected class derives from the declared parameter, not the
        // reverse: a parameter declared as a base can take the object the engine passes, one
        // declared as a subclass can not. The null test keeps an unresolved parameter from
        // equalling a missing systemObject.
        if ((parameter != nullptr && parameter == common.systemObject) || IsOrDerivesFrom(expected[i], parameter))
            continue;
        std::string message = std::string("Script error(") + SafeClassName(klass) + "): " + methodName + ".\n" +
                              "The function parameters have to be of type: ";
        for (int j = 0; j < wanted; ++j)
            message += std::string(SafeClassName(expected[j])) + (j + 1 < wanted ? " and " : ".");
        message += "\nThe function will be ignored.";
        ReportScriptError(message, 114, context);
        return false;
    }
    return true;
}

// The untyped rule: no parameters; a coroutine only where allowed.
ScriptingMethodPtr CheckPlainCallback(int index, ScriptingMethodPtr method, ScriptingClassPtr klass,
                                      const CommonScriptingClasses& common, Object* context)
{
    const std::string prefix = std::string("Script error (") + SafeClassName(klass) + "): " + ScriptingMethodGetName(method);
    if (ScriptingMethodGetParamCount(method) != 0)
    {
        ReportScriptError(prefix + "() can not take parameters.", 389, context);
        return ScriptingMethodPtr();
    }
    if (!ReturnsEnumerator(method, common))
        return method;
    // Start and Main each appear twice in kCallbackNames, and both entries are checked with the
    // same method. One that returns an enumerator is left out of kStart (4) without a report and
    // kept in kCoroutineStart (10); one that does not has already passed the test above and fills
    // both.
    if (index == kStart || index == kMain)
        return ScriptingMethodPtr();
    if (index == kCoroutineStart || index == kCoroutineMain)
        return method;
    ReportScriptError(prefix + "() can not be a coroutine.", 399, context);
    return ScriptingMethodPtr();
}

bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClassPtr parameter, MonoManager& manager)
{
    const CommonScriptingClasses& common = manager.GetCommonClasses();
    const int code = message.parameterType;
    // Rejected first, because a common class that was not found is null too and would compare
    // equal further down.
    if (parameter == nullptr)
        return false;
    if (message.parameterClassName != nullptr && manager.GetAssembly(0) != nullptr &&
        parameter == ScriptingClassFromName(manager.GetAssembly(0), "QuarnEngine", message.parameterClassName))
        return true;
    if (parameter == common.systemObject)
        return true;
    if (code == kMessageDataCollision2D && parameter == common.collision2D)
        return true;
    if (code == kMessageDataCollision && parameter == common.collision)
        return true;
    // Codes in this range are treated as engine class IDs, and the parameter may be a base of that
    // class: a message that sends a derived component fits a method taking its base. The range
    // test keeps other codes away from the class lookup, and a parameter class with a negative ID
    // does not match.
    if (code >= 0 && code < kLargestRegisteredClassIDBound)
    {
        const int parameterClassID = ScriptClassToEngineClassID(parameter);
        if (parameterClassID >= 0 && IsDerivedFromClassID(code, parameterClassID))
            return true;
    }
    if (code == kMessageDataManagedObject)
        return true;
    return (parameter == common.systemBoolean && code == kMessageDataBool) ||
           (parameter == common.int32 && code == kMessageDataInt) ||
           (parameter == common.single && code == kMessageDataFloat);
}

ScriptingMethodPtr CheckMessageMethod(const MessageIdentifier& message, ScriptingMethodPtr method, MonoManager& manager,
                                      Object* context)
{
    const std::string header = std::string("Script error: ") + message.messageName + "\n";
    const char* ending = "The message will be ignored.";
    const int count = ScriptingMethodGetParamCount(method);
    if (count >= 2)
    {
        ReportScriptError(header + "The message must have 0 or 1 parameters.\n" + ending, 164, context);
        return ScriptingMethodPtr();
    }
    // A method may leave out the data: without parameters it fits whatever the message carries.
    if (count == 0)
        return method;
    if (message.parameterType == kMessageDataNone)
    {
        ReportScriptError(header + "The message may not have any parameters.\n" + ending, 177, context);
        return ScriptingMethodPtr();
    }
    if (AcceptsMessageParameter(message, ParameterClass(method, 0), manager))
        return method;
    // Serves the report only. ClassNameOfID is tested for null before its result is used, since a
    // std::string must not be assigned a null pointer.
    std::string expected;
    if (message.parameterType == kMessageDataCollision2D)
        expected = "Collision2D";
    else if (message.parameterType == kMessageDataCollision)
        expected = "Collision";
    else if (message.parameterType >= 0 && message.parameterType < kLargestRegisteredClassIDBound &&
             ClassNameOfID(message.parameterType) != nullptr)
        expected = ClassNameOfID(message.parameterType);
    else if (message.parameterClassName != nullptr)
        expected = message.parameterClassName;
    ReportScriptError(header + "This message parameter has to be of type: " + expected + "\n" + ending, 247, context);
    return ScriptingMethodPtr();
}

// The callback names in index order.
const char* const kCallbackNames[kScriptCallbackCount] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead", "OnDidApplyAnimationProperties",
    "OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK", "OnStateMachineEnter",
    "OnStateMachineExit",
};

// Orders the keys by their text; the default order of const char* would compare addresses, and
// equal names from different classes could become separate entries.
struct CompareNames
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, ScriptingMethodPtr, CompareNames,
                 LabelledAllocator<std::pair<const char* const, ScriptingMethodPtr>>>
    MethodsByName;

// Fills cache.methods: entries 0 to 27 are the callbacks of kCallbackNames and entry 28 + i is
// message i, so message 3 sits at index 31. cache.klass must be set before the call. It runs when
// the cache is built, so a bad signature is reported then, with the script that caused the build
// as context, and not again for each script that shares the cache.
void FillMethodEntries(MonoScriptCache& cache, MonoManager& manager, Object* context)
{
    const CommonScriptingClasses& common = manager.GetCommonClasses();
    ScriptingClassPtr klass = cache.klass;
    MessageHandler* messages = GetMessageDispatchTable();
    const int messageCount = messages != nullptr ? messages->GetMessageCount() : 0;
    cache.methods.resize_initialized(kScriptCallbackCount + messageCount, ScriptingMethodPtr());

    // The methods of the class and its parents up to the engine's Object.
    std::vector<ScriptingMethodPtr, LabelledAllocator<ScriptingMethodPtr>> all{LabelledAllocator<ScriptingMethodPtr>(kMemTempAlloc)};
    for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
    {
        std::vector<ScriptingMethodPtr> own;
        ScriptingClassGetMethods(k, own);
        all.insert(all.end(), own.begin(), own.end());
        // Tested after the insert, so the methods of engineObject itself still count and those of
        // its parents do not.
        if (k == common.engineObject)
            break;
    }
    // Walked from the end, so the first method of a name in the most derived
    // class is the one kept.
    MethodsByName byName{CompareNames(), MethodsByName::allocator_type(kMemTempAlloc)};
    // With Enemy.Update listed before its parent's Base.Update, the parent's is stored first and
    // Enemy.Update then overwrites it. The i-- > 0 form takes an unsigned index down to 0 and
    // copes with an empty list. Static methods are skipped, so they do not hide an inherited
    // instance method of the same name.
    for (size_t i = all.size(); i-- > 0;)
        if (ScriptingMethodIsInstance(all[i]))
            byName[ScriptingMethodGetName(all[i])] = all[i];
    auto named = [&](const char* name) {
        MethodsByName::iterator it = byName.find(name);
        return it != byName.end() ? it->second : ScriptingMethodPtr();
    };

    for (int index = 0; index < kScriptCallbackCount; ++index)
    {
        const char* name = kCallbackNames[index];
        ScriptingMethodPtr method;
        if (index >= kOnStateEnter)
        {
            // State callbacks are searched class by class, and the walk stops before
            // stateMachineBehaviour, so methods which that base declares itself do not count as
            // handled; named() would return them. The first class that has the name wins.
            for (ScriptingClassPtr k = klass; k != nullptr && k != common.stateMachineBehaviour && !method;
                 k = ScriptingClassGetParent(k))
                method = ScriptingClassFindMethod(k, name, -1, kScriptingMethodNoParents);
        }
        else
            method = named(name);
        if (!method)
            continue;

        std::vector<ScriptingClassPtr> expected;
        switch (index)
        {
        case kRenderImageFilter: expected = {common.renderTexture, common.renderTexture}; break;
        case kSerializeNetView:
            // Two forms are allowed, and the method's own count picks one: a single parameter is
            // checked against the short form, while 0 or 3 parameters meet the long form and are
            // reported as needing exactly 2.
            if (ScriptingMethodGetParamCount(method) == 1)
                expected = {common.bitStream};
            else
                expected = {common.bitStream, common.networkMessageInfo};
            break;
        case kNetworkInstantiate: expected = {common.networkMessageInfo}; break;
        case kAudioFilterRead: expected = {common.floatSingleArray, common.int32}; break;
        case kOnStateMachineEnter:
        case kOnStateMachineExit: expected = {common.animator, common.int32}; break;
        default:
            // Covers indices 21 to 25; for the plain callbacks the list stays empty and is not
            // used.
            if (index >= kOnStateEnter)
                expected = {common.animator, common.animatorStateInfo, common.int32};
            break;
        }
        // Has to include each index that gets a list in the switch: one left out would go through
        // CheckPlainCallback and be refused for having parameters.
        const bool typed = index == kRenderImageFilter || index == kSerializeNetView || index == kNetworkInstantiate ||
                           index == kAudioFilterRead || index >= kOnStateEnter;
        if (typed)
            cache.methods[index] = CheckMethodSignature(method, klass, expected, common, context) ? method : ScriptingMethodPtr();
        else
            cache.methods[index] = CheckPlainCallback(index, method, klass, common, context);
    }

    for (int i = 0; i < messageCount; ++i)
    {
        const MessageIdentifier message = GetMessageRecord(i);
        // Skipped messages keep their empty entry, so the indices of later messages do not shift.
        if ((message.options & kMessageSendToScripts) == 0 || message.messageName == nullptr)
            continue;
        ScriptingMethodPtr method = named(message.messageName);
        if (method)
            cache.methods[kScriptCallbackCount + i] = CheckMessageMethod(message, method, manager, context);
    }
}

// With a manager, the caller must hold its script cache mutex: find, create and register have to
// be one step, or two threads could each build a cache for the class. The result is not counted
// for the caller.
MonoScriptCache* BuildLocked(ScriptingClassPtr klass, Object* context, MonoManager* manager)
{
    const uint32_t hash = GetScriptClassKeyHash(klass);
    if (manager != nullptr)
        if (MonoScriptCache* existing = manager->FindScriptCache(hash))
            return existing;

    MonoScriptCache* cache = QuarnNew<MonoScriptCache>(kMemScriptManager);
    cache->klass = klass;
    cache->keyHash = hash;
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    // The order decides the outcome: an abstract class derived from MonoBehaviour ends as
    // kScriptTypeClassIsAbstract (-4), not as valid. Without a manager the base classes are
    // unknown, so a concrete, non-generic class ends as kScriptTypeClassNotDerived (-2).
    if (klass == nullptr)
        cache->scriptType = kScriptTypeScriptMissing;
    else if (ScriptingClassIsAbstract(klass))
        cache->scriptType = kScriptTypeClassIsAbstract;
    else if (ScriptingClassIsGeneric(klass))
        cache->scriptType = kScriptTypeClassIsGeneric;
    else if (common != nullptr && IsOrDerivesFrom(klass, common->monoBehaviour))
        cache->scriptType = kScriptTypeMonoBehaviourDerived;
    else if (common != nullptr && IsOrDerivesFrom(klass, common->scriptableObject))
        cache->scriptType = kScriptTypeScriptableObjectDerived;
    else
        cache->scriptType = kScriptTypeClassNotDerived;

    // The valid types assigned above both need common, so manager and common are not null in here.
    // For other types the methods array stays empty.
    if (IsValidScriptType(cache->scriptType))
    {
        FillMethodEntries(*cache, *manager, context);
        cache->isStateMachineBehaviour = IsOrDerivesFrom(klass, common->stateMachineBehaviour);
        cache->isSharedBetweenAnimators = common->sharedBetweenAnimatorsAttribute != nullptr &&
                                          ScriptingClassHasAttribute(klass, common->sharedBetweenAnimatorsAttribute);
    }
    // The table's reference (count 1) goes into the table at once, so that a
    // second build of the class shares this cache.
    if (manager != nullptr)
        manager->RegisterScriptCache(cache);
    return cache;
}
} // namespace

std::string FormatScriptTypeMessage(int type, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    const char* format = nullptr;
    switch (type)
    {
    case kScriptTypeNotInitialized: format = "The class named '%s' is not yet initialized!"; break;
    case kScriptTypeClassNotDerived: format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!"; break;
    case kScriptTypeClassNotFound: format = "The class named '%s' does not exist!"; break;
    case kScriptTypeClassIsAbstract: format = "The class named '%s' is abstract. The script class can't be abstract!"; break;
    case kScriptTypeClassIsInterface: format = "The class named '%s' is an interface. The script can't be an interface!"; break;
    case kScriptTypeClassIsGeneric: format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!"; break;
    case kScriptTypeScriptMissing: return "The referenced script on this Behaviour is missing!";
    default: return std::string();
    }
    std::string text(format);
    const size_t at = text.find("%s");
    // Each format that gets here contains one %s, so find succeeds; the text without a placeholder
    // has returned already. Type -4 with "Enemy" starts "The class named 'Enemy' is abstract."
    text.replace(at, 2, name);
    return text;
}

ScriptingMethodPtr MonoScriptCache::GetMethod(int index) const
{
    // The sign is tested before the cast, since -1 as size_t would be a huge value. A cache of an
    // invalid script type has no entries, so any index gives the empty handle.
    return index >= 0 && static_cast<size_t>(index) < methods.size() ? methods[index] : ScriptingMethodPtr();
}

void MonoScriptCache::Retain(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    // The cache must be kept alive by another reference during this call; AcquireScriptMethodCache
    // sees to that by holding the table's mutex.
    cache->referenceCount.fetch_add(1, std::memory_order_acq_rel);
    if (MonoManager* manager = GetMonoManager())
        manager->RegisterScriptCache(cache);
}

void MonoScriptCache::Release(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
    {
        if (cache->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            DestroyMonoScriptCache(cache);
        return;
    }
    // Under the table's lock, so that a find-or-build on the other thread
    // never hands out a cache that is being freed.
    const uint32_t hash = cache->keyHash;
    bool destroy = false;
    {
        Mutex::AutoLock lock(manager->GetScriptCacheMutex());
        // fetch_sub returns the value before the subtraction, so 1 means the count is now 0. While
        // the table's own reference counts, the last holder takes it from 2 to 1 instead, and
        // ReleaseScriptCache handles the rest.
        destroy = cache->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
        // Only the table that holds this very cache drops its reference (a
        // cache can outlive the manager that built it).
        if (!destroy && manager->FindScriptCache(hash) == cache)
            manager->ReleaseScriptCache(hash);
    }
    if (destroy)
        DestroyMonoScriptCache(cache);
}

void DestroyMonoScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    DestroyScriptCommandTable(cache->commandTable);
    cache->commandTable = nullptr;
    // The label has to be the one BuildLocked allocates the cache with.
    QuarnDelete(cache, kMemScriptManager);
}

uint32_t ComputeMurmurHash2(const void* bytes, uint32_t count, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    const int r = 24;
    uint32_t h = seed ^ count;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    // Mixes whole groups of four bytes: the 13 bytes of "ClassNotFound" take three passes and
    // leave count at 1 for the switch.
    while (count >= 4)
    {
        uint32_t k;
        std::memcpy(&k, data, 4);
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        count -= 4;
    }
    switch (count)
    {
    // The cases fall through on purpose: with 3 bytes left, bytes 2, 1 and 0 are all folded in
    // before the single multiplication. With none left no case applies.
    case 3: h ^= uint32_t(data[2]) << 16; [[fallthrough]];
    case 2: h ^= uint32_t(data[1]) << 8; [[fallthrough]];
    case 1: h ^= data[0]; h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

std::string GetScriptClassKey(ScriptingClassPtr klass)
{
    // Null has a key of its own, so with a manager the scripts whose class is missing share one
    // cache.
    if (klass == nullptr)
        return "ClassNotFound";
    return std::string(ScriptingClassGetAssemblyName(klass)) + ":" + ScriptingClassGetNamespace(klass) + ":" +
           ScriptingClassGetName(klass);
}

uint32_t GetScriptClassKeyHash(ScriptingClassPtr klass)
{
    const std::string key = GetScriptClassKey(klass);
    return ComputeMurmurHash2(key.data(), static_cast<uint32_t>(key.size()), kClassKeySeed);
}

MonoScriptCache* BuildScriptMethodCache(ScriptingClassPtr klass, int isEditorScript, Object* contextScript)
{
    (void)isEditorScript;
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return BuildLocked(klass, contextScript, nullptr);
    Mutex::AutoLock lock(manager->GetScriptCacheMutex());
    // Adds no reference for the caller: the pointer stays valid while the table or another holder
    // keeps the cache. AcquireScriptMethodCache is the call for keeping it.
    return BuildLocked(klass, contextScript, manager);
}

MonoScriptCache* AcquireScriptMethodCache(ScriptingClassPtr klass, int isEditorScript, Object* contextScript)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
    {
        // Without a table the caller's reference is the only one.
        MonoScriptCache* cache = BuildLocked(klass, contextScript, nullptr);
        return cache;
    }
    (void)isEditorScript;
    // The lock covers the search and Retain together: were it let go between them, a Release on
    // another thread could free the cache before the new reference is counted.
    Mutex::AutoLock lock(manager->GetScriptCacheMutex());
    MonoScriptCache* cache = BuildLocked(klass, contextScript, manager);
    MonoScriptCache::Retain(cache);
    return cache;
}
