#include "platform/ios/GLContext.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#if defined(__SANITIZE_ADDRESS__)
// The software GL driver compiles shaders with LLVM, a library it loads at run
// time, on the thread that draws: that thread's block of LLVM's thread-locals
// is then allocated through malloc by the dynamic linker. When such a block
// starts 16 bytes past a page (one 48-byte allocation in 256), the address
// sanitizer's runtime takes the 16 bytes before it for the block header of an
// older C library and records the range they seem to give; those bytes are its
// own allocation header, and the leak check at exit scans that range, which is
// no memory, and stops the process ("Tracer caught signal 11"). The runtime is
// told not to guess those ranges: blocks the dynamic linker allocated are roots
// of the leak check all the same, so what they hold is still found. Weak: a
// program that gives options of its own (one that draws nothing) keeps them.
extern "C" __attribute__((weak)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

namespace ios
{
// Objects shared by a context and every context created with it. It knows
// which of its renderbuffers have a drawable's storage.
class GLShareGroup
{
public:
    int contexts = 0;
    std::map<GLuint, GLDrawable*> attachments;
};

namespace
{
struct DisplayState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    bool configless = false;
    EGLConfig config = nullptr;
    std::string failure;
};

std::once_flag gDisplayOnce;
DisplayState gDisplayState;
// Guards share groups and their attachments.
std::mutex gAttachmentMutex;
thread_local GLContext* tCurrentContext = nullptr;

bool HasWholeName(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += length)
    {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// Opens the one display of the process: the surfaceless platform when the
// client library offers it, else the default display when that can make
// contexts current without a surface. It stays open until the process ends:
// contexts and the objects they share may be used up to the very end, and
// the driver releases everything at exit.
void OpenDisplay()
{
    DisplayState& state = gDisplayState;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasWholeName(clientExtensions, "EGL_MESA_platform_surfaceless") && HasWholeName(clientExtensions, "EGL_EXT_platform_base"))
    {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr)
            state.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (state.display != EGL_NO_DISPLAY && eglInitialize(state.display, nullptr, nullptr) != EGL_TRUE)
        state.display = EGL_NO_DISPLAY;
    if (state.display == EGL_NO_DISPLAY)
    {
        state.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (state.display != EGL_NO_DISPLAY && eglInitialize(state.display, nullptr, nullptr) != EGL_TRUE)
            state.display = EGL_NO_DISPLAY;
    }
    if (state.display == EGL_NO_DISPLAY)
    {
        state.failure = "no EGL display can be opened";
        return;
    }

    const char* extensions = eglQueryString(state.display, EGL_EXTENSIONS);
    if (!HasWholeName(extensions, "EGL_KHR_surfaceless_context"))
    {
        eglTerminate(state.display);
        state.display = EGL_NO_DISPLAY;
        state.failure = "the EGL display cannot make a context current without a surface";
        return;
    }
    state.configless = HasWholeName(extensions, "EGL_KHR_no_config_context") || HasWholeName(extensions, "EGL_MESA_configless_context");
    if (!state.configless)
    {
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLint count = 0;
        if (eglChooseConfig(state.display, attributes, &state.config, 1, &count) != EGL_TRUE || count < 1)
        {
            eglTerminate(state.display);
            state.display = EGL_NO_DISPLAY;
            state.failure = "the EGL display has no OpenGL ES configuration";
        }
    }
}

EGLDisplay GetDisplay(std::string* reason)
{
    std::call_once(gDisplayOnce, &OpenDisplay);
    if (gDisplayState.display == EGL_NO_DISPLAY && reason != nullptr)
        *reason = gDisplayState.failure;
    return gDisplayState.display;
}

struct SavedFramebuffers
{
    GLint draw = 0;
    GLint read = 0;
    bool separate = false;
};

bool HasSeparateFramebufferBindings()
{
    GLint major = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // "OpenGL ES N.M ..."
    if (version != nullptr && strncmp(version, "OpenGL ES ", 10) == 0)
        major = version[10] - '0';
    return major >= 3;
}

// Reads the colour of a renderbuffer through a temporary framebuffer, leaving
// every binding of the context as it was. Rows come out from top to bottom.
void ReadRenderbuffer(GLuint renderbuffer, int width, int height, std::vector<uint8_t>* out)
{
    SavedFramebuffers saved;
    saved.separate = HasSeparateFramebufferBindings();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.draw);
    if (saved.separate)
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved.read);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4u);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && !rows.empty())
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved.draw));
    if (saved.separate)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(saved.read));
    glDeleteFramebuffers(1, &framebuffer);

    // GL rows run from the bottom up.
    out->resize(rows.size());
    const size_t rowBytes = size_t(width) * 4u;
    for (int y = 0; y < height; ++y)
        memcpy(out->data() + size_t(y) * rowBytes, rows.data() + size_t(height - 1 - y) * rowBytes, rowBytes);
}

