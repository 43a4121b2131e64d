/*
 * Brings up the managed runtime for the tests and collects log messages. StartRuntime returns
 * early when the runtime is already up; otherwise it registers the internal calls, writes a
 * metadata file and sets its folder as the data directory, all before Init. LogCapture objects
 * share one message list, and constructing another one empties it.
 */
#include "ScriptApiTestSupport.h"
#include "core/log/LogOutput.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "tests/support/TempFolder.h"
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
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder / "global-metadata.dat";
    ASSERT_TRUE(mrt::WriteMetadataFile(file.c_str()));
    mrt::SetDataDirectory(folder.Path().c_str());
    const bool started = mrt::Init("Test Domain");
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
