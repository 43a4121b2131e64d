/*
 * Models a GPU API in host memory: a Device creates resources, libraries, states and a
 * CommandQueue, and the queue hands out command buffers that open render and blit encoders.
 * Callers fill in mutable descriptors; textures and states hold a descriptor of their own, so
 * later edits to the caller's one do not reach them. An encoder is ended before its buffer is
 * committed, and completion handlers run after the work is done or, on a holding queue, when
 * released. Lifetime rests on reference counts inside the objects, while the pointers from encoder
 * to buffer and from drawable to layer are raw and keep nothing alive.
 */
#pragma once
// Our stand-in for the Metal framework: reference-counted objects, a device
// with buffers and textures whose storage is real memory, states that keep
// their descriptors, a source-text "compiler", command buffers whose render
// encoders record every call and carry out load and store actions on the
// stored texels, blit encoders, and the layer that hands out drawables.
// Draws are recorded, not rasterised. This library includes no engine header.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mtl
{
// ---------------------------------------------------------------- objects

class Object
{
public:
    // Counts constructions and never subtracts on destruction, so the total is not the number of
    // live objects. Members that are Objects count too: one Texture adds at least two, itself and
    // the TextureDescriptor inside it.
    Object() { s_Created.fetch_add(1, std::memory_order_relaxed); }
    // How many layer objects were ever made (benchmarks count them per draw).
    static long createdCount() { return s_Created.load(std::memory_order_relaxed); }
    // Copying is barred because a copied count would not match the references held to the copy.
    // Descriptors therefore have to be duplicated field by field, and a new descriptor field must
    // be added wherever that is done.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
    // Relaxed order is enough: whoever retains already has a reference that keeps the object
    // alive.
    void retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last
        // reference. The acquire-release order makes the writes of threads that released earlier
        // visible before the destructor runs.
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int retainCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    // Starts at 1, the creator's own reference. Wrapping a fresh object in a plain Ref raises it
    // to 2, and it would then outlive that Ref with a count of 1; Adopt leaves it at 1.
    std::atomic<int> m_RefCount{1};
    static inline std::atomic<long> s_Created{0};
};

// A strong reference. Adopt() takes over the reference of a new object.
template <class T>
class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Implicit, so a raw pointer passed where a Ref is expected adds a reference of its own. Null
    // is accepted and gives an empty Ref.
    Ref(T* object) : m_Object(object)
    {
        if (m_Object)
            m_Object->retain();
    }
    Ref(const Ref& other) : Ref(other.m_Object) {}
    // Takes the reference over without touching the count. The source has to become null, or both
    // destructors would release the same reference.
    Ref(Ref&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get()))
    {
    }
    ~Ref() { reset(); }
    // The by-value parameter already owns the new object, so after the swap its destructor
    // releases the old one. Self-assignment works too, because the copy's extra reference keeps
    // the object alive meanwhile.
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    // Sets the pointer directly to bypass the retaining constructor. Use it once per new object,
    // since each call claims one existing reference.
    static Ref Adopt(T* object)
    {
        Ref r;
        r.m_Object = object;
        return r;
    }
    void reset()
    {
        if (m_Object)
            m_Object->release();
        m_Object = nullptr;
    }
    T* get() const { return m_Object; }
    // Does not check for null, so test the Ref first when it comes from a call that can answer
    // null, such as CreateSystemDefaultDevice.
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    bool operator==(const Ref& o) const { return m_Object == o.m_Object; }
    bool operator==(std::nullptr_t) const { return m_Object == nullptr; }

private:
    T* m_Object = nullptr;
};

// The new object has a count of 1, held by the returned Ref alone. Forwarding lets a moved string
// reach the constructor without a copy.
template <class T, class... A>
Ref<T> MakeRef(A&&... args)
{
    return Ref<T>::Adopt(new T(std::forward<A>(args)...));
}

class String : public Object
{
public:
    explicit String(std::string text) : m_Text(std::move(text)) {}
    const std::string& str() const { return m_Text; }
    // Points into m_Text, so the pointer lasts only as long as this String; retain the object
    // while using it.
    const char* UTF8String() const { return m_Text.c_str(); }

private:
    std::string m_Text;
};

// Handed back through the Ref<Error>* parameters of Device. Its presence does not prove failure,
// as a warning comes with a usable library.
class Error : public Object
{
public:
    Error(std::string description, std::string reason)
        : m_Description(std::move(description)), m_Reason(std::move(reason))
    {
    }
    const std::string& localizedDescription() const { return m_Description; }
    const std::string& localizedFailureReason() const { return m_Reason; }

private:
    std::string m_Description;
    std::string m_Reason;
};

