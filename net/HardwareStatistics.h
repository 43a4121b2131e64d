#pragma once
// The one-time hardware statistics report: a form-encoded POST of the
// device's facts to the configured statistics endpoint, sent once per
// installation from the player's graphics start-up. Nothing reads its answer.
#include <string>

class WWW;

struct HardwareStatisticsHolder
{
    WWW* request = nullptr;
};

// The player's holder.
HardwareStatisticsHolder& GetHardwareStatisticsHolder();

// Sends the report when the player runs interactively, the player settings
// allow analytics, the preference "StatsDone" is 0 and a statistics endpoint
// is configured; sets "StatsDone" to 1 before sending. Keeps the request in
// the holder.
void SendHardwareStatistics(HardwareStatisticsHolder& holder);
// Releases the holder's request, if any.
void ReleaseHardwareStatisticsRequest(HardwareStatisticsHolder& holder);

// Form encoding of a field value: a blank becomes '+'; control bytes, bytes
// above 0x7E and the characters @&;:<>=?"'/\!#%+ become '%' and two
// lower-case hex digits; every other byte is copied.
std::string FormUrlEncode(const std::string& text);
// The graphics version without the driver text: when the driver text occurs
// at position 2 or later, it goes together with the character before it.
std::string ShortenGraphicsVersion(const std::string& version, const std::string& driver);
// The report's body, and the digest that ties its fields to the sender.
std::string BuildHardwareStatisticsBody();
std::string ComputeHardwareStatisticsHash(const std::string& digestText, const std::string& uuid,
                                          const std::string& os, const std::string& cpu, const std::string& renderer,
                                          const std::string& vendor, const std::string& version);
