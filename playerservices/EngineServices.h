#pragma once
#include "platform/ios/Input.h"
#include "platform/ios/Value.h"
#include "scripting/ScriptingTypes.h"
#include <map>
#include <string>
#include <vector>

// Small bridges between the shell and the engine. Main thread.

// --- Settings the shell reads at the moment it needs them ---
// Without player settings each answers the settings' own default.

bool GetDisableDepthAndStencilBuffers();
bool GetUseOSAutorotation();
int GetTargetResolution();
int GetAccelerometerFrequency();
int GetAppInBackgroundBehavior();
// The current quality level's anti-aliasing, or defaultValue without quality
// levels; clamped into 0..4.
int GetQualityAntiAliasing(int defaultValue);
// Whether the active colour space is linear.
bool GetLinearColorSpace();

// --- System information ---

// The system's name and version, "%s %s".
std::string GetOperatingSystemText();
// The name of the local architecture, or "UNKNOWN" when the platform has none.
std::string GetProcessorTypeText();

// --- Touches of the main view ---
// Each passes the touches the view received and all touches of the event to
// the touch table, which reads every touch's own phase.

void ForwardTouchesBegan(const std::vector<ios::TouchRef>& touches, const ios::TouchEvent& event);
void ForwardTouchesMoved(const std::vector<ios::TouchRef>& touches, const ios::TouchEvent& event);
void ForwardTouchesEnded(const std::vector<ios::TouchRef>& touches, const ios::TouchEvent& event);
void ForwardTouchesCancelled(const std::vector<ios::TouchRef>& touches, const ios::TouchEvent& event);

// --- Joysticks ---

// One name per connected game controller, in index order (the list is
// cleared first).
void CollectJoystickNames(std::vector<std::string>& names);
// A managed string array of the names, same length and order; null when the
// scripting runtime has no string class.
ScriptingArrayPtr GetJoystickNames(const std::vector<std::string>& names);

// Adds 32 to every byte 'A'..'Z'; all other bytes stay.
void ToLowerASCII(std::string& text);

// A platform dictionary with every entry of the map as a string value (the
// header fields of web requests).
ios::Value StringMapToDictionary(const std::map<std::string, std::string>& map);

// --- Platform strings ---
// The host's string object is a string ios::Value; a null value stands for
// no object.

// The UTF-8 text of a string value up to its first zero byte; empty for a
// null value or any other kind.
std::string NSStringToStdString(const ios::Value& string);
// The string value of the text up to its first zero byte (CStringToNSString).
ios::Value StdStringToNSString(const std::string& text);
// A string value of zero-terminated UTF-8 text; a null pointer or text that
// is not valid UTF-8 gives the empty string value (never a null value).
ios::Value CStringToNSString(const char* text);
// The same as NSStringToStdString.
inline std::string NSStringToString(const ios::Value& string) { return NSStringToStdString(string); }
