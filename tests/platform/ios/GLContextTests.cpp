#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include "platform/ios/GLContext.h"
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
// Contexts of the headless back end, on surfaceless EGL.
class GLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        if (!ios::IsGLAvailable(&reason))
            GTEST_SKIP() << "no EGL display: " << reason;
    }
    void TearDown() override { ios::GLContext::SetCurrent(nullptr); }

    // A renderbuffer of the current context with the drawable's storage,
    // cleared to the colour through a framebuffer.
    static GLuint MakeDrawableRenderbuffer(ios::GLContext& context, ios::GLDrawable& drawable, const float rgba[4], GLuint* framebuffer)
    {
        GLuint renderbuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        EXPECT_TRUE(context.RenderbufferStorageFromDrawable(&drawable));
        glGenFramebuffers(1, framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        return renderbuffer;
    }
};

TEST_F(GLContextTest, ContextsReportTheRequestedApiAndShareObjects)
{
    std::unique_ptr<ios::GLContext> es2(ios::GLContext::Create(ios::kGLRenderingAPIOpenGLES2, nullptr));
    ASSERT_NE(es2, nullptr);
    std::unique_ptr<ios::GLContext> es3(ios::GLContext::Create(ios::kGLRenderingAPIOpenGLES3, es2.get()));
    ASSERT_NE(es3, nullptr);
    EXPECT_EQ(es2->API(), 2);
    EXPECT_EQ(es3->API(), 3);
    EXPECT_EQ(es2->ShareGroup(), es3->ShareGroup());

    std::string reason;
    EXPECT_EQ(ios::GLContext::Create(4, nullptr, &reason), nullptr);
    EXPECT_NE(reason.find("4"), std::string::npos);

    // Current per thread, without any surface; objects made in one are seen in the other.
    ASSERT_TRUE(ios::GLContext::SetCurrent(es2.get()));
    EXPECT_EQ(ios::GLContext::Current(), es2.get());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    ASSERT_TRUE(ios::GLContext::SetCurrent(es3.get()));
    EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);
    glDeleteBuffers(1, &buffer);

    // Destroying the current context leaves none current.
    es3.reset();
    EXPECT_EQ(ios::GLContext::Current(), nullptr);
}

