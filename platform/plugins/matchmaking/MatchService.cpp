#include "platform/plugins/matchmaking/MatchService.h"
#include "platform/ios/FileManager.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plugins
{
namespace
{
// The service's paths and JSON keys (its contract with the client).
constexpr const char* kCreate = "/match/create";
constexpr const char* kJoin = "/match/join";
constexpr const char* kDestroy = "/match/destroy";
constexpr const char* kDrop = "/match/drop";
constexpr const char* kList = "/match/list";
constexpr const char* kHostAddress = "127.0.0.1";
constexpr int kGamePort = 7777;

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += char(c);
        else if (c < 0x20)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
            out += buffer;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

std::string Failure(const std::string& detail)
{
    return "{\"success\":false,\"detail\":" + Quote(detail) + "}";
}

bool ParseNumber(const std::string& text, uint64_t* value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
        return false;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// Tab-separated table lines lose their tabs and line ends.
std::string Clean(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}
} // namespace

std::string MatchService::Post::Field(const std::string& name) const
{
    for (const auto& field : fields)
        if (field.first == name)
            return field.second;
    return std::string();
}

MatchService::Fields MatchService::DecodeForm(const std::string& body)
{
    Fields fields;
    size_t at = 0;
    while (at < body.size())
    {
        size_t end = body.find('&', at);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (!pair.empty())
            fields.emplace_back(Unescape(pair.substr(0, equals)),
                                equals == std::string::npos ? std::string() : Unescape(pair.substr(equals + 1)));
        at = end + 1;
    }
    return fields;
}

MatchService::MatchService(std::string tableFile, int maxRequests, double timeLimitSeconds)
    : m_TableFile(std::move(tableFile))
{
    Load();
    m_Server = std::make_unique<LoopbackHttpServer>(
        [this](const LoopbackHttpServer::Request& request) { return Handle(request); }, maxRequests,
        timeLimitSeconds);
}

std::string MatchService::BaseAddress() const { return "http://127.0.0.1:" + std::to_string(m_Server->Port()); }

std::vector<MatchService::Post> MatchService::Posts() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Posts;
}

void MatchService::ReplyWithJson(const std::string& json)
{
    LoopbackHttpServer::Response response;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = json;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Scripted.push_back(response);
}

void MatchService::ReplyWithStatus(int status, const std::string& body)
{
    LoopbackHttpServer::Response response;
    response.status = status;
    response.reason = status >= 500 ? "Server Error" : "Client Error";
    response.body = body;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Scripted.push_back(response);
}

void MatchService::ReplyWithText(const std::string& text)
{
    LoopbackHttpServer::Response response;
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = text;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Scripted.push_back(response);
}

void MatchService::ReplyNothing()
{
    LoopbackHttpServer::Response response;
    response.noAnswer = true;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Scripted.push_back(response);
}

LoopbackHttpServer::Response MatchService::Handle(const LoopbackHttpServer::Request& request)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    Post post{path, DecodeForm(request.body), request};
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Posts.push_back(post);
    if (!m_Scripted.empty())
    {
        LoopbackHttpServer::Response scripted = m_Scripted.front();
        m_Scripted.pop_front();
        return scripted;
    }
    LoopbackHttpServer::Response response;
    if (request.method != "POST")
    {
        response.status = 405;
        response.reason = "Method Not Allowed";
        return response;
    }
    response.headers = {{"Content-Type", "application/json"}};
    response.body = Answer(path, post.fields);
    if (response.body.empty())
    {
        response.status = 404;
        response.reason = "Not Found";
    }
    return response;
}

std::string MatchService::ConnectionReply(const Match& match, uint16_t node) const
{
    return std::string("{\"success\":true,\"detail\":\"\",\"address\":") + Quote(kHostAddress) +
           ",\"port\":" + std::to_string(kGamePort) + ",\"network\":" + std::to_string(match.network) +
           ",\"token\":" + Quote("token-" + std::to_string(match.network) + "-" + std::to_string(node)) +
           ",\"node\":" + std::to_string(node) + ",\"flag\":false}";
}

