#pragma once
#include "platform/ios/Value.h"
#include <string>

namespace ios
{
// The installed application's bundle: its folder and Info dictionary.
class Bundle
{
public:
    Bundle(std::string path, Value info) : m_Path(std::move(path)), m_Info(std::move(info)) {}

    // The main bundle of the running host, or null when no host runs.
    static const Bundle* Main();

    const std::string& BundlePath() const { return m_Path; }
    // "CFBundleIdentifier" of the Info dictionary; empty when missing.
    std::string BundleIdentifier() const;
    const Value& InfoDictionary() const { return m_Info; }
    const Value* ObjectForInfoDictionaryKey(const std::string& key) const { return m_Info.Find(key); }
    // The path of a file "<name>.<type>" in the bundle folder, or empty when
    // there is none. Names with a path separator find nothing.
    std::string PathForResource(const std::string& name, const std::string& type) const;

private:
    std::string m_Path;
    Value m_Info;
};
}