TEST_F(GLContextTest, PresentedFramesAreCountedKeptAndWrittenAsPNG)
{
    std::unique_ptr<ios::GLContext> context(ios::GLContext::Create(ios::kGLRenderingAPIOpenGLES3, nullptr));
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(ios::GLContext::SetCurrent(context.get()));
    ios::GLDrawable drawable(6, 4);

    // Nothing to present without a renderbuffer of a drawable.
    EXPECT_FALSE(context->PresentRenderbuffer());

    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    GLuint framebuffer = 0;
    GLuint renderbuffer = MakeDrawableRenderbuffer(*context, drawable, red, &framebuffer);
    // A pixel of another colour in the bottom left corner shows the row order.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    EXPECT_TRUE(context->PresentRenderbuffer());
    EXPECT_EQ(drawable.PresentedFrameCount(), 1u);
    EXPECT_TRUE(drawable.LastFrame().empty());   // not asked to keep frames

    TempFolder folder;
    drawable.SetKeepsPresentedFrames(true);
    drawable.CaptureNextFrameToPNG(folder / "frame.png");
    // Presenting reads through its own framebuffer and leaves the bindings alone.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    EXPECT_TRUE(context->PresentRenderbuffer());
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(drawable.PresentedFrameCount(), 2u);
    ASSERT_EQ(drawable.LastFrameWidth(), 6);
    ASSERT_EQ(drawable.LastFrameHeight(), 4);
    const std::vector<uint8_t>& frame = drawable.LastFrame();
    const uint8_t* bottomLeft = &frame[(3 * 6 + 0) * 4];
    const uint8_t* topRight = &frame[5 * 4];
    EXPECT_EQ(std::vector<uint8_t>(bottomLeft, bottomLeft + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(topRight, topRight + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

    std::string reason;
    ASSERT_TRUE(drawable.LastCaptureSucceeded(&reason)) << reason;
    std::vector<uint8_t> png;
    int width = 0, height = 0;
    ASSERT_TRUE(ios::ReadPNGFile(folder / "frame.png", &png, &width, &height, &reason)) << reason;
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(png, frame);

    // A capture into a folder that does not exist fails with a reason and is not retried.
    drawable.CaptureNextFrameToPNG(folder / "missing/frame.png");
    EXPECT_TRUE(context->PresentRenderbuffer());
    EXPECT_FALSE(drawable.LastCaptureSucceeded(&reason));
    EXPECT_NE(reason.find("missing"), std::string::npos);

    // Detached, the renderbuffer presents nothing; a destroyed drawable is forgotten.
    EXPECT_TRUE(context->RenderbufferStorageFromDrawable(nullptr));
    EXPECT_FALSE(context->PresentRenderbuffer());
    {
        ios::GLDrawable shortLived(2, 2);
        EXPECT_TRUE(context->RenderbufferStorageFromDrawable(&shortLived));
    }
    EXPECT_FALSE(context->PresentRenderbuffer());
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}

#if defined(__SANITIZE_ADDRESS__)
// The 24-byte blocks taken to place the next one; reachable from here, so
// the leak check counts none of them.
void* s_PlacingBlocks[8192];
// Where a block is dropped, so that nothing holds it.
char* volatile s_Lost = nullptr;

// On a new thread, takes 24-byte blocks until the next one handed out starts
// 16 bytes past a page, then has the module's thread-locals (24 bytes) used
// for the first time on that thread, which gives their block that place. A
// thread that got it waits there until the process ends; true then.
bool PlaceThreadLocalBlockPastAPage(void* (*hold)())
{
    bool placed = false;
    std::thread thread([&] {
        size_t count = 0;
        for (; count < 8192; ++count)
        {
            s_PlacingBlocks[count] = malloc(24);
            if (count < 2)
                continue;
            const uintptr_t last = uintptr_t(s_PlacingBlocks[count]);
            const uintptr_t stride = last - uintptr_t(s_PlacingBlocks[count - 1]);
            if (stride == uintptr_t(s_PlacingBlocks[count - 1]) - uintptr_t(s_PlacingBlocks[count - 2]) &&
                ((last + stride) & 0xfff) == 0x10)
                break;
        }
        placed = (uintptr_t(hold()) & 0xfff) == 0x10;
        if (!placed)
            return;
        for (;;)
            pause();
    });
    // A placed thread never ends: its block is there for the check at exit.
    for (int i = 0; i < 2000 && !placed; ++i)
        usleep(1000);
    if (placed)
        thread.detach();
    else
        thread.join();
    return placed;
}
#endif

// The leak check at the exit of an address-sanitizer build stops every thread
// and scans their stacks and thread-locals. The GL driver's LLVM, loaded at
// run time, gets a block of thread-locals from malloc on each thread that
// draws; one that starts 16 bytes past a page once made the check scan no
// memory and end the process with "Tracer caught signal 11". A child run of
// this program places such a block of a module's thread-locals and ends: the
// check neither stops there nor reports the block only that thread-local
// holds, and still reports a block nothing holds.
TEST(GLContextLeakCheck, SurvivesAThreadLocalBlockOfAModuleLoadedAtRunTime)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check runs in address-sanitizer builds";
#else
    const char* child = getenv("QUARN_LEAK_CHECK_CHILD");
    if (child != nullptr)
    {
        void* module = dlopen(QUARN_THREAD_LOCAL_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto hold = reinterpret_cast<void* (*)()>(dlsym(module, "QuarnHoldInThreadLocal"));
        ASSERT_NE(hold, nullptr);
        bool placed = false;
        for (int attempt = 0; attempt < 16 && !placed; ++attempt)
            placed = PlaceThreadLocalBlockPastAPage(hold);
        ASSERT_TRUE(placed) << "no thread-local block could be placed 16 bytes past a page";
        printf("placed\n");
        if (std::string(child) == "lost")
        {
            s_Lost = new char[77];
            s_Lost = nullptr;
        }
        return;
    }
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    struct Case
    {
        const char* name;
        bool leaks;
    };
    const Case cases[] = {{"held", false}, {"lost", true}};
    for (const Case& c : cases)
    {
        const ProgramRun run = RunProgram(std::string("QUARN_LEAK_CHECK_CHILD=") + c.name + " " + ShellQuote(self) +
                                          " --gtest_filter=GLContextLeakCheck.*");
        SCOPED_TRACE(c.name);
        EXPECT_NE(run.output.find("placed"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Tracer caught"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Direct leak of 77 byte(s)") != std::string::npos, c.leaks) << run.output;
        EXPECT_EQ(run.output.find("Direct leak of 1000 byte(s)"), std::string::npos) << run.output;
        EXPECT_EQ(run.status != 0, c.leaks) << run.output;
    }
#endif
}
}  // namespace