// What the table answers; empty for a path it does not serve.
std::string MatchService::Answer(const std::string& path, const Fields& fields)
{
    Post post{path, fields, {}};
    uint64_t network = 0;
    // A change is made to a copy of the table and kept only once the table
    // file holds it: what is answered as done outlives the service.
    if (path == kCreate)
    {
        uint64_t size = 0;
        if (post.Field("name").empty() || !ParseNumber(post.Field("size"), &size) || size == 0 || size > 64)
            return Failure("a match needs a name and a size of 1 to 64");
        Match match;
        match.network = m_NextNetwork;
        match.name = post.Field("name");
        match.size = uint32_t(size);
        match.listed = post.Field("advertise") == "True";
        match.password = post.Field("password");
        match.nodes = {1};
        std::map<uint64_t, Match> matches = m_Matches;
        matches[match.network] = match;
        const std::string reply = Commit(std::move(matches), ConnectionReply(match, 1));
        if (m_Matches.count(match.network) != 0)
            ++m_NextNetwork;
        return reply;
    }
    if (path == kJoin || path == kDestroy || path == kDrop)
    {
        if (!ParseNumber(post.Field("network"), &network) || m_Matches.count(network) == 0)
            return Failure("no such match");
        std::map<uint64_t, Match> matches = m_Matches;
        Match& match = matches[network];
        if (path == kJoin)
        {
            if (post.Field("password") != match.password)
                return Failure("wrong password");
            if (match.nodes.size() >= match.size)
                return Failure("the match is full");
            const uint16_t node = uint16_t(match.nodes.back() + 1);
            match.nodes.push_back(node);
            const std::string reply = ConnectionReply(match, node);
            return Commit(std::move(matches), reply);
        }
        if (path == kDestroy)
            matches.erase(network);
        else
        {
            uint64_t node = 0;
            if (!ParseNumber(post.Field("node"), &node))
                return Failure("no such node");
            for (size_t i = 0; i < match.nodes.size(); ++i)
                if (match.nodes[i] == node)
                {
                    match.nodes.erase(match.nodes.begin() + long(i));
                    break;
                }
        }
        return Commit(std::move(matches), "{\"success\":true,\"detail\":\"\"}");
    }
    if (path == kList)
    {
        const std::string filter = post.Field("filter");
        std::string matches;
        for (const auto& [id, match] : m_Matches)
        {
            if (!match.listed || match.name.find(filter) == std::string::npos)
                continue;
            std::string connections;
            for (uint16_t node : match.nodes)
                connections += std::string(connections.empty() ? "" : ",") + "{\"node\":" + std::to_string(node) +
                               ",\"address_a\":" + Quote(kHostAddress) + ",\"address_b\":\"\"}";
            matches += std::string(matches.empty() ? "" : ",") + "{\"network\":" + std::to_string(id) +
                       ",\"name\":" + Quote(match.name) + ",\"first\":" + std::to_string(match.nodes.size()) +
                       ",\"second\":" + std::to_string(match.size) +
                       ",\"private\":" + (match.password.empty() ? "false" : "true") + ",\"connections\":[" +
                       connections + "]}";
        }
        return "{\"success\":true,\"detail\":\"\",\"matches\":[" + matches + "]}";
    }
    return std::string();
}

// The table file: one match per line, "network, name, size, listed,
// password, nodes" separated by tabs (nodes by commas).
void MatchService::Load()
{
    std::ifstream file(m_TableFile);
    std::string line;
    while (std::getline(file, line))
    {
        std::vector<std::string> parts;
        std::stringstream stream(line);
        std::string part;
        while (std::getline(stream, part, '\t'))
            parts.push_back(part);
        if (parts.size() < 5)
            continue;
        Match match;
        uint64_t size = 0;
        if (!ParseNumber(parts[0], &match.network) || !ParseNumber(parts[2], &size))
            continue;
        match.name = parts[1];
        match.size = uint32_t(size);
        match.listed = parts[3] == "1";
        match.password = parts[4];
        std::stringstream nodes(parts.size() > 5 ? parts[5] : "");
        while (std::getline(nodes, part, ','))
        {
            uint64_t node = 0;
            if (ParseNumber(part, &node) && node <= 0xFFFF)
                match.nodes.push_back(uint16_t(node));
        }
        if (match.nodes.empty())
            match.nodes.push_back(1);
        m_Matches[match.network] = match;
        if (match.network >= m_NextNetwork)
            m_NextNetwork = match.network + 1;
    }
}

// The whole table goes through the device layer's atomic write: a reader,
// another service or one killed half-way sees the old table or the new one.
bool MatchService::Save(const std::map<uint64_t, Match>& matches, std::string* error) const
{
    std::ostringstream file;
    for (const auto& [id, match] : matches)
    {
        file << id << '\t' << Clean(match.name) << '\t' << match.size << '\t' << (match.listed ? 1 : 0) << '\t'
             << Clean(match.password) << '\t';
        for (size_t i = 0; i < match.nodes.size(); ++i)
            file << (i > 0 ? "," : "") << match.nodes[i];
        file << '\n';
    }
    return ios::WriteFileAtomically(m_TableFile, file.str(), error);
}

std::string MatchService::Commit(std::map<uint64_t, Match> matches, const std::string& reply)
{
    std::string error;
    if (!Save(matches, &error))
    {
        std::fprintf(stderr, "Match service: the match table could not be written: %s\n", error.c_str());
        return Failure("the match table could not be written: " + error);
    }
    m_Matches = std::move(matches);
    return reply;
}
} // namespace plugins
