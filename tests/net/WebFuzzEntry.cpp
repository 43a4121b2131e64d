#include "WebFuzzEntry.h"
#include "platform/ios/URLConnection.h"
#include "scriptapi/net/WWW.h"
#include <string>

int WebFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0)
    {
        const std::string charset = FindResponseCharset(text);
        if (charset.find(';') != std::string::npos || charset.find('\n') != std::string::npos)
            __builtin_trap(); // a charset ends at ';' and at the end of its line
    }
    else
    {
        std::string url, user, password, error;
        ios::SplitURLCredentials(text, &url, &user, &password, &error);
    }
    return 0;
}