// ---------------------------------------------------------------- enumerations

enum PixelFormat : uint32_t
{
    // Also the default in the pipeline descriptors, where it marks an attachment the pipeline does
    // not use.
    PixelFormatInvalid = 0,
    PixelFormatA8Unorm = 1,
    PixelFormatR8Unorm = 2,
    PixelFormatR8Unorm_sRGB = 8,
    PixelFormatR16Unorm = 3,
    PixelFormatR16Float = 4,
    PixelFormatRG16Float = 5,
    PixelFormatR32Float = 6,
    PixelFormatRG32Float = 7,
    PixelFormatB5G6R5Unorm = 10,
    PixelFormatABGR4Unorm = 11,
    PixelFormatBGR5A1Unorm = 12,
    PixelFormatRGBA8Unorm = 20,
    PixelFormatRGBA8Unorm_sRGB = 21,
    PixelFormatRGB10A2Unorm = 22,
    PixelFormatRG11B10Float = 23,
    PixelFormatRGBA16Float = 30,
    PixelFormatRGBA32Float = 31,
    PixelFormatR32Sint = 32,
    PixelFormatRG32Sint = 33,
    PixelFormatRGBA32Sint = 34,
    PixelFormatBGRA8Unorm = 80,
    PixelFormatBGRA8Unorm_sRGB = 81,
    // Entries without a number count up from the last explicit one, here 160 to 167, with linear
    // formats even and their sRGB twins odd. Inserting one in the middle would renumber those
    // after it.
    PixelFormatPVRTC_RGB_2BPP = 160,
    PixelFormatPVRTC_RGB_2BPP_sRGB,
    PixelFormatPVRTC_RGB_4BPP,
    PixelFormatPVRTC_RGB_4BPP_sRGB,
    PixelFormatPVRTC_RGBA_2BPP,
    PixelFormatPVRTC_RGBA_2BPP_sRGB,
    PixelFormatPVRTC_RGBA_4BPP,
    PixelFormatPVRTC_RGBA_4BPP_sRGB,
    PixelFormatEAC_R11Unorm = 170,
    PixelFormatEAC_R11Snorm,
    PixelFormatEAC_RG11Unorm,
    PixelFormatEAC_RG11Snorm,
    PixelFormatEAC_RGBA8,
    PixelFormatEAC_RGBA8_sRGB,
    PixelFormatETC2_RGB8,
    PixelFormatETC2_RGB8_sRGB,
    PixelFormatETC2_RGB8A1,
    PixelFormatETC2_RGB8A1_sRGB,
    PixelFormatDepth32Float = 252,
    PixelFormatStencil8 = 253,
};

// How a format is stored: blocks of blockWidth x blockHeight pixels of
// bytesPerBlock bytes (1 x 1 for plain formats), over at least minWidth x
// minHeight pixels per image.
struct PixelFormatInfo
{
    // A default record is invalid and has 0 bytes per block, so check this flag before using the
    // sizes as divisors.
    bool valid = false;
    int blockWidth = 1;
    int blockHeight = 1;
    // Counted per block, not per pixel. With 4 x 4 blocks of 8 bytes, a 10 x 6 image covers 3 x 2
    // blocks and takes 48 bytes, because partly covered blocks are stored whole.
    int bytesPerBlock = 0;
    // Matters for small mip levels: with a minimum of 8 x 8, a 2 x 2 level takes as much room as
    // an 8 x 8 one.
    int minWidth = 1;
    int minHeight = 1;
};
PixelFormatInfo GetPixelFormatInfo(PixelFormat format);
// Bytes of one width x height image of the format (0 for an invalid format).
size_t GetImageBytes(PixelFormat format, int width, int height);
// Bytes of one row of blocks (0 for an invalid format).
size_t GetRowBytes(PixelFormat format, int width);

enum TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType2D = 2,
    TextureType2DMultisample = 4,
    TextureTypeCube = 10,
    TextureType3D = 11,
};

