// Web requests over loopback HTTP: what goes out, what comes back, errors,
// progress, authentication, stopping and destruction while events arrive.
#include "tests/net/WebTestSupport.h"
#include "tests/files/WebStreamWriter.h"
#include "tests/support/HandFedWWW.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "files/FileSystem.h"
#include "platform/ios/URLConnection.h"
#include <cstring>
#include <memory>

namespace
{
using Server = LoopbackHttpServer;

// Drives web requests against a loopback server whose handler sets status, headers, body and pace,
// and checks what each side saw. A test creates a request, often with Get (no body, so length -1),
// then calls Pump, which runs the main queue until a condition on the request holds. Conditions
// that sample progress do so from inside Pump, while the transfer is running. The tests of created
// headers use hand-fed requests instead and read the headers off the request. Requests have to be
// released before a test ends, since the fixture's teardown expects none alive.
WWW* Get(const std::string& url, const WWWHeaders& headers = WWWHeaders())
{
    return WWW::Create(url.c_str(), nullptr, -1, headers, false, 0, 0, 0);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

using WWWCreateTest = WebTest;
using WWWTransferTest = WebTest;

TEST_F(WWWCreateTest, TheVersionHeaderGoesToURLsBeginningWithHttpOnly)
{
    ScopedHandFedRequests handFed;
    const struct
    {
        const char* url;
        bool versioned;
    } cases[] = {{"https://host/a", true}, {"http", true},   {"http://host/a", true},
                 {"HTTP://host/a", false}, {"file:///tmp/a", false}, {"htt", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        // The two names differ in case only. Just the exact spelling is replaced, and in the
        // request's own copy.
        WWWHeaders given = {{"X-Quarn-Version", "mine"}, {"x-quarn-version", "lower"}};
        WWW* request = Get(c.url, given);
        const WWWHeaders& sent = request->GetHeaders();
        EXPECT_EQ(sent.at("X-Quarn-Version"), c.versioned ? "5.1.3p2" : "mine");
        EXPECT_EQ(sent.at("x-quarn-version"), "lower") << "another name";
        EXPECT_EQ(given.at("X-Quarn-Version"), "mine") << "the caller's set stays";
        request->Release();
    }
}

TEST_F(WWWCreateTest, HeadersWithLineBreaksAreDroppedWithAnError)
{
    ScopedHandFedRequests handFed;
    LogCapture log;
    // A line break inside a field would start another one: the first bad value would send a line
    // "Injected: 1". Breaks are refused in names and values alike, and a lone \r counts too. Each
    // of the three bad entries reports one error. The ftp URL gets no version header, so only
    // "Good" is left.
    WWWHeaders given = {{"Good", "yes"}, {"Bad", "x\r\nInjected: 1"}, {"Bad\nName", "v"}, {"Also", "a\rb"}};
    WWW* request = Get("ftp://host", given);
    EXPECT_EQ(request->GetHeaders(), (WWWHeaders{{"Good", "yes"}}));
    EXPECT_EQ(log.reports.size(), 3u);
    request->Release();
}

// What goes out: method, target, body and its length, the caller's headers;
// what comes back: the body and the header text, status line first.
TEST_F(WWWTransferTest, RequestsGoOutAsAskedAndBringBackBodyAndHeaderText)
{
    Server server([](const Server::Request& request) {
        Server::Response response;
        response.headers = {{"X-Answer", "42"}, {"Content-Type", "text/plain"}};
        response.body = request.method == "POST" ? "posted:" + request.body : "hello";
        return response;
    });

    WWW* get = Get(server.URL("/page?q=1"), {{"X-Mine", "m"}});
    ASSERT_TRUE(Pump([&] { return get->IsDone(); }));
    EXPECT_EQ(get->GetError(), "");
    EXPECT_EQ(DataOf(get), "hello");
    const std::string text = get->GetResponseHeaders();
    EXPECT_TRUE(StartsWith(text, "Status: HTTP/1.1 200 OK\n")) << text;
    EXPECT_NE(text.find("X-Answer: 42\nContent-Type: text/plain\n"), std::string::npos) << "fields in arrival order";
    EXPECT_EQ(get->GetProgress(), 1.0f);
    EXPECT_EQ(get->GetUploadProgress(), 1.0f);
    get->Release();

    // The post data is copied before Create returns; a caller's length is
    // replaced by the body's.
    std::unique_ptr<char[]> body(new char[10]);
    std::memcpy(body.get(), "0123456789", 10);
    WWW* post = WWW::Create(server.URL("/form").c_str(), body.get(), 10, {{"Content-Length", "99"}}, false, 0, 0, 0);
    // Overwritten and freed before the first Pump: a request that still read the caller's buffer
    // would not echo the digits.
    std::memset(body.get(), 'x', 10);
    body.reset();
    ASSERT_TRUE(Pump([&] { return post->IsDone(); }));
    EXPECT_EQ(DataOf(post), "posted:0123456789");
    post->Release();

    // A body of length 0 goes out as a GET.
    WWW* empty = WWW::Create(server.URL("/empty").c_str(), "", 0, WWWHeaders(), false, 0, 0, 0);
    ASSERT_TRUE(Pump([&] { return empty->IsDone(); }));
    empty->Release();

    const std::vector<Server::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/page?q=1");
    EXPECT_EQ(requests[0].Header("X-Mine"), "m");
    EXPECT_EQ(requests[0].Header("X-Quarn-Version"), "5.1.3p2");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].Header("Content-Length"), "10");
    EXPECT_EQ(requests[1].body, "0123456789");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_FALSE(requests[2].HasHeader("Content-Length"));
    EXPECT_EQ(requests[2].body, "");
}

// An HTTP error status ends the request at once; the body that follows is
// still kept.
TEST_F(WWWTransferTest, AnErrorStatusIsDoneAtOnceAndKeepsTheBody)
{
    Server server([](const Server::Request&) {
        Server::Response response;
        response.status = 404;
        // Differs from the usual phrase, so the checks can tell that error text and status line
        // take theirs from the code 404 and not from the server.
        response.reason = "Nope";
        response.body = "missing page";
        response.pieces = {4};
        response.pauseMilliseconds = 100;
        return response;
    });
    WWW* request = Get(server.URL("/missing"));
    ASSERT_TRUE(Pump([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetError(), "404: Not Found") << "our own reason phrases";
    EXPECT_LT(request->GetSize(), 12) << "done before the body is in";
    // Done and downloading done both turn true with the error status, while IsTransferFinished
    // waits for the rest of the body. Code that wants the whole error page has to wait for the
    // latter.
    EXPECT_TRUE(request->IsDownloadingDone());
    EXPECT_FALSE(request->IsTransferFinished()) << "the body is still arriving";
    EXPECT_TRUE(StartsWith(request->GetResponseHeaders(), "Status: HTTP/1.1 404 Not Found\n"));
    // Once the transfer has finished the whole body is there.
    ASSERT_TRUE(Pump([&] { return request->IsTransferFinished(); }));
    EXPECT_EQ(DataOf(request), "missing page");
    request->Release();
}

// Without a length the progress stays 0 until the end; chunked bodies in
// small slow pieces arrive whole.
TEST_F(WWWTransferTest, AResponseWithoutLengthReadsProgressZeroUntilDone)
{
    const std::string body(600, 'b');
    Server server([&](const Server::Request&) {
        Server::Response response;
        response.body = body;
        // Chunked coding sends no Content-Length, so there is no total to measure progress
        // against.
        response.chunked = true;
        response.pieces = {100};
        response.pauseMilliseconds = 30;
        return response;
    });
    WWW* request = Get(server.URL("/chunks"));
    std::vector<float> progress;
    ASSERT_TRUE(Pump([&] {
        if (!request->IsDone())
            progress.push_back(request->GetProgress());
        return request->IsDone();
    }));
    for (float value : progress)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(request->GetProgress(), 1.0f);
    EXPECT_EQ(DataOf(request), body);
    request->Release();
}

TEST_F(WWWTransferTest, UploadProgressRisesWithTheBodyBeforeTheResponse)
{
    const std::string body(4 << 20, 'u');
    Server server([](const Server::Request& request) {
        Server::Response response;
        response.body = std::to_string(request.body.size());
        return response;
    });
    // Slow reading holds the upload back long enough for Pump to sample a value between 0 and 1.
    // At full speed the body could be gone between two samples.
    server.SetSlowReading(64 << 10, 5);
    WWW* request = WWW::Create(server.URL("/upload").c_str(), body.data(), int64_t(body.size()), WWWHeaders(), false,
                               0, 0, 0);
    std::vector<float> seen;
    ASSERT_TRUE(Pump([&] {
        // Taken before the test for the end, so the list also holds the final value.
        seen.push_back(request->GetUploadProgress());
        return request->IsDone();
    }));
    EXPECT_EQ(DataOf(request), std::to_string(body.size()));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float value) { return value > 0.0f && value < 1.0f; }))
        << "a share of the body was seen before the response";
    EXPECT_EQ(request->GetUploadProgress(), 1.0f);
    request->Release();
}