// Drawables attached to a renderbuffer, for their destructor.
std::map<GLDrawable*, std::pair<GLShareGroup*, GLuint>> gDrawableAttachments;

void DetachLocked(GLShareGroup* group, GLuint renderbuffer)
{
    auto it = group->attachments.find(renderbuffer);
    if (it == group->attachments.end())
        return;
    gDrawableAttachments.erase(it->second);
    group->attachments.erase(it);
}
}  // namespace

bool IsGLAvailable(std::string* reason)
{
    return GetDisplay(reason) != EGL_NO_DISPLAY;
}

// ---------------------------------------------------------------------------
// GLContext

GLContext::GLContext(void* eglContext, int api, GLShareGroup* shareGroup)
    : m_EGLContext(eglContext), m_API(api), m_ShareGroup(shareGroup)
{
}

GLContext* GLContext::Create(int api, GLContext* shareWith, std::string* reason)
{
    if (api != kGLRenderingAPIOpenGLES2 && api != kGLRenderingAPIOpenGLES3)
    {
        if (reason != nullptr)
            *reason = "unknown rendering API " + std::to_string(api);
        return nullptr;
    }
    EGLDisplay display = GetDisplay(reason);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
    {
        if (reason != nullptr)
            *reason = "the EGL display does not offer OpenGL ES";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION_KHR, api, EGL_NONE};
    EGLConfig config = gDisplayState.configless ? EGLConfig(nullptr) : gDisplayState.config;
    EGLContext context = eglCreateContext(display, config, shareWith != nullptr ? shareWith->m_EGLContext : EGL_NO_CONTEXT,
                                          attributes);
    if (context == EGL_NO_CONTEXT)
    {
        if (reason != nullptr)
        {
            char text[64];
            snprintf(text, sizeof(text), "eglCreateContext failed (0x%04X)", unsigned(eglGetError()));
            *reason = text;
        }
        return nullptr;
    }

    std::lock_guard<std::mutex> lock(gAttachmentMutex);
    GLShareGroup* group = shareWith != nullptr ? shareWith->m_ShareGroup : new GLShareGroup();
    ++group->contexts;
    return new GLContext(context, api, group);
}

GLContext::~GLContext()
{
    if (tCurrentContext == this)
    {
        if (m_FrameInFlight != nullptr)
            glDeleteSync(static_cast<GLsync>(m_FrameInFlight));
        SetCurrent(nullptr);
    }
    eglDestroyContext(gDisplayState.display, m_EGLContext);

    std::lock_guard<std::mutex> lock(gAttachmentMutex);
    if (--m_ShareGroup->contexts == 0)
    {
        // The renderbuffers went with the last context: their drawables are free.
        for (auto& attachment : m_ShareGroup->attachments)
            gDrawableAttachments.erase(attachment.second);
        delete m_ShareGroup;
    }
}

bool GLContext::SetCurrent(GLContext* context)
{
    if (context == nullptr)
    {
        if (tCurrentContext == nullptr)
            return true;
        if (eglMakeCurrent(gDisplayState.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) != EGL_TRUE)
            return false;
        tCurrentContext = nullptr;
        return true;
    }
    if (eglMakeCurrent(gDisplayState.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->m_EGLContext) != EGL_TRUE)
        return false;
    tCurrentContext = context;
    return true;
}

