/*
 * Runs well-formed and damaged web answers through the fuzz entry on a single device host. The
 * test starts that host itself, so the entry finds it running and does not start its own, and
 * shuts it down after the last input.
 */
#include "URLResponseFuzzEntry.h"
#include "platform/ios/Host.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace urlresponsefuzz
{
// Answers as servers give them (fields, a chunked body, an interim answer, a
// redirect, a challenge) and damaged ones: folded and nameless lines, fields
// of blanks, cuts, no answer at all.
TEST(URLResponseFuzzRegression, AnswersAndDamagedAnswersRunClean)
{
    // Declared first so that the folder outlives the host, which is shut down at the end of the
    // test.
    TempFolder folder;
    std::string error;
    ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(folder), &error), nullptr) << error;
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs,
                            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nX-Empty:\r\n"
                            "X-Blanks: \t  \r\nContent-Length: 5\r\n\r\nslope",
                            0, 7, 0, '\x20');
    inputs.push_back("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nslope\r\n0\r\n\r\n");
    inputs.push_back("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\nHTTP/1.1 204 No Content\r\nX-Final: 2\r\n\r\n");
    // The server gives every connection the same bytes, so following this redirect only meets it
    // again.
    inputs.push_back("HTTP/1.1 301 Moved\r\nLocation: http://elsewhere.invalid/next\r\nContent-Length: 0\r\n\r\n");
    // An https target asks the proxy for a tunnel, and that request is answered with this same
    // redirect.
    inputs.push_back("HTTP/1.1 302 Found\r\nLocation: https://elsewhere.invalid/\r\nContent-Length: 0\r\n\r\n");
    inputs.push_back("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 2\r\n\r\nno");
    inputs.push_back("HTTP/1.1 200 OK\r\n: nameless\r\nno colon at all\r\n folded: line\r\nA:b\r\n\r\n");
    inputs.push_back("HTTP/1.1 200 OK\nBare: line ends\n\nbody");
    // Promises 99 bytes but ends after 5.
    inputs.push_back("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nshort");
    inputs.push_back("");
    inputs.push_back("garbage\r\n\r\n");
    WriteFuzzSeeds("answer", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(URLResponseFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    ios::Host::Shutdown();
}
} // namespace urlresponsefuzz
