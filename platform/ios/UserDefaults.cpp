#include "platform/ios/UserDefaults.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include "platform/ios/PropertyList.h"
#include "platform/ios/SystemLog.h"
#include <cerrno>
#include <cstdio>

namespace ios
{
UserDefaults::UserDefaults(std::string path, std::string home) : m_Path(std::move(path)), m_Home(std::move(home))
{
    Load();
}

UserDefaults::~UserDefaults()
{
    Synchronize();
}

UserDefaults* UserDefaults::Standard()
{
    Host* host = Host::Current();
    return host ? &host->StandardDefaults() : nullptr;
}

void UserDefaults::Load()
{
    std::string text;
    std::string reason = m_Home.empty() ? std::string() : OutsideFolderReason(m_Path, m_Home);
    const FileReadOutcome outcome = !reason.empty() ? FileReadOutcome::NotARegularFile
                                                    : ReadRegularFile(m_Path, kMaxReadFileSize, &text, &reason);
    if (outcome == FileReadOutcome::Missing)
        return;
    if (outcome == FileReadOutcome::NotARegularFile || outcome == FileReadOutcome::Failed)
    {
        // Not ours to replace: the defaults live in memory for this run.
        m_KeepInMemory = true;
        SystemLog("User defaults file %s cannot be read (%s); the defaults start empty and are not saved",
                  ShownPath(m_Path).c_str(),
                  reason.c_str());
        return;
    }
    Value root;
    std::string error = reason;
    if (outcome != FileReadOutcome::Read || !ReadPropertyList(text, &root, &error) || !root.IsDictionary())
    {
        // Keep the unreadable file for inspection rather than overwrite it.
        std::string aside = m_Path + ".unreadable";
        if (std::rename(m_Path.c_str(), aside.c_str()) != 0)
        {
            m_KeepInMemory = true;
            SystemLog("User defaults file %s could not be read (%s) nor moved to %s (%s); the defaults start empty and "
                      "are not saved",
                      ShownPath(m_Path).c_str(), error.empty() ? "not a dictionary" : error.c_str(),
                      ShownPath(aside).c_str(),
                      SystemErrorText(errno).c_str());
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
    return v ? *v : Value();
}

void UserDefaults::SetObject(const std::string& key, const Value& value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (value.IsNull())
        m_Values.Remove(key);
    else
        m_Values.Set(key, value);
    m_Dirty = true;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Values.Remove(key))
        m_Dirty = true;
}

Value UserDefaults::DictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Values;
}

bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Dirty)
        return true;
    // Said once when the defaults were loaded.
    if (m_KeepInMemory)
        return false;
    std::string folder = m_Path.substr(0, m_Path.rfind('/'));
    std::string error;
    if (!CreateDirectory(folder, true, &error) || !WriteFileAtomically(m_Path, WritePropertyList(m_Values), &error))
    {
        SystemLog("Could not save user defaults: %s", error.c_str());
        return false;
    }
    m_Dirty = false;
    return true;
}
}