TEST(WWWCredentials, UserAndPasswordLeaveTheURLWithItsQueryAndFragment)
{
    std::string url, user, password, error;
    ASSERT_TRUE(ios::SplitURLCredentials("http://u:p@host:8080/a/b?x=1#f", &url, &user, &password, &error));
    EXPECT_EQ(url, "http://host:8080/a/b?x=1#f");
    EXPECT_EQ(user, "u");
    EXPECT_EQ(password, "p");
    // The bracket opens an IPv6 address and is not closed, so the text has no valid host. The call
    // then fails with a text in error.
    EXPECT_FALSE(ios::SplitURLCredentials("http://[bad", &url, &user, &password, &error));
    EXPECT_FALSE(error.empty());
}

// The credentials answer the first challenge; the second ends the request.
// Without them every challenge ends it.
TEST_F(WWWTransferTest, CredentialsAnswerTheFirstChallengeOnly)
{
    // Refuses each request, with or without credentials, so the second challenge can be seen to
    // end the request.
    Server server([](const Server::Request&) {
        Server::Response response;
        response.status = 401;
        response.reason = "Unauthorized";
        response.headers = {{"WWW-Authenticate", "Basic realm=\"test\""}};
        response.body = "denied";
        return response;
    });
    const std::string port = std::to_string(server.Port());
    WWW* withUser = Get("http://u:p@127.0.0.1:" + port + "/a/b?x=1#f");
    ASSERT_TRUE(Pump([&] { return withUser->IsDone(); }));
    EXPECT_EQ(withUser->GetError(), "401: Unauthorized");
    EXPECT_EQ(withUser->GetURL(), "http://127.0.0.1:" + port + "/a/b?x=1#f") << "no credentials in the URL";
    withUser->Release();

    std::vector<Server::Request> requests = server.Requests();
    // One try without credentials and one with them. The fragment #f stays in GetURL but is not
    // part of a request target, so the server sees /a/b?x=1.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/a/b?x=1");
    EXPECT_FALSE(requests[0].HasHeader("Authorization")) << "sent only when asked";
    EXPECT_EQ(requests[1].target, "/a/b?x=1");
    EXPECT_EQ(requests[1].Header("Authorization"), "Basic dTpw");

    WWW* anonymous = Get(server.URL("/a"));
    ASSERT_TRUE(Pump([&] { return anonymous->IsDone(); }));
    EXPECT_EQ(anonymous->GetError(), "401: Unauthorized");
    anonymous->Release();
    // Two from the request with a user and only one from the anonymous one, which has nothing to
    // answer the challenge with.
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST_F(WWWTransferTest, CancelEndsARunningTransferAtItsNextData)
{
    const std::string body(1000, 'c');
    Server server([&](const Server::Request&) {
        Server::Response response;
        response.body = body;
        response.pieces = {100};
        response.pauseMilliseconds = 40;
        return response;
    });
    WWW* request = Get(server.URL("/slow"));
    ASSERT_TRUE(Pump([&] { return request->GetSize() > 0; }));
    request->Cancel();
    ASSERT_TRUE(Pump([&] { return request->IsDone(); }));
    EXPECT_LT(request->GetSize(), 1000);
    // Compared again after a second transfer has run to its end. The main queue keeps running
    // meanwhile, so late data for the cancelled request would show as a larger size.
    const int size = request->GetSize();

    WWW* finished = Get(server.URL("/whole"));
    ASSERT_TRUE(Pump([&] { return finished->IsDone() && finished->GetSize() == 1000; }));
    finished->Cancel();
    EXPECT_EQ(finished->GetError(), "");
    EXPECT_EQ(finished->GetSize(), 1000) << "Cancel does nothing on a finished request";
    EXPECT_EQ(request->GetSize(), size) << "nothing arrives after the stop";
    request->Release();
    finished->Release();
}

// Events for a request that is gone change nothing (the address sanitizer
// watches that no freed memory is touched).
TEST_F(WWWTransferTest, ARequestDestroyedBeforeOrDuringItsTransferIsNeverTouched)
{
    Server server([](const Server::Request&) {
        Server::Response response;
        response.body = std::string(500, 'd');
        response.pieces = {50};
        response.pauseMilliseconds = 10;
        return response;
    });
    // Released before any Pump, so whatever the start of the transfer has queued must cope with a
    // request that is gone.
    Get(server.URL("/before"))->Release();
    WWW* running = Get(server.URL("/during"));
    ASSERT_TRUE(Pump([&] { return running->GetSize() > 0; }));
    running->Release();
    // Releasing the last reference destroys the request at once, even in the middle of its
    // transfer; it does not wait for the connection.
    EXPECT_EQ(GetLiveWWWCount(), 0u);
    // The request released at once may be stopped before it reaches the
    // server; the running one has.
    EXPECT_GE(server.RequestCount(), 1u);
    // Let the rest of the events arrive and find nothing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // Measured on the steady clock, because the fixture's host runs on virtual time.
    ASSERT_TRUE(Pump([&] { return std::chrono::steady_clock::now() > until; }));
}

TEST_F(WWWTransferTest, AWebStreamInRandomPiecesReachesItsDecompressorOnceInOrder)
{
    using namespace webstreamtest;
    // The stream's files go to the memory file system.
    CreateFileSystem();
    webstreamtest::StreamOptions options;
    options.compressed = true;
    const std::vector<StreamFile> files = {{"CAB-one", MakeBytes(20000, 7)}, {"CAB-two", MakeBytes(5000, 9)}};
    const std::string stream = BuildWebStream(BuildContent(files), options);
    std::vector<size_t> pieces;
    // Only the sizes are used: the server cuts the stream itself at these lengths, so pieces can
    // begin and end anywhere in the compressed data.
    for (const std::string& piece : RandomSplit(stream, 1234, 700))
        pieces.push_back(piece.size());
    Server server([&](const Server::Request&) {
        Server::Response response;
        response.body = stream;
        response.pieces = pieces;
        response.pauseMilliseconds = 1;
        return response;
    });
    WWW* request = WWW::Create(server.URL("/stream").c_str(), nullptr, -1, WWWHeaders(), false, 0, 0,
                               ContentCRC(files));
    // Waits for the received bytes only; the decompressor may still have work left. BlockUntilDone
    // below then waits until the request as a whole is done.
    ASSERT_TRUE(Pump([&] { return request->IsDownloadingDone(); }));
    ASSERT_NE(request->GetWebStream(), nullptr);
    request->BlockUntilDone();
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(request->GetWebStream()->HasError()) << request->GetError();
    // GetData holds the stream as received, still compressed.
    EXPECT_EQ(DataOf(request), stream);
    // Goes before the file system, which holds the stream's files.
    request->Release();
    DestroyFileSystem();
}

// A body beyond what 32-bit sizes describe fails instead of wrapping; a text
// that is no URL ends the request with the parser's error.
TEST_F(WWWTransferTest, ABodyTooLargeOrABadURLEndsTheRequestWithAnError)
{
    Server server([](const Server::Request&) {
        Server::Response response;
        // 3000000000 does not fit a signed 32-bit size and would wrap to -1294967296. omitLength
        // keeps the server from adding the real length, and the body has only 20 bytes, so the
        // announced length alone causes the error.
        response.headers = {{"Content-Length", "3000000000"}};
        response.omitLength = true;
        response.body = "start of a huge body";
        return response;
    });
    WWW* huge = Get(server.URL("/huge"));
    ASSERT_TRUE(Pump([&] { return huge->IsDone(); }));
    EXPECT_EQ(huge->GetError(), "The response is larger than 2147483647 bytes");
    huge->Release();
    EXPECT_TRUE(WWW::ExceedsSizeLimit(uint64_t(INT32_MAX) + 1));
    EXPECT_FALSE(WWW::ExceedsSizeLimit(uint64_t(INT32_MAX)));

    // Create hands out a request for this text too; the failure shows only through IsDone and
    // GetError.
    WWW* bad = Get("http://[bad");
    ASSERT_TRUE(Pump([&] { return bad->IsDone(); }));
    EXPECT_FALSE(bad->GetError().empty());
    bad->Release();
}
} // namespace