// Decides what a pass finds in an attachment when it opens. Only Load promises the earlier texels;
// Clear replaces them with the clear value of the attachment's descriptor.
enum LoadAction : uint32_t { LoadActionDontCare = 0, LoadActionLoad = 1, LoadActionClear = 2 };
// Decides what remains after the pass. MultisampleResolve writes to the attachment's
// resolveTexture, which must therefore be set.
enum StoreAction : uint32_t { StoreActionDontCare = 0, StoreActionStore = 1, StoreActionMultisampleResolve = 2 };
enum CompareFunction : uint32_t
{
    CompareFunctionNever = 0, CompareFunctionLess, CompareFunctionEqual, CompareFunctionLessEqual,
    CompareFunctionGreater, CompareFunctionNotEqual, CompareFunctionGreaterEqual, CompareFunctionAlways,
};
enum StencilOperation : uint32_t
{
    StencilOperationKeep = 0, StencilOperationZero, StencilOperationReplace, StencilOperationIncrementClamp,
    StencilOperationDecrementClamp, StencilOperationInvert, StencilOperationIncrementWrap, StencilOperationDecrementWrap,
};
enum CullMode : uint32_t { CullModeNone = 0, CullModeFront = 1, CullModeBack = 2 };
enum Winding : uint32_t { WindingClockwise = 0, WindingCounterClockwise = 1 };
enum TriangleFillMode : uint32_t { TriangleFillModeFill = 0, TriangleFillModeLines = 1 };
enum PrimitiveType : uint32_t
{
    PrimitiveTypePoint = 0, PrimitiveTypeLine, PrimitiveTypeLineStrip, PrimitiveTypeTriangle, PrimitiveTypeTriangleStrip,
};
// An index takes 2 or 4 bytes, which matters when working out the byte offset for
// drawIndexedPrimitives.
enum IndexType : uint32_t { IndexTypeUInt16 = 0, IndexTypeUInt32 = 1 };
enum SamplerMinMagFilter : uint32_t { SamplerMinMagFilterNearest = 0, SamplerMinMagFilterLinear = 1 };
enum SamplerMipFilter : uint32_t { SamplerMipFilterNotMipmapped = 0, SamplerMipFilterNearest, SamplerMipFilterLinear };
enum SamplerAddressMode : uint32_t { SamplerAddressModeClampToEdge = 0, SamplerAddressModeRepeat = 2 };
enum BlendFactor : uint32_t
{
    BlendFactorZero = 0, BlendFactorOne, BlendFactorSourceColor, BlendFactorOneMinusSourceColor, BlendFactorSourceAlpha,
    BlendFactorOneMinusSourceAlpha, BlendFactorDestinationColor, BlendFactorOneMinusDestinationColor,
    BlendFactorDestinationAlpha, BlendFactorOneMinusDestinationAlpha, BlendFactorSourceAlphaSaturated,
};
enum BlendOperation : uint32_t
{
    BlendOperationAdd = 0, BlendOperationSubtract, BlendOperationReverseSubtract, BlendOperationMin, BlendOperationMax,
};
// One bit for each of the four colour channels, so 15, binary 1111, writes them all.
enum ColorWriteMask : uint32_t { ColorWriteMaskNone = 0, ColorWriteMaskAll = 15 };
enum VertexFormat : uint32_t
{
    VertexFormatInvalid = 0, VertexFormatUChar4Normalized = 1, VertexFormatHalf2 = 2, VertexFormatHalf4 = 3,
    VertexFormatFloat = 4, VertexFormatFloat2 = 5, VertexFormatFloat3 = 6, VertexFormatFloat4 = 7,
    VertexFormatShort2 = 8, VertexFormatShort4 = 9, VertexFormatHalf3 = 10, VertexFormatChar2Normalized = 11,
    VertexFormatChar3Normalized = 12, VertexFormatChar4Normalized = 13,
};
enum VertexStepFunction : uint32_t { VertexStepFunctionConstant = 0, VertexStepFunctionPerVertex = 1 };
enum FunctionType : uint32_t { FunctionTypeVertex = 1, FunctionTypeFragment = 2 };
// The values grow with progress, so a later state compares greater than an earlier one.
enum CommandBufferStatus : uint32_t
{
    CommandBufferStatusNotEnqueued = 0, CommandBufferStatusCommitted = 2, CommandBufferStatusCompleted = 4,
};

struct Origin { int x = 0, y = 0, z = 0; };
// Depth starts at 1 so that a 2D size needs just width and height; left at 0, those describe an
// empty area.
struct Size { int width = 0, height = 0, depth = 1; };
struct Region
{
    Origin origin;
    Size size;
    // Takes a corner and a size, not two corners: Make2D(4, 8, 16, 16) covers x 4 to 19 and y 8 to
    // 23 in the single plane z = 0.
    static Region Make2D(int x, int y, int w, int h) { return Region{{x, y, 0}, {w, h, 1}}; }
};
// Opaque black unless changed; MetalLayer overrides the alpha for its background.
struct ClearColor { double red = 0, green = 0, blue = 0, alpha = 1; };
struct Viewport { double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1; };
struct ScissorRect { int x = 0, y = 0, width = 0, height = 0; };

