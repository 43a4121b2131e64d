/*
 * Takes in event batches and serves files over loopback HTTP, so a client can run against it in
 * place of the real service. The constructor starts a LoopbackHttpServer, whose single thread
 * calls Answer for each request. Answer appends accepted batches to the batch file and reads a
 * served file afresh each time, so a changed file gets a new tag at once.
 */
#include "platform/plugins/cloudservice/AnalyticsServiceStandIn.h"
#include <cstdio>
#include <fstream>
#include <sstream>

namespace plugins
{
AnalyticsServiceStandIn::AnalyticsServiceStandIn(std::string batchFile, std::string filesFolder, int maxRequests,
                                                 double timeLimitSeconds)
    : m_BatchFile(std::move(batchFile)), m_FilesFolder(std::move(filesFolder))
{
    // The server's thread starts inside this call and may call Answer at once, so the two paths
    // are set before it.
    m_Server = std::make_unique<LoopbackHttpServer>(
        [this](const LoopbackHttpServer::Request& request) { return Answer(request); }, maxRequests, timeLimitSeconds);
}

std::string AnalyticsServiceStandIn::EventsEndpoint() const { return m_Server->URL("/events"); }
std::string AnalyticsServiceStandIn::FilesEndpoint() const { return m_Server->URL("/files/"); }

std::string AnalyticsServiceStandIn::EntityTag(const std::string& bytes)
{
    // FNV-1a of the bytes, quoted.
    uint64_t hash = 14695981039346656037ull;
    // Unsigned, so bytes from 0x80 up are not sign-extended into the hash's upper bits.
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    char text[24];
    // Two quotes, 16 digits and the closing zero take 19 bytes.
    std::snprintf(text, sizeof(text), "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

LoopbackHttpServer::Response AnalyticsServiceStandIn::Answer(const LoopbackHttpServer::Request& request)
{
    LoopbackHttpServer::Response response;
    if (request.method == "POST" && request.target == "/events")
    {
        // Read once, so the status line and the choice to keep the batch agree even when
        // SetEventsStatus is called meanwhile.
        const int status = m_EventsStatus.load();
        response.status = status;
        response.reason = status == 200 ? "OK" : "Refused";
        if (status >= 200 && status < 300)
            std::ofstream(m_BatchFile, std::ios::app | std::ios::binary) << request.body << "\n";
        return response;
    }
    const std::string prefix = "/files/";
    if (request.method == "GET" && request.target.rfind(prefix, 0) == 0)
    {
        std::string name = request.target.substr(prefix.size());
        // "a.json?v=2" opens "a.json".
        const size_t query = name.find('?');
        if (query != std::string::npos)
            name.resize(query);
        // Only names inside the folder are served.
        const bool plain = !name.empty() && name.find("..") == std::string::npos && name[0] != '/';
        std::ifstream in(m_FilesFolder + "/" + name, std::ios::binary);
        if (!plain || !in)
        {
            response.status = 404;
            response.reason = "Not Found";
            return response;
        }
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string tag = EntityTag(bytes.str());
        response.headers.push_back({"ETag", tag});
        // Compared as one whole string: a list of tags does not match and gets the full file.
        if (request.Header("If-None-Match") == tag)
        {
            response.status = 304;
            response.reason = "Not Modified";
            return response;
        }
        response.body = bytes.str();
        return response;
    }
    response.status = 404;
    response.reason = "Not Found";
    return response;
}
} // namespace plugins
