/*
 * Loads a property list into m_Values at construction, answers reads and changes from memory under
 * m_Lock, and writes the whole dictionary back on synchronizing. Each real change sets m_Dirty and
 * raises m_Revision; only a successful write clears m_Dirty. What Load finds decides how later
 * saves behave: a path that cannot be read or freed keeps the defaults in memory, while a damaged
 * file is moved aside so that a new one can take its place.
 */
#include "platform/ios/UserDefaults.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include "platform/ios/PropertyList.h"
#include "platform/ios/SystemLog.h"
#include "platform/ios/UnsavedCopies.h"
#include <cerrno>
#include <cstdio>

namespace ios
{
UserDefaults::UserDefaults(std::string path, std::string home) : m_Path(std::move(path)), m_Home(std::move(home))
{
    Load();
    // Runs without m_Lock, as no other thread can use an object still under construction. The
    // early returns of Load end here too, and the listener then sees the empty dictionary.
    if (s_StoredListener != nullptr)
        s_StoredListener(*this, m_Values);
}

UserDefaults::~UserDefaults()
{
    // The result is dropped, but a failed last save is still noted as an unsaved copy.
    Synchronize();
}

UserDefaults* UserDefaults::Standard()
{
    Host* host = Host::Current();
    return host ? &host->StandardDefaults() : nullptr;
}

void UserDefaults::Load()
{
    // A killed write of this file that synced its copy left the newer
    // defaults whole beside it: they are taken; the unfinished copies go.
    std::string takeError;
    // This has to come before the removal of stale copies below, which could otherwise delete the
    // whole copy too. Only bytes that parse to a dictionary are accepted.
    const std::string taken = TakeWholeCopyOfKilledWrite(
        m_Path,
        [](const std::string& bytes)
        {
            Value root;
            std::string ignored;
            return ReadPropertyList(bytes, &root, &ignored) && root.IsDictionary();
        },
        std::string(), &takeError);
    if (!taken.empty())
        SystemLog("User defaults: took the whole copy that a killed write left: %s", ShownPath(taken).c_str());
    else if (!takeError.empty())
        SystemLog("User defaults: %s", takeError.c_str());
    if (const size_t slash = m_Path.rfind('/'); slash != std::string::npos)
        RemoveStaleTemporaryCopies(m_Path.substr(0, slash), m_Path.substr(slash + 1));
    std::string text;
    // Never read through a link (one out of the home is refused first).
    std::string reason = m_Home.empty() ? std::string() : OutsideFolderReason(m_Path, m_Home);
    const FileReadOutcome outcome = !reason.empty()
                                        ? FileReadOutcome::NotARegularFile
                                        : ReadRegularFile(m_Path, kMaxReadFileSize, &text, &reason, nullptr, false);
    // With no file, m_KeepInMemory stays false, so the first save after a change creates it.
    if (outcome == FileReadOutcome::Missing)
        return;
    if (outcome == FileReadOutcome::NotARegularFile || outcome == FileReadOutcome::Failed)
    {
        // Not ours to replace: the defaults live in memory for this run.
        m_KeepInMemory = true;
        m_KeepInMemoryReason = "it cannot be read (" + reason + ")";
        SystemLog("User defaults file %s cannot be read (%s); the defaults start empty and are not saved",
                  ShownPath(m_Path).c_str(), reason.c_str());
        return;
    }
    Value root;
    std::string error = reason;
    // When the outcome is not Read, the parser is skipped and error still holds the reason given
    // by the read.
    if (outcome != FileReadOutcome::Read || !ReadPropertyList(text, &root, &error) || !root.IsDictionary())
    {
        m_DamagedReason = error.empty() ? "not a dictionary" : error;
        // Keep the unreadable file for inspection rather than overwrite it.
        std::string aside = m_Path + ".unreadable";
        std::string moveError;
        // A successful move frees m_Path for later saves. If it fails, saving would overwrite the
        // unread file, so this run stays in memory.
        if (!RenameFile(m_Path, aside, &moveError))
        {
            m_KeepInMemory = true;
            m_KeepInMemoryReason = "it could not be read nor moved to " + aside;
            SystemLog("User defaults file %s could not be read (%s) nor moved to %s (%s); the defaults start empty and "
                      "are not saved",
                      ShownPath(m_Path).c_str(), error.empty() ? "not a dictionary" : error.c_str(),
                      ShownPath(aside).c_str(), moveError.c_str());
            return;
        }
        SystemLog("User defaults file %s could not be read (%s); moved to %s", ShownPath(m_Path).c_str(),
                  error.empty() ? "not a dictionary" : error.c_str(), ShownPath(aside).c_str());
        return;
    }
    m_Values = std::move(root);
}

Value UserDefaults::ObjectForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const Value* v = m_Values.Find(key);
    // The copy is made under the lock because Find points into m_Values, where another thread
    // could change or erase the entry once the lock is released.
    return v ? *v : Value();
}

void UserDefaults::SetObject(const std::string& key, const Value& value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (value.IsNull())
    {
        if (!m_Values.Remove(key))
            return;
    }
    else
    {
        if (const Value* held = m_Values.Find(key); held != nullptr && *held == value)
            return;
        m_Values.Set(key, value);
    }
    m_Dirty = true;
    ++m_Revision;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Values.Remove(key))
    {
        m_Dirty = true;
        ++m_Revision;
    }
}

Value UserDefaults::DictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Values;
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return SynchronizeLocked();
}

bool UserDefaults::SynchronizeChanges()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // For example, a change raises m_Revision to 1 and a failed write records 1: further calls
    // return false without touching the disk until another change makes it 2. Synchronize has no
    // such test and tries again each time.
    if (m_Dirty && m_FailedRevision == m_Revision)
        return false;
    return SynchronizeLocked();
}

bool UserDefaults::SynchronizeLocked()
{
    if (!m_Dirty)
        return true;
    std::string error;
    if (m_KeepInMemory)
    {
        // Said once when the defaults were loaded; the changes stay unsaved.
        m_FailedRevision = m_Revision;
        NoteCopyNotSaved(m_Path, m_KeepInMemoryReason + ": the defaults are kept in memory");
        return false;
    }
    std::string folder = m_Path.substr(0, m_Path.rfind('/'));
    if (!CreateDirectory(folder, true, &error) || !WriteFileAtomically(m_Path, WritePropertyList(m_Values), &error))
    {
        // m_Dirty stays set, so the changes remain pending for a later attempt.
        m_FailedRevision = m_Revision;
        NoteCopyNotSaved(m_Path, error);
        // A full or read-only disk fails every write for one reason: it is
        // told once, and again for another reason.
        if (error != m_ToldFailure)
            SystemLog("Could not save user defaults: %s", error.c_str());
        m_ToldFailure = error;
        return false;
    }
    m_Dirty = false;
    // No revision equals -1, since the count starts at 0 and only rises. Clearing the told reason
    // lets the same failure be logged again if it returns after this success.
    m_FailedRevision = -1;
    m_ToldFailure.clear();
    NoteCopySaved(m_Path);
    if (s_StoredListener != nullptr)
        s_StoredListener(*this, m_Values);
    return true;
}
}
