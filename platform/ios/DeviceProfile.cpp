/*
 * Turns profile text of "key = value" lines into a DeviceProfile and checks that the screen it
 * describes can be drawn. Load reads the file and hands its text to Parse, with the file's folder
 * as the base for relative paths. Parse fills a local profile that starts from the struct's
 * defaults, so a profile need only name what differs, and stops at the first bad line. CheckScreen
 * runs after the last line, and only then is the caller's profile replaced, so a failure leaves it
 * as it was.
 */
#include "platform/ios/DeviceProfile.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "platform/ios/FileManager.h"
#include "platform/ios/ShownText.h"
#include <sstream>

namespace ios
{
namespace
{
#include "DefaultProfile.inc"

// Strips '\r' too, so that lines ending in CR LF parse like those ending in LF. Text of blanks
// alone gives an empty string.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Accepts only text that is a number to its end ("2.0" but not "2.0x") and refuses NaN. Infinity
// passes, so callers that need a finite value check for it themselves.
bool ParseDouble(const std::string& text, double* out)
{
    // strtod on empty text stops at the terminator, which would pass the end check below as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (*end != 0 || !(d == d))
        return false;
    *out = d;
    return true;
}

std::string ResolvePath(const std::string& path, const std::string& base)
{
    if (path.empty() || path[0] == '/')
        return path;
    // Only "~" alone or "~/..." means the home folder; "~name" is treated as an ordinary relative
    // path.
    if (path[0] == '~' && (path.size() == 1 || path[1] == '/'))
    {
        const char* home = std::getenv("HOME");
        return std::string(home ? home : "") + path.substr(1);
    }
    if (base.empty())
        return path;
    return base + "/" + path;
}

// The first word picks the type and the rest is the value: "integer 5" gives the number 5. Text
// whose first word is no known type is kept whole as a string, so "Quarn Phone" needs no prefix,
// while "string true" keeps a leading type word from being taken as one.
bool ParseInfoValue(const std::string& text, Value* out)
{
    size_t space = text.find(' ');
    std::string type = space == std::string::npos ? text : text.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : Trim(text.substr(space + 1));
    if (type == "string")
        *out = Value::String(rest);
    else if (type == "integer")
    {
        char* end = nullptr;
        long long n = std::strtoll(rest.c_str(), &end, 10);
        if (rest.empty() || *end != 0)
            return false;
        *out = Value::Integer(n);
    }
    else if (type == "real")
    {
        double d = 0;
        if (!ParseDouble(rest, &d))
            return false;
        *out = Value::Real(d);
    }
    else if (type == "bool")
    {
        if (rest != "true" && rest != "false")
            return false;
        *out = Value::Boolean(rest == "true");
    }
    else if (type == "array")
    {
        Value array = Value::MakeArray();
        std::stringstream items(rest);
        std::string item;
        // Items are trimmed and empty ones dropped: "array a, b,,c" gives the three strings a, b
        // and c.
        while (std::getline(items, item, ','))
        {
            item = Trim(item);
            if (!item.empty())
                array.Append(Value::String(item));
        }
        *out = std::move(array);
    }
    else
        *out = Value::String(text);
    return true;
}
}

// The setting a "services." key names; null for any other key.
static std::string* ServiceSetting(ServiceSettings& services, const std::string& key)
{
    // Pairs each key with a member pointer, so a new setting needs one row here. The result points
    // into the caller's services and is valid only as long as that object.
    static const struct
    {
        const char* key;
        std::string ServiceSettings::*field;
    } kKeys[] = {
        {"services.statistics.endpoint", &ServiceSettings::statisticsEndpoint},
        {"services.statistics.digest_text", &ServiceSettings::statisticsDigestText},
        {"services.analytics.events_endpoint", &ServiceSettings::analyticsEventsEndpoint},
        {"services.analytics.config_endpoint", &ServiceSettings::analyticsConfigEndpoint},
        {"services.analytics.development_header", &ServiceSettings::analyticsDevelopmentHeader},
        {"services.matchmaking.base_address", &ServiceSettings::matchMakingBaseAddress},
        {"services.matchmaking.header", &ServiceSettings::matchMakingHeader},
        {"services.network.master_server", &ServiceSettings::masterServerHost},
        {"services.network.proxy", &ServiceSettings::proxyHost},
        {"services.network.connection_tester", &ServiceSettings::connectionTesterHost},
    };
    for (const auto& entry : kKeys)
        if (key == entry.key)
            return &(services.*entry.field);
    return nullptr;
}

const char* DeviceProfile::DefaultText()
{
    return kDefaultProfileText;
}

bool DeviceProfile::Parse(const std::string& text, const std::string& baseFolder, DeviceProfile* out, std::string* error)
{
    DeviceProfile p;
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    // Captures the line counter by reference, so the message carries the line being parsed at the
    // time of the failure.
    auto fail = [&](const std::string& reason) {
        if (error) *error = "profile line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(lines, line))
    {
        // Counted before blank and '#' lines are skipped, so that reported numbers match the
        // file's lines, from 1.
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        // The first '=' splits the line, so a value may itself hold '=', as an address with a
        // query does. A '#' after the start of the line likewise belongs to the value.
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            return fail("expected key = value");
        std::string key = Trim(t.substr(0, eq));
        std::string value = Trim(t.substr(eq + 1));
        if (key == "system.name") p.systemName = value;
        else if (key == "system.version") p.systemVersion = value;
        else if (key == "device.machine") p.machine = value;
        else if (key == "device.model") p.model = value;
        else if (key == "device.name") p.name = value;
        else if (key == "device.idiom")
        {
            if (value != "phone" && value != "pad")
                return fail("idiom must be phone or pad");
            p.idiom = value;
        }
        else if (key == "screen.size")
        {
            size_t x = value.find('x');
            // The numbers go straight into the local profile, which is dropped on failure. An
            // infinite side gets past this test and is caught by CheckScreen.
            if (x == std::string::npos || !ParseDouble(Trim(value.substr(0, x)), &p.screenWidth) ||
                !ParseDouble(Trim(value.substr(x + 1)), &p.screenHeight) || p.screenWidth <= 0 || p.screenHeight <= 0)
                return fail("screen.size must be <width> x <height>");
        }
        else if (key == "screen.scale")
        {
            if (!ParseDouble(value, &p.screenScale) || !(p.screenScale > 0) || !std::isfinite(p.screenScale))
                return fail("bad screen.scale");
        }
        else if (key == "screen.native_scale")
        {
            if (!ParseDouble(value, &p.screenNativeScale) || !(p.screenNativeScale > 0) ||
                !std::isfinite(p.screenNativeScale))
                return fail("bad screen.native_scale");
        }
        else if (key == "metal.framework" || key == "metal.device")
        {
            if (value != "true" && value != "false")
                return fail(ShownText(key) + " must be true or false");
            (key == "metal.framework" ? p.metalFramework : p.metalDevice) = value == "true";
        }
        else if (key == "gamekit.framework")
        {
            if (value != "true" && value != "false")
                return fail(key + " must be true or false");
            p.gamekitFramework = value == "true";
        }
        else if (key == "url.open_schemes")
        {
            // The list replaces the default schemes instead of adding to them; an empty value
            // leaves none.
            p.urlOpenSchemes.clear();
            std::stringstream items(value);
            std::string item;
            while (std::getline(items, item, ','))
            {
                item = Trim(item);
                if (item.empty())
                    continue;
                // A scheme must start with a letter and go on with letters, digits, '+', '-' or
                // '.'. The loop checks and lower-cases in one pass: "HTTPS" becomes "https", and
                // "1x" is refused.
                bool valid = std::isalpha(static_cast<unsigned char>(item[0])) != 0;
                for (char& c : item)
                {
                    // The character functions are undefined for negative values, which a plain
                    // char above 127 may have.
                    const unsigned char u = static_cast<unsigned char>(c);
                    valid = valid && (std::isalnum(u) || c == '+' || c == '-' || c == '.');
                    c = char(std::tolower(u));
                }
                if (!valid)
                    return fail("bad scheme in url.open_schemes: " + ShownText(item));
                p.urlOpenSchemes.push_back(item);
            }
        }
        else if (key == "bundle.root") p.bundleRoot = ResolvePath(value, baseFolder);
        else if (key == "data.home") p.dataHome = ResolvePath(value, baseFolder);
        else if (key == "cloud.documents_root") p.cloudDocumentsRoot = ResolvePath(value, baseFolder);
        else if (std::string* setting = ServiceSetting(p.services, key))
        {
            // An empty text is allowed and leaves the setting unset; otherwise its length in bytes
            // must be exactly 28.
            if (key == "services.statistics.digest_text" && !value.empty() && value.size() != 28)
                return fail("services.statistics.digest_text must be 28 characters");
            *setting = value;
        }
        else if (key.compare(0, 5, "info.") == 0 && key.size() > 5)
        {
            // The entry is stored under the key without its "info." prefix. A bare "info." does
            // not get here and is reported as an unknown key.
            Value v;
            if (!ParseInfoValue(value, &v))
                return fail("bad value for " + ShownText(key));
            p.info.Set(key.substr(5), std::move(v));
        }
        else
            return fail("unknown key " + ShownText(key));
    }
    std::string screen;
    // Size and scales may come in any order, so their combination can be judged only after the
    // last line. The message therefore names no line.
    if (!p.CheckScreen(&screen))
    {
        if (error) *error = "profile: " + screen;
        return false;
    }
    *out = std::move(p);
    return true;
}

bool DeviceProfile::CheckScreen(std::string* error) const
{
    char text[256];
    // Tested before the pixel arithmetic, so that an infinite or NaN side is reported as a bad
    // size and not as a bad pixel count.
    if (!std::isfinite(screenWidth) || !std::isfinite(screenHeight) || !(screenWidth > 0) || !(screenHeight > 0))
    {
        std::snprintf(text, sizeof(text), "the screen size %g x %g is not a size above 0", screenWidth, screenHeight);
        if (error) *error = text;
        return false;
    }
    // The larger scale decides: 375 x 667 points at scales 2 and 3 make 1125 x 2001 pixels. A side
    // of 8192 points at scale 2 gives 16384 and just passes; 8193 gives 16386 and fails.
    const double scale = std::max(screenScale, screenNativeScale);
    const double width = std::round(screenWidth * scale);
    const double height = std::round(screenHeight * scale);
    if (width < 1.0 || height < 1.0 || width > kMaximumScreenPixels || height > kMaximumScreenPixels)
    {
        // A huge side printed with %.0f can run to hundreds of digits; snprintf cuts the message
        // to the buffer.
        std::snprintf(text, sizeof(text),
                      "the screen of %g x %g points at scale %g is %.0f x %.0f pixels; each side must be 1 to %.0f",
                      screenWidth, screenHeight, scale, width, height, kMaximumScreenPixels);
        if (error) *error = text;
        return false;
    }
    return true;
}

bool DeviceProfile::Load(const std::string& path, DeviceProfile* out, std::string* error)
{
    // Only a regular file of a profile's size is read (the device layer's
    // bounded read): a folder would read as an empty profile, a FIFO would
    // wait for a writer, and a huge file would be held whole.
    std::string text;
    std::string reason;
    if (ReadRegularFile(path, kMaxProfileSize, &text, &reason) != FileReadOutcome::Read)
    {
        if (error) *error = "cannot read the profile " + ShownPath(path) + ": " + reason;
        return false;
    }
    // A path without a slash leaves the base empty, so relative paths in the profile then stay
    // relative to the working folder, where the file itself was found.
    std::string base;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        base = path.substr(0, slash);
    return Parse(text, base, out, error);
}
}
