/*
 * Feeds arbitrary bytes to the URL connection as a web answer and aborts when the delegate's
 * events break their order. One detached thread serves the loopback listener for the life of the
 * process, and the proxy variables steer connections to it. For each input the answer is stored
 * under a lock, a connection is started, and the main run loop is pumped until the recorder has
 * seen the finish. The answer must be stored before the connection starts, or the server could
 * send the previous input.
 */
#include "URLResponseFuzzEntry.h"
#include "platform/ios/Host.h"
#include "platform/ios/URLConnection.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace urlresponsefuzz
{
// Works in builds where assert is compiled out, and ends the process so that a fuzzer sees a
// crash.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Answers every connection with the current input: reads the request's head,
// writes the input, ends its side and waits (briefly) for the peer to close.
class RawAnswerServer
{
public:
    RawAnswerServer()
    {
        m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one; getsockname reads it back below.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Require(m_Listener >= 0 && ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                ::listen(m_Listener, 16) == 0);
        socklen_t length = sizeof(address);
        Require(::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        m_Port = ntohs(address.sin_port);
        // The thread starts last, once the listener is ready, and uses this object without end, so
        // the object must never be destroyed.
        std::thread([this] { Serve(); }).detach();
    }
    int Port() const { return m_Port; }
    void SetAnswer(std::string answer)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Answer = std::move(answer);
    }

private:
    // Serves one connection at a time; the timeouts keep a silent peer from blocking the next one
    // for good.
    void Serve()
    {
        for (;;)
        {
            const int connection = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            timeval timeout = {2, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
            std::string head;
            char buffer[4096];
            // Searches the whole head each time, so a blank line split between two reads is still
            // found. The cap is tested before a read, so the head can reach 65535 + 4096 bytes.
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536)
            {
                const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
                if (got < 0 && errno == EINTR)
                    continue;
                // A peer that closed or went silent for two seconds still gets the answer.
                if (got <= 0)
                    break;
                head.append(buffer, size_t(got));
            }
            // Sending from a copy leaves the lock free while a slow peer is served.
            std::string answer;
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                answer = m_Answer;
            }
            // One send may take only part of the answer. An empty answer skips the loop, and the
            // peer sees the connection end without a byte.
            for (size_t sent = 0; sent < answer.size();)
            {
                // Without MSG_NOSIGNAL a peer that has already closed would raise SIGPIPE and kill
                // the process.
                const ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::shutdown(connection, SHUT_WR);
            // Closing with unread bytes would reset the connection and could cost the peer the end
            // of the answer, so the input is drained first, until the peer closes or stays silent
            // for 0.2 seconds.
            timeval brief = {0, 200000};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof(brief));
            while (::recv(connection, buffer, sizeof(buffer), 0) > 0)
            {
            }
            ::close(connection);
        }
    }

    int m_Listener = -1;
    int m_Port = 0;
    std::mutex m_Lock;
    std::string m_Answer;
};

RawAnswerServer& Server()
{
    // Built once and never deleted, because the detached thread keeps using it even while statics
    // are destroyed at exit.
    static RawAnswerServer* s_Server = [] {
        auto* server = new RawAnswerServer();
        const std::string proxy = "http://127.0.0.1:" + std::to_string(server->Port());
        // Values inherited from the environment are overwritten, and the no_proxy lists are
        // removed because they could exempt a host from the proxy.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::setenv(name, proxy.c_str(), 1);
        ::unsetenv("no_proxy");
        ::unsetenv("NO_PROXY");
        return server;
    }();
    return *s_Server;
}

class Recorder : public ios::URLConnectionDelegate
{
public:
    void DidSendBodyData(int64_t, int64_t) override { Require(!finished); }
    void DidReceiveResponse(const ios::URLResponse& response) override
    {
        Require(!finished && !failed && !responded && data == 0);
        responded = true;
        for (const auto& [name, value] : response.headerFields)
        {
            Require(!name.empty() && name.find(':') == std::string::npos);
            // A search without a hit gives npos, which is not 0, so empty values pass.
            Require(value.find_first_of(" \t\r\n") != 0);
            Require(value.empty() || value.find_last_not_of(" \t\r\n") == value.size() - 1);
        }
    }
    void DidReceiveData(const uint8_t*, size_t length) override
    {
        Require(!finished && !failed && responded);
        data += length;
    }
    void DidFail(const std::string& description) override
    {
        // A failure may come before or after the response. It does not end the wait in
        // URLResponseFuzzOne; the finish must still follow.
        Require(!finished && !failed && !description.empty());
        failed = true;
    }
    void DidFinishLoading() override
    {
        Require(!finished);
        finished = true;
    }

    bool responded = false;
    bool failed = false;
    bool finished = false;
    size_t data = 0;
};
} // namespace urlresponsefuzz

int URLResponseFuzzOne(const uint8_t* data, size_t size)
{
    using namespace urlresponsefuzz;
    // A host started by the caller is used as it is. Otherwise the static folder keeps the new
    // host's home in place for later inputs.
    if (ios::Host::Current() == nullptr)
    {
        static TempFolder s_Home;
        std::string error;
        Require(ios::Host::Start(VirtualTimeHostOptions(s_Home), &error) != nullptr);
    }
    Server().SetAnswer(std::string(reinterpret_cast<const char*>(data), size));
    auto recorder = std::make_shared<Recorder>();
    ios::URLRequest request;
    // The .invalid domain is reserved and never resolves, so the request depends on the proxy to
    // be answered.
    request.url = "http://answer.invalid/fuzz";
    std::shared_ptr<ios::URLConnection> connection = ios::URLConnection::Start(request, recorder);
    Require(connection != nullptr);
    ios::RunLoop& loop = ios::Host::Current()->MainRunLoop();
    while (!recorder->finished)
    {
        // When the loop had nothing to run, a short real sleep gives the server thread time to
        // answer.
        if (loop.RunUntilIdle() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return 0;
}
