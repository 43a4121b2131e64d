// Start-up of the runtime: collector, registry, metadata file, domain.
#include "platform/ios/FileManager.h"
#include "platform/runtime/MrtInternal.h"
#include "platform/runtime/MrtMetadata.h"
#include "platform/runtime/MrtNullGuard.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gc/gc.h>

namespace mrt
{
void CorlibLinkAnchor();
void CoroutineLinkAnchor();
void CollectionsLinkAnchor();
void TextLinkAnchor();
void AsyncLinkAnchor();

namespace
{
// Metadata file: magic, version, registry hash, image names, string literals.
// Integers little-endian; each text is a 32-bit length and its bytes.
const char kMagic[8] = {'Q', 'M', 'R', 'T', 'M', 'E', 'T', 'A'};
const uint32_t kVersion = 1;
const char* const kMetadataFileName = "global-metadata.dat";
const size_t kInitialHeapSize = 16u << 20;

struct StartupState
{
    std::mutex lock;
    bool initialized = false;
    std::string error;
    std::string configDirectory;
    std::string dataDirectory;
    std::vector<std::string> arguments;
    std::string domainName;
    Domain* domain = nullptr;
};

StartupState& Startup()
{
    static StartupState* state = new StartupState();
    return *state;
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutText(std::string& out, const std::string& text)
{
    PutU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// Bounded reader over the file's bytes: every read checks what is left.
struct Reader
{
    const unsigned char* data;
    size_t size;
    size_t pos = 0;

    bool U32(uint32_t& v)
    {
        if (size - pos < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(data[pos + i]) << (8 * i);
        pos += 4;
        return true;
    }
    bool U64(uint64_t& v)
    {
        if (size - pos < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(data[pos + i]) << (8 * i);
        pos += 8;
        return true;
    }
    bool Text(std::string& text)
    {
        uint32_t length;
        if (!U32(length) || size - pos < length)
            return false;
        text.assign(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
        return true;
    }
};

bool ReadFile(const std::string& path, std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}
} // namespace

bool CheckMetadata(const std::string& path, std::string& error)
{
    std::string bytes;
    if (!ReadFile(path, bytes))
    {
        error = "cannot read the metadata file " + path;
        return false;
    }
    Reader r{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
    {
        error = "the metadata file " + path + " has no metadata signature";
        return false;
    }
    r.pos = sizeof(kMagic);
    uint32_t version, reserved, imageCount, literalCount;
    uint64_t hash;
    if (!r.U32(version) || !r.U32(reserved) || !r.U64(hash) || !r.U32(imageCount) || !r.U32(literalCount))
    {
        error = "the metadata file " + path + " is truncated";
        return false;
    }
    if (version != kVersion)
    {
        error = "the metadata file " + path + " has version " + std::to_string(version) + ", expected " +
                std::to_string(kVersion);
        return false;
    }
    if (hash != RegistryHash())
    {
        char hashes[160];
        std::snprintf(hashes, sizeof(hashes), ": its class registry hash (offset %zu, 8 bytes) reads 0x%016llx, this program's is 0x%016llx",
                      sizeof(kMagic) + 8, static_cast<unsigned long long>(hash), static_cast<unsigned long long>(RegistryHash()));
        error = "the metadata file " + path + " does not belong to this program (class registry differs)" + hashes;
        return false;
    }
    const auto& images = detail::Images();
    const auto& literals = detail::LiteralTexts();
    if (imageCount != images.size() || literalCount != literals.size())
    {
        error = "the metadata file " + path + " lists other images or literals";
        return false;
    }
    for (uint32_t i = 0; i < imageCount; ++i)
    {
        std::string name;
        if (!r.Text(name) || name != images[i]->name)
        {
            error = "the metadata file " + path + " lists other images";
            return false;
        }
    }
    for (uint32_t i = 0; i < literalCount; ++i)
    {
        std::string text;
        if (!r.Text(text) || text != literals[i])
        {
            error = "the metadata file " + path + " holds other string literals";
            return false;
        }
    }
    if (r.pos != r.size)
    {
        error = "the metadata file " + path + " has trailing bytes";
        return false;
    }
    return true;
}

namespace
{
std::string MetadataPath()
{
    const std::string& dir = Startup().dataDirectory;
    if (dir.empty())
        return kMetadataFileName;
    return dir.back() == '/' ? dir + kMetadataFileName : dir + "/" + kMetadataFileName;
}
} // namespace

namespace detail
{
void EnsureCollector()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GC_set_finalize_on_demand(1);
        GC_INIT();
        GC_allow_register_threads();
        // Start with room for a frame's worth of garbage: a tiny initial heap
        // makes the collector run every few thousand allocations.
        if (GC_get_heap_size() < kInitialHeapSize)
            GC_expand_hp(kInitialHeapSize - GC_get_heap_size());
    });
}

Domain* CurrentDomain() { return Startup().domain; }
} // namespace detail

void SetCommandLineArguments(int argc, const char* const* argv)
{
    std::lock_guard<std::mutex> guard(Startup().lock);
    Startup().arguments.clear();
    for (int i = 0; i < argc; ++i)
        Startup().arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
}

void SetConfigDirectory(const char* path)
{
    std::lock_guard<std::mutex> guard(Startup().lock);
    Startup().configDirectory = path != nullptr ? path : "";
}

void SetDataDirectory(const char* path)
{
    std::lock_guard<std::mutex> guard(Startup().lock);
    Startup().dataDirectory = path != nullptr ? path : "";
}

bool Init(const char* rootDomainName)
{
    StartupState& s = Startup();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.initialized)
        return true;
    CorlibLinkAnchor();
    CoroutineLinkAnchor();
    CollectionsLinkAnchor();
    TextLinkAnchor();
    AsyncLinkAnchor();
    std::string error;
    if (!detail::BuildRegistry(error))
    {
        s.error = "the class registry is inconsistent: " + error;
        std::fprintf(stderr, "mrt: %s\n", s.error.c_str());
        return false;
    }
    if (!CheckMetadata(MetadataPath(), error))
    {
        s.error = error;
        std::fprintf(stderr, "mrt: %s\n", s.error.c_str());
        return false;
    }
    detail::EnsureCollector();

    Domain* d = static_cast<Domain*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Domain)));
    s.domainName = rootDomainName != nullptr ? rootDomainName : "";
    d->name = s.domainName.c_str();
    d->literalCount = static_cast<uint32_t>(detail::LiteralTexts().size());
    d->literals = static_cast<String**>(GC_MALLOC_UNCOLLECTABLE(sizeof(String*) * (d->literalCount + 1)));
    d->appDomain = static_cast<corlib::AppDomain*>(detail::AllocateInstance(GetClass<corlib::AppDomain>()));
    d->appDomain->domain = d;
    d->notAttached = reinterpret_cast<Exception*>(detail::AllocateInstance(GetClass<corlib::InvalidOperationException>()));
    static const char kNotAttached[] = "The calling thread is not attached to the managed runtime.";
    String* message = detail::AllocateString(static_cast<int32_t>(sizeof(kNotAttached) - 1));
    for (size_t i = 0; i + 1 < sizeof(kNotAttached); ++i)
        message->chars[i] = static_cast<char16_t>(kNotAttached[i]);
    d->notAttached->message = message;
    s.domain = d;
    detail::AttachMainThread(d);
    InstallNullGuard();
    s.initialized = true;
    s.error.clear();
    return true;
}