// ---------------------------------------------------------------- descriptors (plain records)

class Texture;
// Ref stores a mere pointer, so the descriptors below can have Ref members of types that are still
// incomplete here.
class Function;

class TextureDescriptor : public Object
{
public:
    TextureType textureType = TextureType2D;
    PixelFormat pixelFormat = PixelFormatRGBA8Unorm;
    int width = 1, height = 1, depth = 1;
    // Counts the base level. Each level halves the one before, to no less than 1: 20 x 6 with 4
    // levels gives 20 x 6, 10 x 3, 5 x 1 and 2 x 1.
    int mipmapLevelCount = 1;
    int sampleCount = 1;
    int arrayLength = 1;
    uint32_t usage = 0;
    // Needed because Object deletes its copy constructor. The result has a reference count of its
    // own.
    Ref<TextureDescriptor> copy() const;
};

class SamplerDescriptor : public Object
{
public:
    SamplerMinMagFilter minFilter = SamplerMinMagFilterNearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilterNearest;
    SamplerMipFilter mipFilter = SamplerMipFilterNotMipmapped;
    int maxAnisotropy = 1;
    SamplerAddressMode sAddressMode = SamplerAddressModeClampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressModeClampToEdge;
    SamplerAddressMode rAddressMode = SamplerAddressModeClampToEdge;
    float lodMinClamp = 0.0f;
    // The largest finite float, which in effect sets no upper limit on the mip level.
    float lodMaxClamp = 3.402823466e38f;
    CompareFunction compareFunction = CompareFunctionNever;
    std::string label;
};

class StencilDescriptor : public Object
{
public:
    CompareFunction stencilCompareFunction = CompareFunctionAlways;
    StencilOperation stencilFailureOperation = StencilOperationKeep;
    StencilOperation depthFailureOperation = StencilOperationKeep;
    StencilOperation depthStencilPassOperation = StencilOperationKeep;
    uint32_t readMask = 0xFFFFFFFF;
    uint32_t writeMask = 0xFFFFFFFF;
};

class DepthStencilDescriptor : public Object
{
public:
    // Together with depth writes being off, this default amounts to no depth test: every fragment
    // passes and the depth texels stay as they are.
    CompareFunction depthCompareFunction = CompareFunctionAlways;
    bool depthWriteEnabled = false;
    Ref<StencilDescriptor> frontFaceStencil;
    Ref<StencilDescriptor> backFaceStencil;
    std::string label;
};

class VertexAttributeDescriptor : public Object
{
public:
    VertexFormat format = VertexFormatInvalid;
    // In bytes from the start of the vertex, whose stride is in the layout entry chosen by
    // bufferIndex. With stride 32 and offset 12, vertex 3 is read at 3 * 32 + 12 = 108.
    int offset = 0;
    int bufferIndex = 0;
};

class VertexBufferLayoutDescriptor : public Object
{
public:
    int stride = 0;
    // With Constant, all vertices read the same element instead of advancing by the stride.
    VertexStepFunction stepFunction = VertexStepFunctionPerVertex;
    int stepRate = 1;
};

class VertexDescriptor : public Object
{
public:
    // Valid indices are 0 to 30. Attributes and layouts are numbered separately: an attribute's
    // bufferIndex, not its own position, picks its layout.
    static constexpr int kMaxEntries = 31;
    VertexDescriptor();
    std::array<Ref<VertexAttributeDescriptor>, kMaxEntries> attributes;
    std::array<Ref<VertexBufferLayoutDescriptor>, kMaxEntries> layouts;
};

class RenderPipelineColorAttachmentDescriptor : public Object
{
public:
    PixelFormat pixelFormat = PixelFormatInvalid;
    bool blendingEnabled = false;
    // The default factors and Add give source * 1 + destination * 0, so turning blending on
    // without setting them changes nothing: 0.25 over 0.8 stays 0.25.
    BlendFactor sourceRGBBlendFactor = BlendFactorOne;
    BlendFactor destinationRGBBlendFactor = BlendFactorZero;
    BlendOperation rgbBlendOperation = BlendOperationAdd;
    BlendFactor sourceAlphaBlendFactor = BlendFactorOne;
    BlendFactor destinationAlphaBlendFactor = BlendFactorZero;
    BlendOperation alphaBlendOperation = BlendOperationAdd;
    uint32_t writeMask = ColorWriteMaskAll;
};

