#include "ScriptApiTestSupport.h"
#include "core/log/LogOutput.h"
#include "scriptapi/RegisterInternalCalls.h"
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace sat
{
namespace
{
std::vector<std::string> s_Messages;

void Capture(const char* message, const char*, LogType) { s_Messages.push_back(message); }
} // namespace

void StartRuntime()
{
    if (mrt::IsInitialized())
        return;
    RegisterAllInternalCalls();
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/scriptapi-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* dir = mkdtemp(buffer.data());
    ASSERT_NE(dir, nullptr);
    const std::string file = std::string(dir) + "/global-metadata.dat";
    ASSERT_TRUE(mrt::WriteMetadataFile(file.c_str()));
    mrt::SetDataDirectory(dir);
    const bool started = mrt::Init("Test Domain");
    std::remove(file.c_str());
    rmdir(dir);
    ASSERT_TRUE(started) << mrt::LastError();
}

LogCapture::LogCapture()
{
    s_Messages.clear();
    SetLogMessageCallback(&Capture, false);
}

LogCapture::~LogCapture() { SetLogMessageCallback(nullptr, false); }

const std::vector<std::string>& LogCapture::Messages() const { return s_Messages; }
} // namespace sat
