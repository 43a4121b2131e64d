/*
 * Reads single preferences and answers with a fallback when the stored value has the wrong type or
 * breaks the caller's rule. An absent key gives the fallback silently, while an unfit value is
 * also logged and noted against the defaults file. Nothing is written back, so the unfit value
 * stays stored. The switch reader rests on the integer reader, and the name, typed and code
 * readers each hand a test to the text reader.
 */
#include "game/services/StoredPreferences.h"
#include "core/utility/PlayerPrefs.h"
#include "game/services/GameLog.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/UserDefaults.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>

namespace Game
{
namespace
{
// The value under the key as the player preferences store it (a null value
// when the key is absent or no host runs).
ios::Value StoredValue(const std::string& key)
{
    const ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    // The key is converted as PlayerPrefs converts it, or the lookup would miss what the game
    // stored.
    return defaults != nullptr ? defaults->ObjectForKey(::PlayerPrefs::ConvertKey(key)) : ios::Value();
}

// A stored value as the damage line shows it.
std::string Shown(const ios::Value& value)
{
    switch (value.GetType())
    {
    case ios::Value::Type::Integer: return std::to_string(value.Int64Value());
    case ios::Value::Type::Boolean: return value.BoolValue() ? "true" : "false";
    case ios::Value::Type::Real: return "the real " + std::to_string(value.DoubleValue());
    case ios::Value::Type::String: return "'" + ios::ShownText(value.StringValue()) + "'";
    case ios::Value::Type::Data: return "data";
    case ios::Value::Type::Date: return "a date";
    case ios::Value::Type::Array: return "an array";
    case ios::Value::Type::Dictionary: return "a dictionary";
    case ios::Value::Type::Null: break;
    }
    return "nothing";
}

// A value the player preferences read as an integer (the integer codes,
// which take in a boolean).
bool IsStoredInteger(const ios::Value& value)
{
    const char code = value.NumberTypeCode();
    // The zero test must come before strchr, which would otherwise match the text's own terminator
    // and take a value without a number code for an integer.
    return value.GetType() != ios::Value::Type::Real && code != 0 && std::strchr("cCiIsSlLqQ", code) != nullptr;
}

// Names the damage once for each key and value, however often it is read.
void NoteDamaged(const std::string& key, const std::string& shown, const std::string& why, const std::string& readsAs)
{
    // The lock and the set are shared by all readers, so calls from several threads still name a
    // damage once.
    static std::mutex lock;
    static std::set<std::string> named;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The shown form is part of the entry, so a key is named again when its unfit value
        // changes to one that shows differently. Two different data values both show as "data" and
        // count as one. The lock is released before the logging below.
        if (!named.insert(key + '\n' + shown).second)
            return;
    }
    const ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    const std::string path = defaults != nullptr ? defaults->Path() : std::string("the user defaults");
    const std::string what =
        "holds the key '" + ios::ShownText(key) + "' as " + shown + ", which " + why + ": it reads as " + readsAs;
    LogError("The user defaults file '" + ios::ShownPath(path) + "' " + what);
    ios::NoteHomeFileDamaged(path, what);
}
} // namespace

// The range includes both ends. The fallback is returned as given, without being tested against
// it.
int32_t StoredPreferenceInt(const std::string& key, int32_t least, int32_t most, int32_t fallback)
{
    const ios::Value stored = StoredValue(key);
    if (stored.IsNull())
        return fallback;
    if (!IsStoredInteger(stored))
    {
        NoteDamaged(key, Shown(stored), "is no integer", std::to_string(fallback));
        return fallback;
    }
    // The whole stored number is checked: the game writes 32-bit integers,
    // and a larger one must not pass as its low bits.
    const int64_t value = stored.Int64Value();
    // With a range of 0 to 1, a stored 4294967297 is refused here, though its low 32 bits alone
    // would read as 1.
    if (value >= least && value <= most)
        return static_cast<int32_t>(value);
    // The order of the cases matters. By the third one the value is known to fit 32 bits, so with
    // the lowest possible least it can only be above most. For a range of 1 to 5, a stored 9 gets
    // the last wording.
    std::string why;
    if (least == 0 && most == 1)
        why = "is neither 0 nor 1";
    else if (value < INT32_MIN || value > INT32_MAX)
        why = "is past the 32-bit integers the game stores";
    else if (least == INT32_MIN)
        why = "is above " + std::to_string(most) + ", the most the game stores there";
    else
        why = "is outside " + std::to_string(least) + " to " + std::to_string(most);
    NoteDamaged(key, Shown(stored), why, std::to_string(fallback));
    return fallback;
}

int32_t StoredPreferenceSwitch(const std::string& key, int32_t fallback)
{
    return StoredPreferenceInt(key, 0, 1, fallback);
}

std::string StoredPreferenceText(const std::string& key, const std::function<bool(const std::string&)>& fits,
                                 const std::string& unfit, const std::string& fallback)
{
    const ios::Value stored = StoredValue(key);
    if (stored.IsNull())
        return fallback;
    // The test runs only on strings, so the callers' tests never meet another type.
    if (stored.IsString() && fits(stored.StringValue()))
        return stored.StringValue();
    const std::string readsAs = fallback.empty() ? std::string("no text") : "'" + ios::ShownText(fallback) + "'";
    NoteDamaged(key, Shown(stored), stored.IsString() ? unfit : "is no text", readsAs);
    return fallback;
}

std::string StoredPreferenceName(const std::string& key, const std::vector<std::string>& names,
                                 const std::string& whose, const std::string& fallback)
{
    // The match is exact, including case, and an empty list of names refuses every stored text.
    return StoredPreferenceText(
        key, [&](const std::string& text) { return std::find(names.begin(), names.end(), text) != names.end(); },
        "is none of " + whose, fallback);
}

std::string StoredPreferenceTyped(const std::string& key, int32_t longest, const std::string& fallback)
{
    const auto fits = [&](const std::string& text) {
        // The count below relies on well-formed text, where the lead byte alone tells a
        // character's length.
        if (!ios::IsUtf8Text(text))
            return false;
        // A lead byte of four starts a pair of UTF-16 units; every other
        // character is one.
        int64_t units = 0;
        for (const char c : text)
        {
            const unsigned char byte = static_cast<unsigned char>(c);
            // Continuation bytes add nothing. The bytes C3 A9 count as 1 unit, and F0 9F 98 80 as
            // 2.
            units += (byte & 0xC0) == 0x80 ? 0 : byte >= 0xF0 ? 2 : 1;
        }
        return units <= longest;
    };
    return StoredPreferenceText(key, fits, "is no text of UTF-8 of at most " + std::to_string(longest) + " characters",
                                fallback);
}

std::string StoredPreferenceCode(const std::string& key, size_t count, const std::string& fallback)
{
    const auto fits = [&](const std::string& text) {
        // Lower-case digits do not fit: with a count of 4, "00FF" is taken and "00ff" gives the
        // fallback.
        return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
               });
    };
    return StoredPreferenceText(key, fits, "is no code of " + std::to_string(count) + " digits of base 16", fallback);
}
} // namespace Game
