#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ios
{
// Rendering APIs a GL context can be created for; the context reports the
// one it was asked for.
enum GLRenderingAPI
{
    kGLRenderingAPIOpenGLES2 = 2,
    kGLRenderingAPIOpenGLES3 = 3,
};

// Whether GL contexts can be had at all: the process-wide EGL display (a
// surfaceless one, no window needed) is opened on first use and kept until
// the process ends. On false, reason says why.
bool IsGLAvailable(std::string* reason);

class GLDrawable;
class GLShareGroup;

// An OpenGL ES rendering context on the headless back end. Contexts created
// with another context share its GL objects. A context has no window surface:
// what it presents lives in renderbuffers whose storage a GLDrawable provides.
// A context is current on at most one thread; SetCurrent and Current act on
// the calling thread.
class GLContext
{
public:
    // A context for the API (2 or 3), sharing objects with shareWith when it
    // is given. Null when the API is not 2 or 3, when no EGL display can be
    // had or when the driver refuses; reason (when given) says why.
    static GLContext* Create(int api, GLContext* shareWith, std::string* reason = nullptr);
    // Makes no context current first when this one is current on the calling thread.
    ~GLContext();

    // The API the context was created for (2 or 3), whatever GL version the
    // driver gives.
    int API() const { return m_API; }
    GLShareGroup* ShareGroup() const { return m_ShareGroup; }

    // Makes the context current on the calling thread (null: none). False when
    // the driver refuses; the previous context then stays current.
    static bool SetCurrent(GLContext* context);
    static GLContext* Current();

    // Gives the renderbuffer bound to GL_RENDERBUFFER of this context (which
    // must be current) the drawable's storage: colour RGBA8 at the drawable's
    // size in pixels. A null drawable detaches the renderbuffer from the
    // drawable it had and leaves it without storage. False when no
    // renderbuffer is bound or this context is not current.
    bool RenderbufferStorageFromDrawable(GLDrawable* drawable);
    // Presents the renderbuffer bound to GL_RENDERBUFFER: its drawable counts
    // the frame and captures it when asked to. False when the bound
    // renderbuffer has no drawable's storage or this context is not current.
    // The frame's commands go to the driver, and a present waits until the
    // frame presented before it is drawn, as a display's buffers make it:
    // however fast frames are made, one frame is in flight at most, so the
    // driver never queues the commands and data of many.
    bool PresentRenderbuffer();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

private:
    GLContext(void* eglContext, int api, GLShareGroup* shareGroup);

    // Waits for the frame presented before this one, then marks this one.
    void LimitFramesInFlight();

    void* m_EGLContext;
    int m_API;
    GLShareGroup* m_ShareGroup;
    void* m_FrameInFlight = nullptr;  // the sync object of the last presented frame
};

// The storage behind what a view shows: stands where a view's GL layer stands.
// Its size is in pixels. On the headless back end a presented frame goes
// nowhere, but the drawable counts it and can keep or write a copy.
class GLDrawable
{
public:
    GLDrawable(int width, int height);
    // Renderbuffers that still have its storage keep their storage and lose
    // the drawable.
    ~GLDrawable();

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // A new size applies to storage given after the change.
    void SetSize(int width, int height);

    bool IsOpaque() const { return m_Opaque; }
    void SetOpaque(bool opaque) { m_Opaque = opaque; }
    bool RetainedBacking() const { return m_RetainedBacking; }
    void SetRetainedBacking(bool retained) { m_RetainedBacking = retained; }

    // Frames presented from a renderbuffer with this drawable's storage.
    uint64_t PresentedFrameCount() const { return m_PresentCount; }

    // While on, every presented frame is read back and kept: RGBA8, rows from
    // top to bottom, LastFrameWidth() x LastFrameHeight().
    void SetKeepsPresentedFrames(bool keep) { m_KeepFrames = keep; }
    const std::vector<uint8_t>& LastFrame() const { return m_LastFrame; }
    int LastFrameWidth() const { return m_LastFrameWidth; }
    int LastFrameHeight() const { return m_LastFrameHeight; }

    // The next presented frame is written to the file as a PNG image, opaque
    // as the screen shows it when the layer is opaque. The outcome of the last such capture: true when written, else the reason.
    void CaptureNextFrameToPNG(const std::string& path) { m_CapturePath = path; }

    // While set, every presented frame is read back and handed over (RGBA8,
    // rows from top to bottom): the window back end shows it in a window.
    using PresentHandler = std::function<void(const uint8_t* rgba, int width, int height)>;
    void SetPresentHandler(PresentHandler handler) { m_PresentHandler = std::move(handler); }
    bool LastCaptureSucceeded(std::string* reason) const;

    GLDrawable(const GLDrawable&) = delete;
    GLDrawable& operator=(const GLDrawable&) = delete;

private:
    friend class GLContext;
    void Presented(int storageWidth, int storageHeight, std::vector<uint8_t>* frame);

    int m_Width;
    int m_Height;
    bool m_Opaque = true;
    bool m_RetainedBacking = false;
    uint64_t m_PresentCount = 0;
    bool m_KeepFrames = false;
    std::vector<uint8_t> m_LastFrame;
    int m_LastFrameWidth = 0;
    int m_LastFrameHeight = 0;
    std::string m_CapturePath;
    PresentHandler m_PresentHandler;
    bool m_CaptureOK = false;
    std::string m_CaptureError = "no capture was made";
};

// Writes an RGBA8 image (rows from top to bottom) as a PNG file: a new copy
// beside the path replaces what is there once it is whole (never a folder, a
// device or a FIFO: those are refused). False with a reason when the file
// cannot be written; then the path is as it was.
bool WritePNGFile(const std::string& path, const uint8_t* rgba, int width, int height, std::string* reason);
// The same image as a screen shows it: opaque (an RGB file, the alpha left out).
bool WriteOpaquePNGFile(const std::string& path, const uint8_t* rgba, int width, int height, std::string* reason);
// Reads an 8-bit RGB or RGBA PNG file into RGBA8 rows from top to bottom.
bool ReadPNGFile(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height, std::string* reason);
}
