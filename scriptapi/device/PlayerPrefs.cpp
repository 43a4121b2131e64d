// Natives of the player preferences over the shell's preference store, the
// managed PlayerPrefs members that call them, and their registration.
#include "scriptapi/device/PlayerPrefs.h"
#include "core/utility/PlayerPrefs.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingRuntime.h"
#include "platform/ios/UserDefaults.h"
#include <string>

using StoredPrefs = ::PlayerPrefs;

namespace icall
{
// Stores and reads script preferences by key. The Try natives report success as an integer, which
// the managed Try members turn into a bool and the public setters turn into a PlayerPrefsException
// on failure. Reads raise nothing of their own for a missing value but take a default from the
// caller. Most natives go through StoredPrefs, whereas PlayerPrefs_GetString queries the user
// defaults itself so that it can hand back the caller's own default object.
int32_t PlayerPrefs_TrySetInt(mrt::String* key, int32_t value)
{
    return ScriptingBool(StoredPrefs::SetInt(ScriptingStringToCpp(key), value));
}

int32_t PlayerPrefs_TrySetFloat(mrt::String* key, float value)
{
    return ScriptingBool(StoredPrefs::SetFloat(ScriptingStringToCpp(key), value));
}

int32_t PlayerPrefs_TrySetSetString(mrt::String* key, mrt::String* value)
{
    // Key and value are both converted to C++ strings before the store is called.
    return ScriptingBool(StoredPrefs::SetString(ScriptingStringToCpp(key), ScriptingStringToCpp(value)));
}

int32_t PlayerPrefs_GetInt(mrt::String* key, int32_t defaultValue)
{
    return StoredPrefs::GetInt(ScriptingStringToCpp(key), defaultValue);
}

float PlayerPrefs_GetFloat(mrt::String* key, float defaultValue)
{
    return StoredPrefs::GetFloat(ScriptingStringToCpp(key), defaultValue);
}

mrt::String* PlayerPrefs_GetString(mrt::String* key, mrt::String* defaultValue)
{
    // Anything but a stored string gives back the caller's own default
    // object (a null default stays null).
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults == nullptr)
        return defaultValue;
    // This lookup does not go through a StoredPrefs getter, so the key has to be put through
    // ConvertKey here.
    const ios::Value stored = defaults->ObjectForKey(StoredPrefs::ConvertKey(ScriptingStringToCpp(key)));
    // Tests the type as well as the presence of a value: an entry that is not a string is neither
    // converted to text nor reported as an error.
    if (!stored.IsString())
        return defaultValue;
    // The text may refer into stored, so the managed string is built while stored is still in
    // scope.
    const std::string& text = stored.StringValue();
    return ScriptingStringNewLen(text.data(), text.size());
}

int32_t PlayerPrefs_HasKey(mrt::String* key) { return ScriptingBool(StoredPrefs::HasKey(ScriptingStringToCpp(key))); }

void PlayerPrefs_DeleteKey(mrt::String* key) { StoredPrefs::DeleteKey(ScriptingStringToCpp(key)); }

void PlayerPrefs_DeleteAll() { StoredPrefs::DeleteAll(); }
} // namespace icall

