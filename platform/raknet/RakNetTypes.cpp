#include "platform/raknet/RakNetTypes.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <netinet/in.h>

namespace RakNet
{
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

bool SystemAddress::SetBinaryAddress(const char* text)
{
    in_addr parsed{};
    if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    return true;
}

std::string SystemAddress::ToString(bool writePort) const
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = binaryAddress;
    inet_ntop(AF_INET, &address, text, sizeof(text));
    std::string result = text;
    if (writePort)
        result += ":" + std::to_string(port);
    return result;
}

std::string RakNetGUID::ToString() const { return std::to_string(g); }

bool RakNetGUID::FromString(const char* text)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    g = value;
    return true;
}

Time GetTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Time>(now.tv_sec) * 1000u + static_cast<Time>(now.tv_nsec / 1000000);
}

TimeMS GetTimeMS() { return static_cast<TimeMS>(GetTime()); }

void RakSleep(unsigned int ms)
{
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
    {
    }
}
} // namespace RakNet
