#include "game/services/StoredPreferences.h"
#include "game/services/GameLog.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/UserDefaults.h"
#include "platform/runtime/Mrt.h"
#include "scriptapi/device/PlayerPrefs.h"
#include <mutex>
#include <set>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

int32_t StoredPreferenceSwitch(const char* key, int32_t fallback)
{
    mrt::String* name = mrt::StringNew(key);
    if (!QE::PlayerPrefs::HasKey(name))
        return fallback;
    const int32_t value = QE::PlayerPrefs::GetInt(name, fallback);
    if (value == 0 || value == 1)
        return value;
    // Each damaged value of a key is named once, however often it is read.
    static std::mutex lock;
    static std::set<std::string> named;
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        first = named.insert(std::string(key) + '\n' + std::to_string(value)).second;
    }
    if (first)
    {
        const ios::UserDefaults* defaults = ios::UserDefaults::Standard();
        const std::string path = defaults != nullptr ? defaults->Path() : std::string("the user defaults");
        const std::string what = "holds the key '" + ios::ShownText(key) + "' as " + std::to_string(value) +
                                 ", which is neither 0 nor 1: it reads as " + std::to_string(fallback);
        LogError("The user defaults file '" + ios::ShownPath(path) + "' " + what);
        ios::NoteHomeFileDamaged(path, what);
    }
    return fallback;
}
} // namespace Game