namespace QuarnEngine
{
namespace
{
// Shared failure path of the three public setters. The exception class is looked up by image,
// namespace and name, so these strings must match the registration of PlayerPrefsException further
// down; renaming one side alone would break the lookup.
[[noreturn]] void RaiseStoreFailed()
{
    mrt::RaiseFromName(mrt::ImageFromName(kQuarnEngineImage), "QuarnEngine", "PlayerPrefsException",
                       "Could not store preference value");
}
} // namespace

// The natives return a 32-bit integer rather than a bool, hence the comparison with 0 in these
// wrappers.
bool PlayerPrefs::TrySetInt(mrt::String* key, int32_t value) { return QUARN_ICALL(PlayerPrefs_TrySetInt)(key, value) != 0; }
bool PlayerPrefs::TrySetFloat(mrt::String* key, float value) { return QUARN_ICALL(PlayerPrefs_TrySetFloat)(key, value) != 0; }
bool PlayerPrefs::TrySetSetString(mrt::String* key, mrt::String* value)
{
    return QUARN_ICALL(PlayerPrefs_TrySetSetString)(key, value) != 0;
}

// Scripts get no return value from the setters, so a failed store shows up only as the exception.
// SetFloat and SetString follow the same pattern.
void PlayerPrefs::SetInt(mrt::String* key, int32_t value)
{
    if (!TrySetInt(key, value))
        RaiseStoreFailed();
}

void PlayerPrefs::SetFloat(mrt::String* key, float value)
{
    if (!TrySetFloat(key, value))
        RaiseStoreFailed();
}

void PlayerPrefs::SetString(mrt::String* key, mrt::String* value)
{
    if (!TrySetSetString(key, value))
        RaiseStoreFailed();
}

int32_t PlayerPrefs::GetInt(mrt::String* key, int32_t defaultValue) { return QUARN_ICALL(PlayerPrefs_GetInt)(key, defaultValue); }
float PlayerPrefs::GetFloat(mrt::String* key, float defaultValue) { return QUARN_ICALL(PlayerPrefs_GetFloat)(key, defaultValue); }
mrt::String* PlayerPrefs::GetString(mrt::String* key, mrt::String* defaultValue)
{
    return QUARN_ICALL(PlayerPrefs_GetString)(key, defaultValue);
}
// A missing key gives an empty string here, whereas the two-argument form can return null if null
// is its default. The default string is created on each call, before the lookup, even when a
// stored value is then found.
mrt::String* PlayerPrefs::GetString(mrt::String* key) { return GetString(key, mrt::StringNew("")); }
bool PlayerPrefs::HasKey(mrt::String* key) { return QUARN_ICALL(PlayerPrefs_HasKey)(key) != 0; }
void PlayerPrefs::DeleteKey(mrt::String* key) { QUARN_ICALL(PlayerPrefs_DeleteKey)(key); }
void PlayerPrefs::DeleteAll() { QUARN_ICALL(PlayerPrefs_DeleteAll)(); }

// Adds no members to the base exception; it is registered so that RaiseStoreFailed can find the
// class by name.
MRT_CLASS(PlayerPrefsException, mrt::Exception, kQuarnEngineImage, "QuarnEngine", "PlayerPrefsException") {}
MRT_CLASS(PlayerPrefs, mrt::Object, kQuarnEngineImage, "QuarnEngine", "PlayerPrefs")
{
    // The Try members are registered as private, leaving the raising setters as the ones meant for
    // scripts.
    c.Method<&PlayerPrefs::TrySetInt>("TrySetInt", kManagedPrivate);
    c.Method<&PlayerPrefs::TrySetFloat>("TrySetFloat", kManagedPrivate);
    c.Method<&PlayerPrefs::TrySetSetString>("TrySetSetString", kManagedPrivate);
    c.Method<&PlayerPrefs::SetInt>("SetInt");
    c.Method<&PlayerPrefs::SetFloat>("SetFloat");
    c.Method<&PlayerPrefs::SetString>("SetString");
    c.Method<static_cast<int32_t (*)(mrt::String*, int32_t)>(&PlayerPrefs::GetInt)>("GetInt");
    c.Method<static_cast<float (*)(mrt::String*, float)>(&PlayerPrefs::GetFloat)>("GetFloat");
    // The cast selects the two-argument overload; the one-argument GetString is not in this table.
    c.Method<static_cast<mrt::String* (*)(mrt::String*, mrt::String*)>(&PlayerPrefs::GetString)>("GetString");
    c.Method<&PlayerPrefs::HasKey>("HasKey");
    c.Method<&PlayerPrefs::DeleteKey>("DeleteKey");
    c.Method<&PlayerPrefs::DeleteAll>("DeleteAll");
}
} // namespace QuarnEngine

// Registers the natives from the same macro list that names their slots, separately from the
// member table above.
void RegisterPlayerPrefsInternalCalls() { QUARN_PLAYERPREFS_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