class RenderPipelineDescriptor : public Object
{
public:
    static constexpr int kMaxColorAttachments = 8;
    Ref<Function> vertexFunction;
    Ref<Function> fragmentFunction;
    Ref<VertexDescriptor> vertexDescriptor;
    // Slot i describes the target that the render pass binds in its own slot i, so both
    // descriptors keep the same limit of 8.
    std::array<Ref<RenderPipelineColorAttachmentDescriptor>, kMaxColorAttachments> colorAttachments;
    PixelFormat depthAttachmentPixelFormat = PixelFormatInvalid;
    PixelFormat stencilAttachmentPixelFormat = PixelFormatInvalid;
    int sampleCount = 1;
    std::string label;
};

class RenderPassAttachmentDescriptor : public Object
{
public:
    // A strong reference: a descriptor kept for reuse keeps its textures alive until they are
    // replaced or reset.
    Ref<Texture> texture;
    int level = 0;
    int slice = 0;
    int depthPlane = 0;
    // Both actions default to DontCare, so a pass that must build on earlier texels and keep its
    // result has to set Load and Store explicitly.
    LoadAction loadAction = LoadActionDontCare;
    StoreAction storeAction = StoreActionDontCare;
    Ref<Texture> resolveTexture;
    int resolveLevel = 0;
    int resolveSlice = 0;
};

class RenderPassColorAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    // Takes effect only with LoadActionClear; setting the colour alone clears nothing.
    ClearColor clearColor;
};

class RenderPassDepthAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    // The far end of the default 0 to 1 depth range, so after a clear anything nearer passes a
    // Less comparison.
    double clearDepth = 1.0;
};

class RenderPassStencilAttachmentDescriptor : public RenderPassAttachmentDescriptor
{
public:
    uint32_t clearStencil = 0;
};

class RenderPassDescriptor : public Object
{
public:
    static constexpr int kMaxColorAttachments = 8;
    std::array<Ref<RenderPassColorAttachmentDescriptor>, kMaxColorAttachments> colorAttachments;
    Ref<RenderPassDepthAttachmentDescriptor> depthAttachment;
    Ref<RenderPassStencilAttachmentDescriptor> stencilAttachment;
};

// A class object of the framework bundle: makes new instances by name.
class Class
{
public:
    // Stores the name pointer without copying the text, so the text must outlive the Class, as a
    // string literal does.
    Class(const char* name, Object* (*make)()) : m_Name(name), m_Make(make) {}
    const char* name() const { return m_Name; }
    // The factory must return a new object whose first reference nobody has claimed, since Adopt
    // takes that one over.
    Ref<Object> alloc_init() const { return Ref<Object>::Adopt(m_Make()); }
    template <class T>
    Ref<T> make() const
    {
        // Holds the object during the cast. On a match the count goes from 1 to 2 and back to 1 as
        // this Ref ends; on a mismatch this Ref destroys the object.
        Ref<Object> o = alloc_init();
        // dynamic_cast answers null when the class makes something other than T, so the caller
        // gets an empty Ref, not a mistyped one.
        return Ref<T>(dynamic_cast<T*>(o.get()));
    }

private:
    const char* m_Name;
    Object* (*m_Make)();
};

// The framework bundle; classNamed answers the descriptor classes, else null.
class Bundle
{
public:
    static const Bundle* Framework();
    // The result is borrowed: Class is not an Object and has no count to release. Check for null
    // before calling make on it.
    const Class* classNamed(const std::string& name) const;
};

// ---------------------------------------------------------------- resources

class Buffer : public Object
{
public:
    // The vector fills its storage with zeros, so a new buffer has defined contents before
    // anything is written.
    explicit Buffer(size_t length) : m_Storage(length) {}
    void* contents() { return m_Storage.data(); }
    size_t length() const { return m_Storage.size(); }
    std::string label;

private:
    std::vector<uint8_t> m_Storage; // never resized: contents stays put
};

class Texture : public Object
{
public:
    explicit Texture(const TextureDescriptor& descriptor);
    TextureType textureType() const { return m_Desc.textureType; }
    PixelFormat pixelFormat() const { return m_Desc.pixelFormat; }
    int width() const { return m_Desc.width; }
    int height() const { return m_Desc.height; }
    int depth() const { return m_Desc.depth; }
    int mipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    int sampleCount() const { return m_Desc.sampleCount; }
    int arrayLength() const { return m_Desc.arrayLength; }
    // Slices: 6 for a cube, else the array length.
    int sliceCount() const;
    std::string label;

