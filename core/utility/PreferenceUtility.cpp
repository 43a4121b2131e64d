#include "core/utility/PreferenceUtility.h"
#include "core/utility/PlayerPrefs.h"

bool GetPrefYesNo(const std::string& key, bool defaultValue)
{
    // A value of another kind reads as the empty default here.
    const std::string text = PlayerPrefs::GetString(key, std::string());
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return defaultValue;
}

bool SetPrefYesNo(const std::string& key, bool value)
{
    return PlayerPrefs::SetString(key, value ? "yes" : "no");
}
