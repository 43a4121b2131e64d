#pragma once
// The scripting API's player preferences: integers, floats and strings under
// string keys, kept in the platform's user defaults. Every call goes straight
// to the store; nothing is cached here. A setter whose store cannot take the
// value raises PlayerPrefsException and leaves the stored value as it was.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
// Raised by the setters when the store reports that it could not keep a value.
struct PlayerPrefsException : mrt::Exception {};

struct PlayerPrefs : mrt::Object
{
    static bool TrySetInt(mrt::String* key, int32_t value);
    static bool TrySetFloat(mrt::String* key, float value);
    static bool TrySetSetString(mrt::String* key, mrt::String* value);
    static void SetInt(mrt::String* key, int32_t value);
    static void SetFloat(mrt::String* key, float value);
    static void SetString(mrt::String* key, mrt::String* value);
    static int32_t GetInt(mrt::String* key, int32_t defaultValue);
    static int32_t GetInt(mrt::String* key) { return GetInt(key, 0); }
    static float GetFloat(mrt::String* key, float defaultValue);
    static float GetFloat(mrt::String* key) { return GetFloat(key, 0.0f); }
    static mrt::String* GetString(mrt::String* key, mrt::String* defaultValue);
    static mrt::String* GetString(mrt::String* key);
    static bool HasKey(mrt::String* key);
    static void DeleteKey(mrt::String* key);
    static void DeleteAll();
};
} // namespace QuarnEngine

#define QUARN_PLAYERPREFS_INTERNAL_CALLS(X)                                                                            \
    X(PlayerPrefs_TrySetInt, "QuarnEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)")                         \
    X(PlayerPrefs_TrySetFloat, "QuarnEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)")                    \
    X(PlayerPrefs_TrySetSetString, "QuarnEngine.PlayerPrefs::TrySetSetString(System.String,System.String)")            \
    X(PlayerPrefs_GetInt, "QuarnEngine.PlayerPrefs::GetInt(System.String,System.Int32)")                               \
    X(PlayerPrefs_GetFloat, "QuarnEngine.PlayerPrefs::GetFloat(System.String,System.Single)")                          \
    X(PlayerPrefs_GetString, "QuarnEngine.PlayerPrefs::GetString(System.String,System.String)")                       \
    X(PlayerPrefs_HasKey, "QuarnEngine.PlayerPrefs::HasKey(System.String)")                                            \
    X(PlayerPrefs_DeleteKey, "QuarnEngine.PlayerPrefs::DeleteKey(System.String)")                                      \
    X(PlayerPrefs_DeleteAll, "QuarnEngine.PlayerPrefs::DeleteAll()")

namespace icall
{
int32_t PlayerPrefs_TrySetInt(mrt::String* key, int32_t value);
int32_t PlayerPrefs_TrySetFloat(mrt::String* key, float value);
int32_t PlayerPrefs_TrySetSetString(mrt::String* key, mrt::String* value);
int32_t PlayerPrefs_GetInt(mrt::String* key, int32_t defaultValue);
float PlayerPrefs_GetFloat(mrt::String* key, float defaultValue);
mrt::String* PlayerPrefs_GetString(mrt::String* key, mrt::String* defaultValue);
int32_t PlayerPrefs_HasKey(mrt::String* key);
void PlayerPrefs_DeleteKey(mrt::String* key);
void PlayerPrefs_DeleteAll();
} // namespace icall

QUARN_PLAYERPREFS_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterPlayerPrefsInternalCalls();
