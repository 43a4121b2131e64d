/*
 * Three independent helpers between shell and engine that keep no state between calls.
 */
#include "shell/platform/EngineServices.h"
#include "platform/ios/Fonts.h"

std::string GetSystemFontPath(const char* familyName, bool bold, bool italic)
{
    if (familyName == nullptr)
        return std::string();
    return ios::FindFontFile(familyName, bold, italic);
}

void ToLowerASCII(std::string& text)
{
    // 'A' (65) becomes 97, 'a'; the bytes of multi-byte UTF-8 characters lie outside the range, so
    // such text stays intact.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
}

ios::Value StringMapToDictionary(const std::map<std::string, std::string>& map)
{
    ios::Value dictionary = ios::Value::MakeDictionary();
    for (const auto& [key, value] : map)
        dictionary.Set(key, ios::Value::String(value));
    return dictionary;
}
