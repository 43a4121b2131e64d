#pragma once
// A stand-in of the match-making service: a loopback HTTP service on
// 127.0.0.1 at an ephemeral port that answers the five form posts (create,
// join, destroy, drop connection, list) from a small table of matches kept
// in a file, so that a table outlives one service: a change is answered as
// done only once the file holds it. Tests can take over the
// next answers: given JSON, a given HTTP status, text that is not JSON, or
// no answer at all. Every request is recorded with its form fields in the
// order they were sent.
#include "platform/plugins/LoopbackHttpServer.h"
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plugins
{
class MatchService
{
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    struct Post
    {
        std::string path;
        Fields fields;
        LoopbackHttpServer::Request request;

        // The value of the first field of that name; empty when none.
        std::string Field(const std::string& name) const;
    };

    // The table lives in tableFile (made when missing).
    explicit MatchService(std::string tableFile, int maxRequests = 64, double timeLimitSeconds = 30.0);

    // "http://127.0.0.1:<port>".
    std::string BaseAddress() const;
    std::vector<Post> Posts() const;

    // The next answer, in place of the table's (each takes one request).
    void ReplyWithJson(const std::string& json);
    void ReplyWithStatus(int status, const std::string& body);
    void ReplyWithText(const std::string& text);
    void ReplyNothing();

    // Decodes an application/x-www-form-urlencoded body, fields in order.
    static Fields DecodeForm(const std::string& body);

private:
    struct Match
    {
        uint64_t network = 0;
        std::string name;
        uint32_t size = 0;
        bool listed = false;
        std::string password;
        std::vector<uint16_t> nodes; // the host's first
    };

    LoopbackHttpServer::Response Handle(const LoopbackHttpServer::Request& request);
    std::string Answer(const std::string& path, const Fields& fields);
    std::string ConnectionReply(const Match& match, uint16_t node) const;
    void Load();
    // Writes the table file from matches; false with the reason when it could
    // not (the file in place is then kept).
    bool Save(const std::map<uint64_t, Match>& matches, std::string* error) const;
    // Keeps matches as the table once the file holds them and answers reply;
    // when the file cannot be written, the table stays as it was and the
    // answer is a failure that says why.
    std::string Commit(std::map<uint64_t, Match> matches, const std::string& reply);

    std::string m_TableFile;
    mutable std::mutex m_Lock;
    std::map<uint64_t, Match> m_Matches;
    uint64_t m_NextNetwork = 1000;
    std::deque<LoopbackHttpServer::Response> m_Scripted;
    std::vector<Post> m_Posts;
    // Last: it answers on its own thread from the first request on.
    std::unique_ptr<LoopbackHttpServer> m_Server;
};
} // namespace plugins
