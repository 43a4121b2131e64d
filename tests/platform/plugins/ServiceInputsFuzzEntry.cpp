#include "ServiceInputsFuzzEntry.h"
#include "platform/plugins/AdvertisingSdk.h"
#include "platform/plugins/LoopbackHttpServer.h"
#include "platform/plugins/cloudservice/AnalyticsServiceStandIn.h"
#include "platform/plugins/gamekit/GameKit.h"
#include "platform/plugins/matchmaking/MatchService.h"
#include "tests/support/TempFolder.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
// Aborts by itself instead of using assert, so the checks also hold in builds with NDEBUG and a
// fuzzer sees a failure as a crash.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

const std::string& Folder()
{
    // Declared before the path because the lambda below reads it; both are set up once, at the
    // first call.
    static TempFolder s_Home;
    static const std::string s_Folder = [] {
        std::string folder = s_Home.Path();
        std::filesystem::create_directories(folder + "/files");
        std::ofstream(folder + "/files/config.json") << "{\"enabled\":true}";
        return folder;
    }();
    return s_Folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    // Truncation leaves no tail of a longer earlier input, and the temporary stream closes at the
    // end of the statement, so a reader opened next finds the bytes written out.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Sends the bytes to a loopback port, ends the sending side and reads the
// answer until the server closes.
std::string Exchange(int port, const uint8_t* data, size_t size)
{
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    if (connection < 0)
        return std::string();
    // A server that neither answers nor closes ends the receive loop after 5 s without data
    // instead of hanging the run.
    timeval timeout = {5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    std::string answer;
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
    {
        size_t sent = 0;
        while (sent < size)
        {
            // A send may take only part of the bytes, so the loop goes on from the count sent.
            // MSG_NOSIGNAL turns a connection closed early by the server into an error here
            // instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(connection, data + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            // Sending stops, but the answer is still read: the server may have replied before
            // taking all the bytes.
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        ::shutdown(connection, SHUT_WR);
        char buffer[4096];
        ssize_t got;
        // The fuzzer's own timers interrupt receives now and then.
        while ((got = ::recv(connection, buffer, sizeof(buffer), 0)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                answer.append(buffer, size_t(got));
    }
    ::close(connection);
    // Empty both when the connection failed and when the server closed without a word.
    return answer;
}

// The stand-ins answer every input; they are made anew now and then, so that
// what they record of each request does not pile up.
struct StandIns
{
    plugins::MatchService matches{Folder() + "/table.txt", 1 << 30, 1e8};
    plugins::AnalyticsServiceStandIn analytics{Folder() + "/batches.txt", Folder() + "/files", 1 << 30, 1e8};
};

void SendRequest(const uint8_t* data, size_t size)
{
    static std::unique_ptr<StandIns> s_StandIns;
    static int s_Served = 0;
    if (!s_StandIns || ++s_Served % 512 == 0)
    {
        // The old pair is destroyed before its files are removed and before a new pair is built on
        // the same paths.
        s_StandIns.reset();
        std::filesystem::remove(Folder() + "/table.txt");
        std::filesystem::remove(Folder() + "/batches.txt");
        s_StandIns = std::make_unique<StandIns>();
    }
    for (const std::string& base : {s_StandIns->matches.BaseAddress(), s_StandIns->analytics.EventsEndpoint()})
    {
        // The port follows the last colon, as the scheme has one too; atoi stops at the first
        // non-digit, so ":8080/path" gives 8080.
        const size_t colon = base.rfind(':');
        const std::string answer = Exchange(std::atoi(base.c_str() + colon + 1), data, size);
        Require(answer.empty() || answer.rfind("HTTP/1.1 ", 0) == 0);
    }
    // The parser on its own: an accepted head has a method and a target and
    // a body length within the bound.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Without a blank line find gives npos, and substr then hands the whole input to the parser as
    // the head.
    LoopbackHttpServer::Request request;
    size_t length = 0;
    if (LoopbackHttpServer::ParseRequestHead(bytes.substr(0, bytes.find("\r\n\r\n")), &request, &length))
        Require(!request.method.empty() && !request.target.empty() && length <= LoopbackHttpServer::kMaxBodyBytes);
}

void LoadMatchTable(const uint8_t* data, size_t size)
{
    const std::string table = Folder() + "/loaded-table.txt";
    WriteFile(table, data, size);
    // A new service for each input, so that the table just written is the one loaded.
    plugins::MatchService service(table, 1, 10.0);
    static const char kList[] = "POST /match/list HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    const std::string base = service.BaseAddress();
    // The size less one leaves out the literal's closing NUL, which is no part of the request.
    const std::string answer =
        Exchange(std::atoi(base.c_str() + base.rfind(':') + 1), reinterpret_cast<const uint8_t*>(kList), sizeof(kList) - 1);
    // Listing must succeed however damaged the table is; here, unlike in SendRequest, an empty
    // answer aborts.
    Require(answer.rfind("HTTP/1.1 200", 0) == 0);
}

void ReadCredentials(const uint8_t* data, size_t size)
{
    const std::string file = Folder() + "/advertising.cfg";
    WriteFile(file, data, size);
    const plugins::AdvertisingCredentials credentials =
        plugins::AdvertisingSdk::ReadCredentials(file, [](const std::string&) {});
    // A value read is one trimmed line.
    for (const std::string* value : {&credentials.appId, &credentials.appSignature})
        Require(value->find('\n') == std::string::npos &&
                (value->empty() || (value->front() != ' ' && value->back() != ' ')));
}

void ReadPhotoHeader(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    uint32_t width = 0, height = 0;
    // The upper bound is 2^31 - 1, the largest dimension the PNG format allows. A refused header
    // needs no check.
    if (gk::ReadPNGHeader(bytes, &width, &height))
        Require(width >= 1 && height >= 1 && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu);
}
} // namespace

int ServiceInputsFuzzOne(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte to read. A single byte is enough: its reader then gets
    // zero bytes.
    if (size < 1)
        return 0;
    // Only two bits count, so byte 6 picks the same reader as 2, and each byte value leads to a
    // reader.
    switch (data[0] & 3)
    {
    case 0: SendRequest(data + 1, size - 1); break;
    case 1: LoadMatchTable(data + 1, size - 1); break;
    case 2: ReadCredentials(data + 1, size - 1); break;
    default: ReadPhotoHeader(data + 1, size - 1); break;
    }
    return 0;
}
