#pragma once
#include "platform/ios/Value.h"
#include <mutex>
#include <string>

namespace ios
{
// The application's defaults domain: a dictionary of values kept in one
// property-list file per domain. Keys are data inside the file, never file
// names. Changes are written by Synchronize (and when the host shuts down);
// a value set to what it already holds is no change. A write that fails is
// told once for its reason and the file noted as unsaved (UnsavedCopies)
// until a write succeeds.
// A file that is not a regular file (a symbolic link is not followed), or is
// too large to be defaults, is refused with a line that names it: the
// defaults then start empty.
// Safe to use from any thread.
class UserDefaults
{
public:
    // With a home, the file is read only where the home holds it: no link
    // takes the read out of it.
    explicit UserDefaults(std::string path, std::string home = std::string());
    ~UserDefaults();

    // The running host's standard defaults, or null when no host runs.
    static UserDefaults* Standard();

    const std::string& Path() const { return m_Path; }
    // Why the file's bytes could not be read as defaults when it was loaded
    // (its data is damaged: the defaults started empty), or empty.
    const std::string& DamagedReason() const { return m_DamagedReason; }

    // A copy of the stored value; a null value when the key is missing.
    Value ObjectForKey(const std::string& key) const;
    void SetObject(const std::string& key, const Value& value);  // a null value removes the key
    void SetInteger(const std::string& key, int64_t value) { SetObject(key, Value::Integer(value, 'q')); }
    void SetFloat(const std::string& key, float value) { SetObject(key, Value::Real(value, 'f')); }
    void SetDouble(const std::string& key, double value) { SetObject(key, Value::Real(value, 'd')); }
    void SetBool(const std::string& key, bool value) { SetObject(key, Value::Boolean(value)); }
    void RemoveObject(const std::string& key);
    Value DictionaryRepresentation() const;

    // Writes pending changes to the file; true when the file is up to date
    // (never when the path holds what the defaults cannot replace).
    bool Synchronize();
    // Synchronize, unless the last write failed and nothing changed since
    // (a caller that asks every frame does not retry a full disk each
    // time); true when the file is up to date.
    bool SynchronizeChanges();

    // Told what a defaults file holds: once it is read (empty when there was
    // none or it could not be read) and after each write that succeeded,
    // with the values written. Called under the defaults' lock: the
    // listener must not call back into them. One listener, null for none.
    using StoredFn = void (*)(const UserDefaults& defaults, const Value& stored);
    static inline StoredFn s_StoredListener = nullptr;
    static void SetStoredListener(StoredFn listener) { s_StoredListener = listener; }

private:
    void Load();

    std::string m_Path;
    std::string m_Home;
    mutable std::mutex m_Lock;
    Value m_Values = Value::MakeDictionary();
    bool m_Dirty = false;
    // Something the file cannot replace stands at the path (a FIFO, a
    // folder, ...): the values are kept in memory only.
    bool m_KeepInMemory = false;
    std::string m_KeepInMemoryReason;
    std::string m_DamagedReason;
    // Changes so far, and the count at the last failed write (or -1).
    int64_t m_Revision = 0;
    int64_t m_FailedRevision = -1;
    // The reason of the last failure told (empty once a write succeeds).
    std::string m_ToldFailure;

    bool SynchronizeLocked();
};
}
