// The quad clear of the Metal device: a clear once a pass has begun draws
// the built-in clear shader (its Metal programs, from the data builder's
// shader folder) inside that pass.
#include "tests/gfx/metal/MetalDeviceFixture.h"
#include "tests/gfx/gles/ShaderFileSupport.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "tests/support/EngineObjectRegistry.h"
#include <algorithm>

namespace
{
class MetalClearQuadTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        CreateDevice();
        if (HasFatalFailure())
            return;
        StartEngineObjectRegistry();
        m_Registry = true;
        // The clear shader at its local ID in the built-in resources, which
        // own it from here on.
        Shader* clear = static_cast<Shader*>(ProduceObject(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        clear->SetScriptText(ReadShaderFile("Internal-Clear.shader"));
        s_ClearShaderID = clear->GetInstanceID();
        GetBuiltinResourceTable().RegisterBuiltinResources(&ResourceInstanceID);
        m_Device->StartFrame(m_Color, m_Depth);
    }
    void TearDown() override
    {
        if (m_Registry)
        {
            std::vector<Object*> none;
            DestroyShaderTestObjects(none);
            StopEngineObjectRegistry();
        }
        MetalDeviceTest::TearDown();
    }
    static int ResourceInstanceID(const std::string&, int64_t localID)
    {
        return localID == 68 ? s_ClearShaderID : int(0x3FFF0000 + localID);
    }
    int Draws() const
    {
        const std::vector<std::string> calls = Calls();
        return int(std::count(calls.begin(), calls.end(), "drawPrimitives") +
                   std::count(calls.begin(), calls.end(), "drawIndexedPrimitives"));
    }

    static inline int s_ClearShaderID = 0;
    bool m_Registry = false;
};

// Before the first draw a clear is the pass's load actions; after it, each
// clear draws one quad with the clear shader's Metal programs in the open
// pass (no new pass begins), and nothing is reported.
TEST_F(MetalClearQuadTest, AClearAfterThePassBeganDrawsTheClearQuad)
{
    Shader* clear = GetClearShader();
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(clear->GetParsedForm(), nullptr);
    ASSERT_TRUE(clear->IsSupported());
    EXPECT_EQ(clear->GetParsedForm()->GetActiveSubShader().GetValidPassCount(), 8);

    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(m_Device->GetPassState(), 1);
    EXPECT_EQ(Draws(), 0);

    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(Draws(), 2);
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "renderCommandEncoder"), 1);
    EXPECT_GE(std::count(calls.begin(), calls.end(), "setRenderPipelineState"), 1);
    EXPECT_FALSE(ConsoleContains("Metal:"));
    EXPECT_TRUE(m_Log->reports.empty()) << m_Log->reports[0].message;
}
} // namespace
