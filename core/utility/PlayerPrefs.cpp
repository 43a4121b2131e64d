/*
 * Stores and reads typed values in the standard user defaults, which the storing and reading
 * methods fetch on each call and test for null. Methods that take a key pass it through
 * ConvertKey, so a value is found under the spelling it was stored with. The getters fetch a
 * generic value and check its kind before converting it. Sync and SyncChanges ask the same
 * defaults object to write itself out.
 */
#include "core/utility/PlayerPrefs.h"
#include "platform/ios/UserDefaults.h"
#include <cstring>
#include <vector>

// Keys that differ only in '@' against '_' share one entry: "a@b" and "a_b" both give "a_b".
std::string PlayerPrefs::ConvertKey(const std::string& key)
{
    std::string converted = key;
    for (char& c : converted)
        if (c == '@')
            c = '_';
    return converted;
}

bool PlayerPrefs::SetInt(const std::string& key, int32_t value)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults == nullptr)
        return false;
    defaults->SetInteger(ConvertKey(key), value);
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults == nullptr)
        return false;
    defaults->SetFloat(ConvertKey(key), value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults == nullptr)
        return false;
    defaults->SetObject(ConvertKey(key), ios::Value::String(value));
    return true;
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults == nullptr)
        return defaultValue;
    ios::Value v = defaults->ObjectForKey(ConvertKey(key));
    // The signed and unsigned char, int, short, long and long long codes.
    char code = v.NumberTypeCode();
    // strchr also finds the terminating zero of the list, so code 0 has to be ruled out first or
    // it would pass as an integer.
    if (code == 0 || std::strchr("cCiIsSlLqQ", code) == nullptr)
        return defaultValue;
    return v.IntValue();
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults == nullptr)
        return defaultValue;
    ios::Value v = defaults->ObjectForKey(ConvertKey(key));
    char code = v.NumberTypeCode();
    // An integer code such as 'i' gives the default here; the number is not converted.
    if (code != 'f' && code != 'd')
        return defaultValue;
    return v.FloatValue();
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults == nullptr)
        return defaultValue;
    ios::Value v = defaults->ObjectForKey(ConvertKey(key));
    if (!v.IsString())
        return defaultValue;
    return v.StringValue();
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    // A value of any kind counts as present, even one that a typed getter would answer with its
    // default.
    return defaults != nullptr && !defaults->ObjectForKey(ConvertKey(key)).IsNull();
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    if (ios::UserDefaults* defaults = ios::UserDefaults::Standard())
        defaults->RemoveObject(ConvertKey(key));
}

void PlayerPrefs::DeleteAll()
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults == nullptr)
        return;
    ios::Value all = defaults->DictionaryRepresentation();
    // The keys are copied out first, so that nothing is removed while the entries are being
    // walked.
    std::vector<std::string> keys;
    for (const auto& entry : all.Entries())
        keys.push_back(entry.first);
    // These names come from the store itself, so they are removed as they stand, without
    // ConvertKey.
    for (size_t i = 0; i < keys.size(); ++i)
        defaults->RemoveObject(keys[i]);
}

void PlayerPrefs::Sync()
{
    if (ios::UserDefaults* defaults = ios::UserDefaults::Standard())
        defaults->Synchronize();
}

void PlayerPrefs::SyncChanges()
{
    if (ios::UserDefaults* defaults = ios::UserDefaults::Standard())
        defaults->SynchronizeChanges();
}