    // bytesPerRow / bytesPerImage 0 mean tightly packed. For the PVRTC formats
    // the region must be the whole level and the level's bytes are copied.
    bool replaceRegion(const Region& region, int level, int slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage);
    // Shorthand for slice 0 with tightly packed images; cube faces and array slices past the first
    // need the full form.
    bool replaceRegion(const Region& region, int level, const void* bytes, size_t bytesPerRow)
    {
        return replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    bool getBytes(void* out, size_t bytesPerRow, size_t bytesPerImage, const Region& region, int level, int slice) const;
    bool getBytes(void* out, size_t bytesPerRow, const Region& region, int level) const
    {
        return getBytes(out, bytesPerRow, 0, region, level, 0);
    }

    // Stored texels of one level, slice and sample: depth images of the
    // level's size, rows top-left first. Null when out of range.
    std::vector<uint8_t>* storage(int level, int slice = 0, int sample = 0);
    // Points at the texture's own texels, not a copy, so it must not be used after the texture is
    // gone.
    const std::vector<uint8_t>* storage(int level, int slice = 0, int sample = 0) const;
    int levelWidth(int level) const;
    int levelHeight(int level) const;
    int levelDepth(int level) const;

private:
    bool CheckRegion(const Region& region, int level, int slice) const;
    // Held by value, so the size and format queries keep answering with the texture's own settings
    // whatever happens to the caller's descriptor.
    TextureDescriptor m_Desc;
    // One vector per level, slice and sample. A cube with 3 levels and 1 sample has 6 * 3 = 18,
    // and slice 2, level 1 is at (2 * 3 + 1) * 1 + 0 = 7.
    std::vector<std::vector<uint8_t>> m_Storage; // [(slice * levels + level) * samples + sample]
};

class SamplerState : public Object
{
public:
    explicit SamplerState(const SamplerDescriptor& d);
    // Part of the state, not a heap object of its own: it dies with the state whatever its count
    // says, so do not keep a Ref to it beyond that.
    SamplerDescriptor descriptor;
};

class DepthStencilState : public Object
{
public:
    explicit DepthStencilState(const DepthStencilDescriptor& d);
    DepthStencilDescriptor descriptor; // stencil descriptors are copies
    std::string label() const { return descriptor.label; }
};

class Function;
class Library : public Object
{
public:
    explicit Library(std::string source);
    Ref<Function> newFunctionWithName(const std::string& name);
    std::vector<std::string> functionNames() const;
    const std::string& source() const { return m_Source; }
    const std::vector<int>& attributes() const { return m_Attributes; }

private:
    std::string m_Source;
    // Names and types instead of Function objects: a Function holds its Library strongly, so
    // storing functions here would form a cycle that never frees either.
    std::vector<std::pair<std::string, FunctionType>> m_Entries;
    // One list for the whole library, not one per function.
    std::vector<int> m_Attributes;
};

class Function : public Object
{
public:
    // Storing the raw pointer in a Ref retains the library, so a function stays usable after the
    // caller drops its own library reference.
    Function(Library* library, std::string name, FunctionType type)
        : m_Library(library), m_Name(std::move(name)), m_Type(type)
    {
    }
    const std::string& name() const { return m_Name; }
    FunctionType functionType() const { return m_Type; }
    // Vertex attribute indices the function reads ([[attribute(n)]] of its library).
    const std::vector<int>& attributesInUse() const;

private:
    Ref<Library> m_Library;
    std::string m_Name;
    FunctionType m_Type;
};

class RenderPipelineState : public Object
{
public:
    explicit RenderPipelineState(const RenderPipelineDescriptor& d);
    // The functions in it are strong references and hold their library in turn, so a pipeline does
    // not need the caller to keep either.
    RenderPipelineDescriptor descriptor; // attachments and vertex descriptor are copies
    std::string label() const { return descriptor.label; }
};

// ---------------------------------------------------------------- commands

class CommandQueue;
class CommandBuffer;
class Drawable;

// One recorded call of an encoder or command buffer.
struct Command
{
    std::string call;
    // Doubles hold any 32-bit integer or float exactly; sizes and offsets are exact up to 2 to the
    // power 53.
    std::vector<double> args;
    // Strong references, so an object named in a log lives at least as long as the log entry.
    // Recording a command buffer in its own log would keep it alive through itself.
    std::vector<Ref<Object>> objects;
};

class CommandEncoder : public Object
{
public:
    // Does not retain the buffer, so the caller must hold it for as long as it encodes.
    explicit CommandEncoder(CommandBuffer* buffer) : m_Buffer(buffer) {}
    bool isEnded() const { return m_Ended; }
    std::string label;

protected:
    void Record(std::string call, std::vector<double> args = {}, std::vector<Ref<Object>> objects = {});
    CommandBuffer* m_Buffer; // the buffer keeps its encoders alive while recording
    bool m_Ended = false;
};

class RenderCommandEncoder : public CommandEncoder
{
public:
    RenderCommandEncoder(CommandBuffer* buffer, const RenderPassDescriptor& pass);
    void setRenderPipelineState(RenderPipelineState* state);
    void setDepthStencilState(DepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(CullMode mode);
    void setFrontFacingWinding(Winding winding);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setTriangleFillMode(TriangleFillMode mode);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setVertexBuffer(Buffer* buffer, size_t offset, int index);
    // Moves the offset of the buffer already bound at this index, so setVertexBuffer has to come
    // first.
    void setVertexBufferOffset(size_t offset, int index);
    void setFragmentBuffer(Buffer* buffer, size_t offset, int index);
    void setVertexTexture(Texture* texture, int index);
    void setFragmentTexture(Texture* texture, int index);
    void setVertexSamplerState(SamplerState* sampler, int index);
    void setFragmentSamplerState(SamplerState* sampler, int index);
    // Start and count are in vertices, not primitives: two triangles take 6 as a list but 4 as a
    // strip.
    void drawPrimitives(PrimitiveType type, size_t start, size_t count, size_t instances = 1);
    // The offset is in bytes while the count is in indices: to begin at index 6, pass 12 for
    // 16-bit indices or 24 for 32-bit ones.
    void drawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType, Buffer* indexBuffer,
                               size_t indexOffset);
    void endEncoding();

private:
    // Kept because store actions fall due at the end of the pass, by which time the caller may
    // have altered its descriptor for the next one.
    Ref<RenderPassDescriptor> m_Pass; // attachments as they were when the encoder opened
};

class BlitCommandEncoder : public CommandEncoder
{
public:
    using CommandEncoder::CommandEncoder;
    // There is a single size because the copy does not scale: the destination area has the
    // source's extent, starting at destinationOrigin.
    void copyFromTexture(Texture* source, int sourceSlice, int sourceLevel, Origin sourceOrigin, Size sourceSize,
                         Texture* destination, int destinationSlice, int destinationLevel, Origin destinationOrigin);
    // Derives the smaller levels from level 0, so upload that level first and call this again
    // after changing it.
    void generateMipmapsForTexture(Texture* texture);
    void endEncoding();
};

class CommandBuffer : public Object
{
public:
    explicit CommandBuffer(CommandQueue* queue);
    ~CommandBuffer() override;
    Ref<RenderCommandEncoder> renderCommandEncoderWithDescriptor(RenderPassDescriptor* pass);
    Ref<BlitCommandEncoder> blitCommandEncoder();
    void presentDrawable(Drawable* drawable);
    // Add handlers before commit. They may run on another thread, so what they capture must allow
    // that; a captured Ref to this same buffer forms a cycle for as long as the handler is stored.
    void addCompletedHandler(std::function<void(CommandBuffer*)> handler);
    void commit();
    // Returns once the buffer's work is done and, unless the queue holds
    // completion handlers, once its handlers have run.
    void waitUntilCompleted();
    CommandBufferStatus status() const { return m_Status.load(); }
    std::string label;

