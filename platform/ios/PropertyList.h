#pragma once
#include "platform/ios/Value.h"
#include <string>

namespace ios
{
// XML property lists ("<plist version="1.0">"): the file form of the user
// defaults and the form in which provisioning profiles and Info dictionaries
// are stored. Null values cannot be written; they are left out of
// dictionaries and arrays.
std::string WritePropertyList(const Value& root);

// Parses an XML property list. On failure answers false and a short reason;
// *out is then left unchanged.
bool ReadPropertyList(const std::string& text, Value* out, std::string* error);

// Seconds since 1 January 2001 (UTC) <-> "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatISO8601(double secondsSinceReferenceDate);
bool ParseISO8601(const std::string& text, double* secondsSinceReferenceDate);

// Seconds between 1 January 1970 and 1 January 2001.
constexpr double kReferenceDateSince1970 = 978307200.0;
}
