/*
 * Checks how the graphics device is created: the order of the steps, the renderer picked for an
 * API choice, what remains after a failure, and when a threaded device is used. A recording
 * factory and a creation callback take the place of the real back ends, and both append to one
 * event list so that their order can be compared. The current device, the factory and the callback
 * are process-wide, so the fixture saves the device before a test and restores it afterwards.
 */
#include "GfxTestHelpers.h"
#include "core/utility/GlobalCallbacks.h"
#include "gfx/device/GraphicsCaps.h"
#include <thread>

namespace
{
// Globals, because the factory and the callback are plain functions with no object to write their
// results to. SetUp resets them for each test.
std::vector<std::string> gEvents;
GfxDeviceRenderer gRequestedRenderer = kGfxRendererNone;
bool gFactoryFails = false;

void BeforeCreation() { gEvents.push_back("callback"); }

GfxDevice* RecordingFactory(GfxDeviceRenderer renderer, bool)
{
    gEvents.push_back("factory");
    // Recorded before the failure switch is read, so a creation that fails still shows which
    // renderer was asked for.
    gRequestedRenderer = renderer;
    if (gFactoryFails)
        return nullptr;
    return RecordingGfxDevice::Create(renderer);
}

class DeviceCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        gEvents.clear();
        gFactoryFails = false;
        gRequestedRenderer = kGfxRendererNone;
        // GetGfxDevice returns a reference, so it is asked only when a device exists; null stands
        // for none.
        m_Previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        GlobalCallbacks::Get().beforeGfxDeviceCreation.Register(&BeforeCreation);
        SetRealGfxDeviceFactory(&RecordingFactory);
    }
    void TearDown() override
    {
        SetRealGfxDeviceFactory(nullptr);
        GlobalCallbacks::Get().beforeGfxDeviceCreation.Unregister(&BeforeCreation);
        // Only a device made by the test is deleted. The saved one belongs to someone else and
        // becomes current again below, after the test's own device is gone.
        if (IsGfxDevice() && &GetGfxDevice() != m_Previous)
            GetGfxDevice().DeleteDevice();
        SetGfxDevice(m_Previous);
    }
    GfxDevice* m_Previous = nullptr;
};
}  // namespace

TEST_F(DeviceCreationTest, MetalChoiceCreatesTheRealDeviceDirectly)
{
    // A leftover capability; it must read false afterwards, which shows that creation resets the
    // caps.
    GetGraphicsCaps().hasDeferredShading = true;
    // A marker that would be overwritten if direct creation recorded a threading mode.
    SetGfxThreadingMode(7);
    EXPECT_TRUE(InitializeGfxDevice(4));
    EXPECT_EQ(gRequestedRenderer, kGfxRendererMetal);
    const std::vector<std::string> order = {"callback", "factory"};
    EXPECT_EQ(gEvents, order);
    ASSERT_TRUE(IsGfxDevice());
    EXPECT_EQ(&GetRealGfxDevice(), &GetGfxDevice());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererMetal);
    // Created directly: no client, no worker, no threading mode recorded.
    EXPECT_EQ(GetGfxThreadingMode(), 7);
    EXPECT_FALSE(GetGraphicsCaps().hasDeferredShading);
    // The mode outlives this test and a later one expects to read 0.
    SetGfxThreadingMode(0);
}