    // The record of every call, in order.
    std::vector<Command> log() const;
    void Record(Command command);
    // Separate from status, because on a holding queue waitUntilCompleted can return before the
    // handlers have run.
    bool handlersRan() const { return m_HandlersRan.load(); }
    // Runs the completion handlers (the layer's thread calls this).
    void RunHandlersFromLayer();

private:
    friend class CommandQueue;
    // Strong, so the queue outlives its buffers even if the caller lets go of it first.
    Ref<CommandQueue> m_Queue;
    // Mutable so that the const log() can lock it; log() returns a copy, which the caller can read
    // without the lock.
    mutable std::mutex m_Mutex;
    std::vector<Command> m_Log;
    std::vector<Ref<Drawable>> m_Drawables;
    std::vector<std::function<void(CommandBuffer*)>> m_Handlers;
    std::atomic<CommandBufferStatus> m_Status{CommandBufferStatusNotEnqueued};
    std::atomic<bool> m_HandlersRan{false};
};

class CommandQueue : public Object
{
public:
    Ref<CommandBuffer> commandBuffer();
    std::string label;

    // Tests: hold completion handlers of committed buffers until released.
    void SetHoldCompletions(bool hold);
    // Runs the held handlers in commit order; returns how many buffers completed.
    int ReleaseCompletions();
    // Waits until every handler handed to the layer's thread has run.
    void DrainCompletions();

private:
    friend class CommandBuffer;
    void Completed(CommandBuffer* buffer);
    std::mutex m_Mutex;
    bool m_Hold = false;
    // Keeps held buffers alive after the caller drops them. Each buffer also holds the queue, so
    // neither is freed until the held buffers are let go.
    std::vector<Ref<CommandBuffer>> m_Held;
};

// ---------------------------------------------------------------- device

class Device : public Object
{
public:
    explicit Device(std::string name) : m_Name(std::move(name)) {}
    const std::string& name() const { return m_Name; }
    Ref<CommandQueue> newCommandQueue();
    Ref<Buffer> newBufferWithLength(size_t length, uint32_t options);
    // A Buffer has only storage of its own, so the caller's memory is not needed once this
    // returns.
    Ref<Buffer> newBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    Ref<Texture> newTextureWithDescriptor(TextureDescriptor* descriptor);
    Ref<SamplerState> newSamplerStateWithDescriptor(SamplerDescriptor* descriptor);
    Ref<DepthStencilState> newDepthStencilStateWithDescriptor(DepthStencilDescriptor* descriptor);
    // Accepts any text; the library's functions are its vertex and fragment
    // function declarations. A test may inject an error (no library) or a
    // warning (a library and an error object).
    Ref<Library> newLibraryWithSource(const std::string& source, Ref<Error>* error);
    // Like the other creation calls this can answer null, so test the result before binding it to
    // an encoder.
    Ref<RenderPipelineState> newRenderPipelineStateWithDescriptor(RenderPipelineDescriptor* descriptor,
                                                                  Ref<Error>* error);