GLContext* GLContext::Current()
{
    return tCurrentContext;
}

bool GLContext::RenderbufferStorageFromDrawable(GLDrawable* drawable)
{
    if (tCurrentContext != this)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    const GLuint renderbuffer = GLuint(bound);

    std::lock_guard<std::mutex> lock(gAttachmentMutex);
    DetachLocked(m_ShareGroup, renderbuffer);
    if (drawable == nullptr)
    {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    // A drawable backs one renderbuffer at a time.
    auto previous = gDrawableAttachments.find(drawable);
    if (previous != gDrawableAttachments.end())
        DetachLocked(previous->second.first, previous->second.second);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, drawable->Width(), drawable->Height());
    m_ShareGroup->attachments[renderbuffer] = drawable;
    gDrawableAttachments[drawable] = std::make_pair(m_ShareGroup, renderbuffer);
    return true;
}

bool GLContext::PresentRenderbuffer()
{
    if (tCurrentContext != this)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    GLDrawable* drawable = nullptr;
    {
        std::lock_guard<std::mutex> lock(gAttachmentMutex);
        auto it = m_ShareGroup->attachments.find(GLuint(bound));
        if (bound == 0 || it == m_ShareGroup->attachments.end())
            return false;
        drawable = it->second;
    }
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);

    std::vector<uint8_t> frame;
    const bool read = drawable->m_KeepFrames || !drawable->m_CapturePath.empty() || drawable->m_PresentHandler != nullptr;
    if (read)
        ReadRenderbuffer(GLuint(bound), width, height, &frame);
    drawable->Presented(width, height, read ? &frame : nullptr);
    LimitFramesInFlight();
    return true;
}

void GLContext::LimitFramesInFlight()
{
    // Sync objects come with OpenGL ES 3; an OpenGL ES 2 context waits for
    // its own frame instead.
    if (m_API < 3)
    {
        glFinish();
        return;
    }
    if (m_FrameInFlight != nullptr)
    {
        GLsync previous = static_cast<GLsync>(m_FrameInFlight);
        m_FrameInFlight = nullptr;
        glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(previous);
    }
    m_FrameInFlight = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

// ---------------------------------------------------------------------------
// GLDrawable

GLDrawable::GLDrawable(int width, int height)
    : m_Width(width > 0 ? width : 0), m_Height(height > 0 ? height : 0)
{
}

GLDrawable::~GLDrawable()
{
    std::lock_guard<std::mutex> lock(gAttachmentMutex);
    auto it = gDrawableAttachments.find(this);
    if (it != gDrawableAttachments.end())
        DetachLocked(it->second.first, it->second.second);
}

void GLDrawable::SetSize(int width, int height)
{
    m_Width = width > 0 ? width : 0;
    m_Height = height > 0 ? height : 0;
}

bool GLDrawable::LastCaptureSucceeded(std::string* reason) const
{
    if (!m_CaptureOK && reason != nullptr)
        *reason = m_CaptureError;
    return m_CaptureOK;
}

void GLDrawable::Presented(int storageWidth, int storageHeight, std::vector<uint8_t>* frame)
{
    ++m_PresentCount;
    if (frame == nullptr)
        return;
    if (!m_CapturePath.empty())
    {
        const std::string path = m_CapturePath;
        m_CapturePath.clear();
        m_CaptureError.clear();
        m_CaptureOK = m_Opaque ? WriteOpaquePNGFile(path, frame->data(), storageWidth, storageHeight, &m_CaptureError)
                               : WritePNGFile(path, frame->data(), storageWidth, storageHeight, &m_CaptureError);
    }
    if (m_PresentHandler != nullptr && !frame->empty())
        m_PresentHandler(frame->data(), storageWidth, storageHeight);
    if (m_KeepFrames)
    {
        m_LastFrame.swap(*frame);
        m_LastFrameWidth = storageWidth;
        m_LastFrameHeight = storageHeight;
    }
}
}