TEST_F(DeviceCreationTest, ApiChoicesMapToRenderers)
{
    // Choices 2, 3 and 4 each name a renderer. Both 0 and a number without a meaning, such as 7,
    // fall to the null renderer.
    const struct { int choice; GfxDeviceRenderer renderer; } cases[] = {
        {2, kGfxRendererOpenGLES20}, {3, kGfxRendererOpenGLES3x}, {4, kGfxRendererMetal}, {0, kGfxRendererNull}, {7, kGfxRendererNull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRendererForRenderingAPIChoice(c.choice), c.renderer) << c.choice;
    EXPECT_TRUE(InitializeGfxDevice(3));
    EXPECT_EQ(gRequestedRenderer, kGfxRendererOpenGLES3x);
}

TEST_F(DeviceCreationTest, FailedCreationPublishesNoDevice)
{
    gFactoryFails = true;
    EXPECT_FALSE(InitializeGfxDevice(2));
    // After a false return there is no current device, so callers must check the result before
    // they use GetGfxDevice.
    EXPECT_FALSE(IsGfxDevice());
    // Without the test factory the back ends of this build give no device.
    SetRealGfxDeviceFactory(nullptr);
    EXPECT_FALSE(InitializeGfxDevice(4));
    EXPECT_FALSE(InitializeGfxDevice(2));
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererNull, false), nullptr);
    EXPECT_EQ(CreateRealGfxDevice(GfxDeviceRenderer(5), false), nullptr);
}

TEST(GfxDeviceCreationFlags, DirectCreationUnlessOverridden)
{
    // With 0 as the first argument the other two decide: one processor is too few, two are enough,
    // and the last flag must be true. A first argument of 2 refuses even with eight, and 1 accepts
    // even with one and false.
    EXPECT_FALSE(ShouldUseThreadedGfxDevice(0, 1, true));
    EXPECT_TRUE(ShouldUseThreadedGfxDevice(0, 2, true));
    EXPECT_FALSE(ShouldUseThreadedGfxDevice(0, 2, false));
    EXPECT_FALSE(ShouldUseThreadedGfxDevice(2, 8, true));
    EXPECT_TRUE(ShouldUseThreadedGfxDevice(1, 1, false));

    for (GfxDeviceRenderer r : {kGfxRendererNull, kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal})
    {
        EXPECT_EQ(GetGfxDeviceCreationFlags(r, false, 0), uint32_t(kGfxCreateRealDevice));
        // For these four renderers the last argument can't remove the real device flag; compare
        // the next loop.
        EXPECT_EQ(GetGfxDeviceCreationFlags(r, true, 1), uint32_t(kGfxCreateRealDevice | kGfxCreateThreaded));
    }
    // Renderers of the mask 0x47047 honour an override.
    for (int r : {0, 1, 2, 6, 12, 13, 14, 18})
    {
        // Bit n of the mask stands for renderer n: its digits from the low end, 7, 4, 0, 7 and 4,
        // give 0 to 2, 6, 12 to 14 and 18. For these a last argument of 1 drops the real device
        // flag.
        EXPECT_EQ(GetGfxDeviceCreationFlags(GfxDeviceRenderer(r), true, 0), uint32_t(kGfxCreateRealDevice | kGfxCreateThreaded)) << r;
        EXPECT_EQ(GetGfxDeviceCreationFlags(GfxDeviceRenderer(r), true, 1), uint32_t(kGfxCreateThreaded)) << r;
    }
    InitializeMemoryLabelIDs();
    EXPECT_EQ(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxCreateThreaded), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), 0);
}

TEST(GfxDeviceAccess, RealDeviceFallsBackToTheCurrentOneAndRecordsItsThread)
{
    ScopedRecordingDevice current;
    EXPECT_EQ(&GetRealGfxDevice(), current.device);
    DestroyRealGfxDevice();   // none set: nothing happens
    EXPECT_TRUE(IsGfxDevice());

    RecordingGfxDevice* real = RecordingGfxDevice::Create();
    ThreadID workerThread;
    std::thread worker([&] {
        // The thread that makes this call is the one recorded as the real device's thread, which
        // is why it runs on a worker.
        SetRealGfxDevice(real);
        workerThread = GetCurrentThreadID();
    });
    // The join also makes the worker's write to workerThread visible here.
    worker.join();
    EXPECT_EQ(&GetRealGfxDevice(), real);
    EXPECT_TRUE(pthread_equal(GetRealGfxDeviceThread(), workerThread));
    DestroyRealGfxDevice();
    EXPECT_EQ(&GetRealGfxDevice(), current.device);
}
