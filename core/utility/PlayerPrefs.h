#pragma once
#include <cstdint>
#include <string>

// Player preferences: the small persistent key-value store of scripts and
// engine settings, kept in the application's user defaults. Every at sign in
// a key is replaced by an underscore before use. A value is read back only
// as the kind it was stored as; any other kind gives the caller's default.
// Main thread.
class PlayerPrefs
{
public:
    static std::string ConvertKey(const std::string& key);

    // True once the value is stored (false only when the device host is not
    // running, so there is no store).
    static bool SetInt(const std::string& key, int32_t value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store to disk (pause and shutdown).
    static void Sync();
    // Writes what changed since the last write, once a frame: the changes
    // of a frame reach the disk together, so a process killed later keeps
    // them. A write that failed is tried again after the next change (and
    // by Sync).
    static void SyncChanges();
};
