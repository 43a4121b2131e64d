#pragma once
// Start-up of the managed runtime with the scripting API's natives registered,
// and small helpers for the value-type tests.
#include "platform/runtime/MrtRegistry.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// One entry of an X-list of internal calls in a test that counts them in
// `count`: the full name resolves to the entry's native.
#define SAT_CHECK_ICALL(native, name)                                                                                  \
    {                                                                                                                  \
        InternalCallSlot slot(name);                                                                                   \
        EXPECT_EQ(ResolveInternalCallSlot(slot), reinterpret_cast<void*>(&icall::native)) << name;                     \
        ++count;                                                                                                       \
    }

namespace sat
{
// Registers the internal calls and starts the runtime (once per process).
void StartRuntime();

// The class name of the managed exception f raises, or "" when it raises none.
template<class F>
std::string RaisedClass(F f)
{
    try
    {
        f();
    }
    catch (const mrt::ManagedException& e)
    {
        return e.Get()->klass->name;
    }
    return "";
}

// Log messages seen while a LogCapture is alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Messages() const;
};

class ScriptApiTest : public ::testing::Test
{
protected:
    void SetUp() override { StartRuntime(); }
};
} // namespace sat

using ScriptApiTest = sat::ScriptApiTest;