    // Tests: the next compile fails with this error text / succeeds with this warning.
    void InjectCompileError(std::string text) { m_CompileError = std::move(text); }
    // The compile then yields both a library and an error object, so callers must judge success by
    // the library, not by the error being empty.
    void InjectCompileWarning(std::string text) { m_CompileWarning = std::move(text); }
    // Tests: creation of buffers, textures and states answers nil while set.
    void SetFailCreation(bool fail) { m_FailCreation = fail; }
    int compileCount() const { return m_CompileCount; }

private:
    std::string m_Name;
    std::string m_CompileError;
    std::string m_CompileWarning;
    bool m_FailCreation = false;
    int m_CompileCount = 0;
};

// The system's default device (one per process), or null when the host has none.
Ref<Device> CreateSystemDefaultDevice();

// ---------------------------------------------------------------- layer and drawables

class MetalLayer;
class Drawable : public Object
{
public:
    // The layer is stored unretained, so layer() is valid only while someone else keeps the layer
    // alive; the texture is held strongly.
    Drawable(MetalLayer* layer, Ref<Texture> texture) : m_Layer(layer), m_Texture(std::move(texture)) {}
    // Null for a drawable made without a texture, so check it before building a render pass on it.
    Texture* texture() const { return m_Texture.get(); }
    MetalLayer* layer() const { return m_Layer; }
    // Sets a flag that is never cleared, so a second call changes nothing. The flag is atomic so
    // that one thread may present while another asks.
    void present() { m_Presented = true; }
    bool presented() const { return m_Presented; }

private:
    MetalLayer* m_Layer;
    Ref<Texture> m_Texture;
    std::atomic<bool> m_Presented{false};
};

class MetalLayer : public Object
{
public:
    // Starts null, and the drawable size starts at 0 x 0; set both before asking for a drawable.
    Ref<Device> device;
    PixelFormat pixelFormat = PixelFormatBGRA8Unorm;
    int drawableWidth = 0;
    int drawableHeight = 0;
    bool framebufferOnly = true;
    bool presentsWithTransaction = false;
    bool drawsAsynchronously = false;
    // Spelled out because ClearColor alone would give alpha 1; the layer starts fully transparent.
    ClearColor backgroundColor{0, 0, 0, 0};

    // A drawable whose texture has the layer's size and format.
    Ref<Drawable> nextDrawable();
    // Tests: no drawable, or a drawable without a texture.
    void SetNoDrawable(bool v) { m_NoDrawable = v; }
    void SetDrawableWithoutTexture(bool v) { m_NoTexture = v; }
    int drawablesMade() const { return m_Made; }

private:
    bool m_NoDrawable = false;
    bool m_NoTexture = false;
    int m_Made = 0;
};

// Helpers for tests and for the layer itself: encode an RGBA colour in a
// pixel format (false when the format has no colour encoding here).
bool EncodeColor(PixelFormat format, const ClearColor& color, std::vector<uint8_t>* out);
} // namespace mtl
