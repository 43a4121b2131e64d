/*
 * Answers the shell's questions about engine settings and the system, and converts data between
 * the two sides. The settings functions look up their manager on each call and keep no copy, so a
 * changed setting shows at the next call and a missing manager gives a fixed default. Touch calls
 * end in one shared function, joystick names go from a C++ list into a managed array, and the
 * string helpers turn platform values into C++ text and back.
 */
#include "playerservices/EngineServices.h"
#include "core/device/ApplicationQueries.h"
#include "core/math/ColorSpace.h"
#include "core/utility/ConvertUTF.h"
#include "files/PlayerSettings.h"
#include "platform/ios/SystemInfo.h"
#include "render/camera/QualitySettings.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingRuntime.h"
#include "input/Sensors.h"
#include "input/TouchInput.h"
#include <algorithm>
#include <cstring>

// --- Settings ---

bool GetDisableDepthAndStencilBuffers()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->disableDepthAndStencilBuffers : false;
}

bool GetUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // The default here is true, unlike the other switch above.
    return settings != nullptr ? settings->useOSAutorotation : true;
}

int GetTargetResolution()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->targetResolution : 0;
}

int GetAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->accelerometerFrequency : 60;
}

int GetAppInBackgroundBehavior()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}

int GetQualityAntiAliasing(int defaultValue)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The clamp covers the caller's default as well as the quality level: a default of 8 gives 4,
    // and -1 gives 0.
    return std::clamp(quality != nullptr ? quality->GetCurrent().antiAliasing : defaultValue, 0, 4);
}

bool GetLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

// --- System information ---

std::string GetOperatingSystemText()
{
    return GetSystemName() + " " + GetSystemVersion();
}

std::string GetProcessorTypeText()
{
    std::string name;
    // A successful read that yields an empty name counts as unknown too.
    if (!ios::ReadArchitectureName(&name) || name.empty())
        return "UNKNOWN";
    return name;
}

// --- Touches ---

void ForwardTouchesBegan(const std::vector<ios::TouchRef>& touches, const ios::TouchEvent& event)
{
    // The four forwarding functions make the same call, because the phase comes from the touches
    // themselves and not from which function was called.
    ProcessTouchEvent(touches, event.all);
}

void ForwardTouchesMoved(const std::vector<ios::TouchRef>& touches, const ios::TouchEvent& event)
{
    ProcessTouchEvent(touches, event.all);
}

void ForwardTouchesEnded(const std::vector<ios::TouchRef>& touches, const ios::TouchEvent& event)
{
    ProcessTouchEvent(touches, event.all);
}

void ForwardTouchesCancelled(const std::vector<ios::TouchRef>& touches, const ios::TouchEvent& event)
{
    ProcessTouchEvent(touches, event.all);
}

// --- Joysticks ---

void CollectJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    const int count = GetGameControllerCount();
    for (int i = 0; i < count; ++i)
    {
        // Zeroed anew for each controller, so a name that is not filled in becomes an empty entry
        // and the list index still matches the controller index.
        char buffer[128] = {};
        GetGameControllerName(i, buffer, sizeof(buffer));
        names.push_back(buffer);
    }
}

ScriptingArrayPtr GetJoystickNames(const std::vector<std::string>& names)
{
    MonoManager* manager = GetScriptingManagerPtr();
    // Without a manager or a string class there is no element type to build the array with.
    if (manager == nullptr || manager->GetCommonClasses().systemString == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(manager->GetCommonClasses().systemString, sizeof(ScriptingObjectPtr),
                                                static_cast<int64_t>(names.size()));
    // Null also when the array itself could not be made, so callers must check even with a running
    // scripting runtime.
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < names.size(); ++i)
        ScriptingArraySetRef(array, static_cast<int>(i),
                             static_cast<ScriptingObjectPtr>(ScriptingStringNewLen(names[i].data(), names[i].size())));
    return array;
}

// --- Strings ---

void ToLowerASCII(std::string& text)
{
    // Works on bytes and ignores the locale: 'A' (65) becomes 'a' (97), while the bytes of
    // multi-byte UTF-8 characters are all above 127 and stay intact.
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

std::string NSStringToStdString(const ios::Value& string)
{
    if (!string.IsString())
        return std::string();
    // Going through c_str() cuts the text at its first zero byte; copying the string directly
    // would keep what follows it.
    return std::string(string.StringValue().c_str());
}

ios::Value StdStringToNSString(const std::string& text) { return CStringToNSString(text.c_str()); }

ios::Value CStringToNSString(const char* text)
{
    if (text != nullptr)
    {
        const size_t length = std::strlen(text);
        // Text with one bad sequence is dropped as a whole, not cut at the bad byte.
        if (IsValidUTF8(text, length))
            return ios::Value::String(std::string(text, length));
    }
    return ios::Value::String(std::string());
}
