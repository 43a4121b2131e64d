#pragma once
#include <cstdlib>
#include <string>
#include <vector>

// What the command-line fuzz entries share: a broken promise aborts, and an
// input's words are its bytes split at each zero byte.
namespace fuzzwords
{
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The words of the text between its zero bytes, empty ones included: n zero
// bytes give n + 1 words.
inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t begin = 0;
    while (begin <= text.size())
    {
        size_t end = text.find('\0', begin);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}
} // namespace fuzzwords
