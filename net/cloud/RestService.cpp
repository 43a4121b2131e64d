#include "net/cloud/RestService.h"
#include "core/utility/StringUtility.h"
#include <climits>
#include <cstdlib>

namespace QuarnEngine
{
namespace CloudWebService
{
namespace
{
// The leading decimal number of a text (after blanks and an optional sign),
// 0 when it has none; clamped to the int range.
int LeadingInteger(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}
} // namespace

void RestService::Close()
{
    if (m_Request == nullptr)
        return;
    m_Request->Release();
    m_Request = nullptr;
}

bool RestService::Start(const std::string& url, const HeaderMap& headers, const void* body, uint64_t bodyLength)
{
    Close();
    const bool hasBody = body != nullptr && bodyLength > 0 && !WWW::ExceedsSizeLimit(bodyLength);
    m_Request = WWW::Create(url.c_str(), hasBody ? static_cast<const char*>(body) : nullptr,
                            hasBody ? int64_t(bodyLength) : -1, headers, false, 0, 0, 0);
    return m_Request != nullptr;
}

bool RestService::IsDone() { return m_Request != nullptr && m_Request->IsDone(); }

const uint8_t* RestService::GetResponse(uint64_t* length)
{
    if (m_Request == nullptr)
    {
        *length = 0;
        return nullptr;
    }
    const uint8_t* data = m_Request->GetData();
    const int size = m_Request->GetSize();
    *length = data != nullptr && size > 0 ? uint64_t(size) : 0;
    return data;
}

bool RestService::IsTransferFinished() { return m_Request == nullptr || m_Request->IsTransferFinished(); }

bool RestService::ParseResponse(HeaderMap* headers, int* status)
{
    if (m_Request == nullptr)
        return false;
    const std::string error = m_Request->GetError();
    return ParseResponseHeaders(m_Request->GetResponseHeaders(), headers, status,
                                error.empty() ? nullptr : error.c_str());
}

bool ParseResponseHeaders(const std::string& text, HeaderMap* headers, int* status, const char* errorText)
{
    *status = 0;
    bool anyLine = false;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const bool first = !anyLine;
        anyLine = true;
        if (first && line.compare(0, 4, "HTTP") == 0)
        {
            // The second word, words being runs of characters other than ' '.
            size_t word = line.find(' ');
            if (word != std::string::npos)
                word = line.find_first_not_of(' ', word);
            if (word != std::string::npos)
            {
                const size_t wordEnd = line.find(' ', word);
                *status = LeadingInteger(line.substr(word, wordEnd - word).c_str());
            }
            (*headers)["STATUS"] = line;
            continue;
        }
        const size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        (*headers)[ToUpper(std::string_view(line).substr(0, separator))] = line.substr(separator + 2);
    }
    if (errorText != nullptr)
        *status = LeadingInteger(errorText);
    else if (*status == 0)
        *status = 200;
    return anyLine;
}

bool FindHeader(const HeaderMap& headers, const std::string& name, std::string* value)
{
    if (headers.empty())
        return false;
    auto found = headers.find(name);
    if (found == headers.end())
        found = headers.find(ToUpper(name));
    if (found == headers.end())
        return false;
    *value = found->second;
    return true;
}
} // namespace CloudWebService
} // namespace QuarnEngine
