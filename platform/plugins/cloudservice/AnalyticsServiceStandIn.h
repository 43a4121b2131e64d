#pragma once
// A stand-in of the analytics service: a loopback HTTP service on 127.0.0.1
// at an ephemeral port. POSTs to "/events" are event batches: each accepted
// body is appended, one line a batch, to a file; tests can make it answer a
// given status instead (the batch is then not kept). GETs under "/files/"
// serve the files of a folder with an entity tag of their content, and 304
// without a body when the request's "If-None-Match" names the current tag;
// a missing file is 404. The configuration endpoint is "/files/" followed
// by what the client appends.
#include "platform/plugins/LoopbackHttpServer.h"
#include <atomic>
#include <memory>
#include <string>

namespace plugins
{
class AnalyticsServiceStandIn
{
public:
    AnalyticsServiceStandIn(std::string batchFile, std::string filesFolder, int maxRequests = 64,
                            double timeLimitSeconds = 60.0);

    // "http://127.0.0.1:<port>/events".
    std::string EventsEndpoint() const;
    // "http://127.0.0.1:<port>/files/".
    std::string FilesEndpoint() const;
    // The status event batches get (200 by default; others keep nothing).
    void SetEventsStatus(int status) { m_EventsStatus = status; }
    std::vector<LoopbackHttpServer::Request> Requests() const { return m_Server->Requests(); }

    // The entity tag of a file's bytes.
    static std::string EntityTag(const std::string& bytes);

private:
    LoopbackHttpServer::Response Answer(const LoopbackHttpServer::Request& request);

    std::string m_BatchFile;
    std::string m_FilesFolder;
    std::atomic<int> m_EventsStatus{200};
    std::unique_ptr<LoopbackHttpServer> m_Server;
};
} // namespace plugins
