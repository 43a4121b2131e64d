#include "WebFuzzEntry.h"
#include "platform/ios/URLConnection.h"
#include "scriptapi/net/WWW.h"
#include "scripting/ScriptingRuntime.h"
#include "tests/support/FuzzProcess.h"
#include <string>

int WebFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 3) == 2)
    {
        // Every key is upper case and unique; managed exceptions (none are
        // expected) would reach the fuzzer as crashes.
        InitializeFuzzManagedRuntime();
        QuarnEngine::HeaderDictionary* headers = QuarnEngine::WWW::ParseHTTPHeaderString(mrt::StringNewLen(text.data(), text.size()));
        if (headers == nullptr)
            __builtin_trap();
        for (int32_t i = 0; i < headers->get_Count(); ++i)
        {
            const std::string key = ScriptingStringToCpp(headers->KeyAt(i));
            for (char c : key)
                if (c >= 'a' && c <= 'z')
                    __builtin_trap();
        }
    }
    else if ((data[0] & 1) == 0)
    {
        // Every line of a header text, and the charset of each value.
        size_t at = 0;
        while (at <= text.size())
        {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string name, value, charset;
            if (SplitHTTPHeaderLine(text.substr(at, end - at), &name, &value) &&
                FindContentTypeCharset(value, &charset) && charset.find(';') != std::string::npos)
                __builtin_trap(); // a charset ends at ';'
            at = end + 1;
        }
    }
    else
    {
        std::string url, user, password, error;
        ios::SplitURLCredentials(text, &url, &user, &password, &error);
    }
    return 0;
}
