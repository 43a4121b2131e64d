#pragma once
// A small HTTP/1.1 server on 127.0.0.1 at an ephemeral port, for tests of web
// requests and the service stand-ins: one thread answers each request with
// what the handler scripts (status, header fields, a body sent whole, in
// pieces, chunked or slowly, cut short, or no answer at all) and records
// every request. Every connection closes
// after its answer. Bounded: it stops after maxRequests requests or when its
// time limit has passed, and every socket operation has a time-out.
#include <arpa/inet.h>
#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string target; // path and query as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The first field of that name (case-insensitive); empty when none.
        std::string Header(const char* name) const
        {
            for (const auto& header : headers)
                if (strcasecmp(header.first.c_str(), name) == 0)
                    return header.second;
            return std::string();
        }
        bool HasHeader(const char* name) const
        {
            for (const auto& header : headers)
                if (strcasecmp(header.first.c_str(), name) == 0)
                    return true;
            return false;
        }
    };

    struct Response
    {
        int status = 200;
        std::string reason = "OK";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Body sent in pieces of these sizes (cycled), with a pause between.
        std::vector<size_t> pieces;
        int pauseMilliseconds = 0;
        // Chunked transfer coding; else Content-Length unless omitLength
        // (then the body ends when the connection closes).
        bool chunked = false;
        bool omitLength = false;
        // Only this many body bytes go out before the connection closes.
        size_t cutAfter = std::string::npos;
        // The connection closes without any answer.
        bool noAnswer = false;
    };

    using Handler = std::function<Response(const Request&)>;

    // A request's head (request line and header fields) and body are bounded:
    // a peer cannot make the server hold more than this.
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;

    // Reads the request line and header fields of a head (without its closing
    // empty line). False for a head that is not a request: no method or target,
    // or a "Content-Length" that is not a decimal number of at most
    // kMaxBodyBytes (then *bodyLength is left alone).
    static bool ParseRequestHead(const std::string& head, Request* request, size_t* bodyLength)
    {
        const size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t space1 = requestLine.find(' ');
        if (space1 == 0 || space1 == std::string::npos)
            return false;
        const size_t space2 = requestLine.find(' ', space1 + 1);
        request->method = requestLine.substr(0, space1);
        request->target = requestLine.substr(space1 + 1, space2 == std::string::npos ? std::string::npos
                                                                                      : space2 - space1 - 1);
        if (request->target.empty())
            return false;
        size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (at < head.size())
        {
            size_t next = head.find("\r\n", at);
            if (next == std::string::npos)
                next = head.size();
            const std::string line = head.substr(at, next - at);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                size_t valueAt = line.find_first_not_of(' ', colon + 1);
                request->headers.emplace_back(line.substr(0, colon),
                                              valueAt == std::string::npos ? std::string() : line.substr(valueAt));
            }
            at = next + 2;
        }
        size_t length = 0;
        if (request->HasHeader("Content-Length"))
        {
            const std::string text = request->Header("Content-Length");
            if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
                return false;
            length = size_t(std::stoul(text));
            if (length > kMaxBodyBytes)
                return false;
        }
        *bodyLength = length;
        return true;
    }

    explicit LoopbackHttpServer(Handler handler, int maxRequests = 16, double timeLimitSeconds = 20.0)
        : m_Handler(std::move(handler)), m_MaxRequests(maxRequests),
          m_Deadline(std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(timeLimitSeconds)))
    {
        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_Listener, 16);
        socklen_t length = sizeof(address);
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }

    ~LoopbackHttpServer()
    {
        m_Stop = true;
        m_Thread.join();
        ::close(m_Listener);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_Port; }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Requests;
    }
    size_t RequestCount() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Requests.size();
    }

    // Reads request bodies in pieces of this size with a pause between (a
    // slow reader, so that upload progress can be seen).
    void SetSlowReading(size_t piece, int pauseMilliseconds)
    {
        m_ReadPiece = piece;
        m_ReadPause = pauseMilliseconds;
    }

private:
    bool TimeLeft() const { return !m_Stop && std::chrono::steady_clock::now() < m_Deadline; }

    void Serve()
    {
        int served = 0;
        while (TimeLeft() && served < m_MaxRequests)
        {
            pollfd entry = {m_Listener, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            const int connection = ::accept(m_Listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            timeval timeout = {5, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
            Request request;
            if (ReadRequest(connection, request))
            {
                ++served;
                {
                    std::lock_guard<std::mutex> guard(m_Lock);
                    m_Requests.push_back(request);
                }
                Answer(connection, m_Handler(request));
            }
            ::close(connection);
        }
    }

    bool ReadRequest(int connection, Request& request)
    {
        std::string data;
        size_t end;
        char buffer[4096];
        while ((end = data.find("\r\n\r\n")) == std::string::npos)
        {
            if (!TimeLeft() || data.size() > kMaxHeadBytes)
                return false;
            const ssize_t got = Receive(connection, buffer, sizeof(buffer));
            if (got <= 0)
                return false;
            data.append(buffer, size_t(got));
        }
        size_t length = 0;
        if (end > kMaxHeadBytes || !ParseRequestHead(data.substr(0, end), &request, &length))
            return false;
        std::string rest = data.substr(end + 4);
        while (rest.size() < length)
        {
            if (!TimeLeft())
                return false;
            const size_t piece = m_ReadPiece;
            const size_t want = std::min(piece != 0 ? piece : sizeof(buffer), sizeof(buffer));
            const ssize_t got = Receive(connection, buffer, std::min(want, length - rest.size()));
            if (got <= 0)
                return false;
            rest.append(buffer, size_t(got));
            if (m_ReadPause > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_ReadPause));
        }
        request.body = rest.substr(0, length);
        return true;
    }

    // A receive that a signal interrupted (the process's timers, a profiler)
    // is tried again rather than taken for a closed connection.
    static ssize_t Receive(int connection, char* buffer, size_t size)
    {
        ssize_t got;
        do
            got = ::recv(connection, buffer, size, 0);
        while (got < 0 && errno == EINTR);
        return got;
    }

    static bool SendAll(int connection, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }

    void Answer(int connection, const Response& response)
    {
        if (response.noAnswer)
            return;
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        if (response.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!response.omitLength)
            head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!SendAll(connection, head))
            return;
        const size_t total = std::min(response.body.size(), response.cutAfter);
        size_t at = 0;
        size_t pieceIndex = 0;
        while (at < total && TimeLeft())
        {
            size_t piece = response.pieces.empty() ? total : response.pieces[pieceIndex++ % response.pieces.size()];
            piece = std::min(std::max<size_t>(piece, 1), total - at);
            std::string bytes = response.body.substr(at, piece);
            if (response.chunked)
            {
                char size[32];
                std::snprintf(size, sizeof(size), "%zx\r\n", bytes.size());
                bytes = size + bytes + "\r\n";
            }
            if (!SendAll(connection, bytes))
                return;
            at += piece;
            if (response.pauseMilliseconds > 0 && at < total)
                std::this_thread::sleep_for(std::chrono::milliseconds(response.pauseMilliseconds));
        }
        if (response.chunked && at == response.body.size())
            SendAll(connection, "0\r\n\r\n");
        ::shutdown(connection, SHUT_WR);
    }

    Handler m_Handler;
    int m_MaxRequests;
    std::chrono::steady_clock::time_point m_Deadline;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<size_t> m_ReadPiece{0};
    std::atomic<int> m_ReadPause{0};
    mutable std::mutex m_Lock;
    std::vector<Request> m_Requests;
    std::thread m_Thread;
};
