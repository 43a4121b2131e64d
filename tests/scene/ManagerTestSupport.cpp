/*
 * Gives each test a virtual clock, a console hook and an empty manager table, and destroys
 * leftover objects afterwards. Time stands still until AdvanceFrame adds to s_Now, so frame times
 * are exact. Printed lines pile up in s_Console under a mutex until TakeConsole swaps them out.
 */
#include "ManagerTestSupport.h"
#include "core/log/LogOutput.h"
#include <cstdio>
#include <mutex>

namespace scenetest
{
double ManagerTest::s_Now = 0.0;
std::vector<std::string> ManagerTest::s_Console;

namespace
{
// The loading thread prints too.
std::mutex s_ConsoleMutex;
}

int ManagerTest::CaptureConsole(int, const char* format, va_list args)
{
    // Longer output is cut to 1023 characters plus the terminator.
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_Console.push_back(buffer);
    return 0;
}

std::vector<std::string> ManagerTest::TakeConsole()
{
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    lines.swap(s_Console);
    return lines;
}

void ManagerTest::SetUp()
{
    SceneTest::SetUp();
    s_Now = 100.0;
    TimeManager::SetRealtimeClock(&ManagerTest::Now);
    SetConsoleOutputHook(&ManagerTest::CaptureConsole);
    // The buffer is static, so lines from an earlier test are dropped here.
    TakeConsole();
    InitManagerClassIDs();
    ClearManagerTable();
}

void ManagerTest::TearDown()
{
    // Managers created from code are not tracked by the test: every object
    // left is destroyed here.
    std::vector<Object*> objects;
    CollectObjectsOfClassVector(ClassID::Object, &objects, true);
    for (Object* object : objects)
        Forget(object);
    for (Object* object : objects)
        DestroySingleObject(object);
    SceneTest::TearDown();
    ClearManagerTable();
    TimeManager::SetRealtimeClock(nullptr);
}

TimeManager& ManagerTest::InstallTimeManager()
{
    TimeManager* time = Produce<TimeManager>();
    SetManagerInTable(kTimeManagerSlot, time);
    time->Update();
    // After a fresh SetUp this moves the clock from 100.0 to 100.25.
    AdvanceFrame(*time, 0.25);
    return *time;
}
} // namespace scenetest