bool IsInitialized()
{
    std::lock_guard<std::mutex> guard(Startup().lock);
    return Startup().initialized;
}

const char* LastError() { return Startup().error.c_str(); }

bool WriteMetadataFile(const char* path)
{
    CorlibLinkAnchor();
    CoroutineLinkAnchor();
    CollectionsLinkAnchor();
    TextLinkAnchor();
    AsyncLinkAnchor();
    std::string error;
    if (!detail::BuildRegistry(error))
    {
        std::fprintf(stderr, "mrt: the class registry is inconsistent: %s\n", error.c_str());
        return false;
    }
    std::string out(kMagic, sizeof(kMagic));
    PutU32(out, kVersion);
    PutU32(out, 0);
    PutU64(out, RegistryHash());
    PutU32(out, static_cast<uint32_t>(detail::Images().size()));
    PutU32(out, static_cast<uint32_t>(detail::LiteralTexts().size()));
    for (const Image* image : detail::Images())
        PutText(out, image->name);
    for (const std::string& literal : detail::LiteralTexts())
        PutText(out, literal);
    // A reader (a player starting while the file is remade) sees the old
    // file or the new one, never a cut one.
    if (!ios::WriteFileAtomically(path, out, &error))
    {
        std::fprintf(stderr, "mrt: the metadata file could not be written: %s\n", error.c_str());
        return false;
    }
    return true;
}

Domain* DomainGet() { return detail::CurrentDomain(); }

const char* DomainGetName(Domain* domain) { return domain != nullptr ? domain->name : ""; }

const Image* ImageFromName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const Image* image : detail::Images())
        if (image->name == name || image->nameNoExtension == name)
            return image;
    return nullptr;
}

const Image* DomainOpenAssembly(Domain* domain, const char* name)
{
    if (domain == nullptr)
        return nullptr;
    return ImageFromName(name);
}

const Image* GetCorlib() { return ImageFromName(kCorlibImage); }

const char* ImageGetName(const Image* image) { return image != nullptr ? image->name.c_str() : ""; }

String* StringLiteral::Get()
{
    if (m_Value != nullptr)
        return m_Value;
    Domain* d = detail::CurrentDomain();
    if (d == nullptr || m_Index < 0 || static_cast<uint32_t>(m_Index) >= d->literalCount)
        return nullptr;
    String** slot = &d->literals[m_Index];
    String* value = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (value == nullptr)
    {
        const std::string& text = detail::LiteralTexts()[m_Index];
        String* created = StringNewLen(text.data(), text.size());
        String* expected = nullptr;
        if (created == nullptr)
            return nullptr;
        value = __atomic_compare_exchange_n(slot, &expected, created, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)
                    ? created
                    : expected;
    }
    m_Value = value;
    return value;
}

size_t GCGetHeapSize() { return GC_get_heap_size(); }
void GCCollect() { GC_gcollect(); }

void Free(void* memory) { std::free(memory); }
} // namespace mrt
