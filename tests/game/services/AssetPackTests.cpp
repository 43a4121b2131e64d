// Asset packs and their registry: requests by variant kind, downloads over
// loopback HTTP (progress, refusal, errors, cancel), apply and unapply with
// their references, the batches, activation, validation, and the quality
// switch that swaps textures and refreshes the applied packs.
#include "GameResourceTestSupport.h"
#include "files/AssetBundle.h"
#include "files/CacheManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "render/shaders/Shader.h"
#include "game/services/GameLog.h"
#include "tests/support/HandFedWWW.h"
#include "tests/support/LoopbackHttpServer.h"
#include <chrono>
#include <filesystem>
#include <thread>

namespace servicetest
{
// Records every pack and batch answer as "name:ok:message".
struct PackReplies : mrt::Object
{
    // One list serves pack and batch answers alike, so the order in which they arrive is kept
    // across both. SetUp clears it and TakeHeard empties it; a test that leaves answers untaken
    // would see them in its next expectation.
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    // The name is that of the pack's definition, read when the answer arrives. An empty message
    // still leaves the closing colon: a success of the pack named Local is heard as "Local:ok:".
    static void OnPack(AssetPack* pack, bool success, mrt::String* message)
    {
        Heard().push_back(Game::ObjectName(pack->Definition) + ":" + (success ? "ok" : "fail") + ":" + ToUtf8(message));
    }
    // The two batch callbacks differ only in their letter, so a test can hand one to each of two
    // callers and read from the list who was answered, how often and in which order.
    static void OnBatchA(bool success, mrt::String* message)
    {
        Heard().push_back(std::string("A:") + (success ? "ok" : "fail") + ":" + ToUtf8(message));
    }
    static void OnBatchB(bool success, mrt::String* message)
    {
        Heard().push_back(std::string("B:") + (success ? "ok" : "fail") + ":" + ToUtf8(message));
    }
};

// PackReply and BatchReply find these methods by name and parameter count when they build
// delegates. A callback that is renamed, or given another parameter, has to change here and in
// those lookups together.
MRT_CLASS(PackReplies, mrt::Object, "Game.dll", "", "PackReplies")
{
    constexpr uint16_t kStatic = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
    c.Method<&PackReplies::OnPack>("OnPack", kStatic);
    c.Method<&PackReplies::OnBatchA>("OnBatchA", kStatic);
    c.Method<&PackReplies::OnBatchB>("OnBatchB", kStatic);
}

namespace
{
namespace fs = std::filesystem;
using Server = LoopbackHttpServer;
using Heard = std::vector<std::string>;

using FedRequests = KeptHandFedRequests;

// Each test gets a fresh registry, an empty answer list and its own cache folder. The two costly
// parts, hand-fed requests and a shader on a recording device, are set up only by tests that ask
// for them, and TearDown undoes just what was set up.
class AssetPackTest : public GameResourceTest
{
protected:
    void SetUp() override
    {
        GameResourceTest::SetUp();
        PackReplies::Heard().clear();
        FedRequests::Made().clear();
        // The object starts inactive so that the registry has its definitions list before it is
        // activated. The list is empty: the tests add their packs later through RegisteredPack.
        QE::GameObject* object = NewObject("Packs", false);
        m_Registry = object->AddComponent<AssetPackRegistry>();
        m_Registry->definitions = NewList<AssetPackDefinition>();
        object->SetActive(true);
        // Downloads go to this test's own folder.
        AssetPack::SetCacheFolderForTests(m_Folder / "caches");
        // Clearing comes last, so whatever the setup logged does not count in tests that expect an
        // exact number of messages or none.
        scenetest::ClearLog();
    }
    // What this fixture changed globally is put back before the base class tears down: the request
    // factory, the cache folder, the graphics device with its caps, and the registry's static
    // Instance, which would otherwise still point at this test's registry in the next one.
    void TearDown() override
    {
        // The flag tells whether the factory was replaced, not the pointer: a previous factory of
        // null is a value to put back as well.
        if (m_Fed)
            WWW::SetRequestFactory(m_PreviousFactory);
        AssetPack::SetCacheFolderForTests("");
        DropTexturedShader();
        AssetPackRegistry::Statics().Instance = nullptr;
        GameResourceTest::TearDown();
    }

    // Requests made from here on are fed by the test.
    void FeedRequests()
    {
        // Without a disk cache a versioned load asks for its request at once.
        GetCacheManager().Shutdown();
        m_PreviousFactory = WWW::SetRequestFactory(&FedRequests::Factory);
        m_Fed = true;
    }

    // A pack of the registry with the given variants and one texture
    // binding of the name over the materials.
    AssetPack* RegisteredPack(const char* name, AssetVariant* low, AssetVariant* high, const char* texture = nullptr,
                              std::vector<QE::Material*> materials = {})
    {
        // The kinds given here are placeholders, since both variants are replaced right after. The
        // high variant may be null, as the validation test passes it.
        AssetPack* pack = NewPack(name, AssetVariantKind::BuiltIn, AssetVariantKind::BuiltIn);
        pack->Sources->Low = low;
        pack->Sources->High = high;
        auto* bindings = static_cast<AssetBindings*>(mrt::ObjectNew(mrt::GetClass<AssetBindings>()));
        // The constructor is called by hand after the object is made. The Textures list is added
        // to below without being created here, so this call has to come first.
        bindings->Constructor();
        // Without a texture name the pack keeps an empty set of bindings instead of none, so it
        // can be loaded and batched but has nothing to put on a material.
        if (texture != nullptr)
        {
            auto* binding = static_cast<TextureBinding*>(mrt::ObjectNew(mrt::GetClass<TextureBinding>()));
            binding->Name = S(texture);
            binding->Materials = NewList<QE::Material>();
            for (QE::Material* material : materials)
                ListAdd(binding->Materials, material);
            ListAdd(bindings->Textures, binding);
        }
        pack->Definition->Bindings = bindings;
        // The registry's static calls take definitions, not packs. Putting the pack into the
        // registry's own list is what ties the definition passed to a batch or an activation to
        // this pack.
        ListAdd(m_Registry->packs, pack);
        return pack;
    }
    static AssetVariant* Bundle(const std::string& url, const char* file, int32_t size = 0)
    {
        AssetVariant* variant = Variant(AssetVariantKind::BundleFile);
        // An empty address is stored as null, which makes the variant a shipped bundle: it needs
        // no download and is opened from the streaming assets. With an address it has to be in the
        // cache before it loads.
        variant->Url = url.empty() ? nullptr : S(url.c_str());
        variant->FileName = S(file);
        variant->Size = size;
        return variant;
    }
    static AssetPackCallback* PackReply()
    {
        // The target is null because OnPack is static, and 3 is its number of parameters: pack,
        // success and message.
        return static_cast<AssetPackCallback*>(mrt::DelegateNew(
            mrt::GetClass<AssetPackCallback>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<PackReplies>(), "OnPack", 3, 0)));
    }
    // The name must be OnBatchA or OnBatchB. Both take two parameters, success and message, which
    // is the count the lookup uses.
    static ContentCallback* BatchReply(const char* which)
    {
        return static_cast<ContentCallback*>(mrt::DelegateNew(
            mrt::GetClass<ContentCallback>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<PackReplies>(), which, 2, 0)));
    }
    static AssetPackDefinitionList* Definitions(std::vector<AssetPack*> packs)
    {
        AssetPackDefinitionList* list = NewList<AssetPackDefinition>();
        for (AssetPack* pack : packs)
            ListAdd(list, pack->Definition);
        return list;
    }
    // Swapping hands over the answers and leaves the shared list empty in one step. Each
    // expectation therefore covers just what was heard since the last take, and a following wait
    // for a non-empty list waits for a new answer.
    static Heard TakeHeard()
    {
        Heard heard;
        std::swap(heard, PackReplies::Heard());
        return heard;
    }
    static bool CacheFileExists(AssetVariant* variant)
    {
        // With an error code the check gives false when the folder is missing or cannot be read,
        // where the other overload would throw and end the test.
        std::error_code ec;
        return fs::exists(ToUtf8(AssetPack::CachePath(variant)), ec);
    }
    // Frames until the condition holds; false after ten seconds of real time.
    template<class Condition>
    bool FramesUntil(Condition done)
    {
        // A steady clock keeps the limit right when the system time is changed during the run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the first frame, so one that already holds costs no
        // frame. Each pass then runs a frame, lets the main run loop finish its queued work, and
        // sleeps a millisecond so that other threads, such as the loopback server's, get time to
        // run.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Frame();
            ios::Host::Current()->MainRunLoop().RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Used where a fixed number of frames matters, for instance to let a second, unwanted answer
    // show up after the first. FramesUntil would stop as soon as its condition held.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
            ios::Host::Current()->MainRunLoop().RunUntilIdle();
        }
    }
    // A material whose shader has the main-texture property, as the swap
    // looks for; the shader is built on a recording device, and both go
    // with their materials at the test's end.
    QE::Material* TexturedMaterial()
    {
        // The first call builds the device and the shader; later calls in the same test only add a
        // material on the same shader.
        if (m_Shader == nullptr)
        {
            // The caps are saved before the device is created and the tags are changed, so that
            // DropTexturedShader can restore the state from before both.
            m_SavedCaps = GetGraphicsCaps();
            m_Device = RecordingGfxDevice::Create(kGfxRendererOpenGLES3x);
            m_Device->programCreation = RecordingGfxDevice::kCreateSupported;
            SetGfxDevice(m_Device);
            GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
            // The tag list is reset to a single entry. It has to equal the SubProgram name in the
            // shader text below, including the space at its end.
            gles.platformTagCount = 0;
            gles.platformTags[gles.platformTagCount++] = "gles ";
            m_Shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            EXPECT_TRUE(m_Shader->SetScriptText(
                "Shader \"Test/Textured\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Pass { "
                "Program \"vp\" { SubProgram \"gles \" { \"v\" } } Program \"fp\" { SubProgram \"gles \" { \"f\" } } } } }"));
        }
        Quarn::Material* material = Quarn::Material::CreateMaterial(m_Shader, 0);
        // Ids are kept instead of pointers, so a material that is destroyed during the test leaves
        // no dangling pointer for the cleanup.
        m_TexturedIds.push_back(material->GetInstanceID());
        return static_cast<QE::Material*>(GetOrCreateScriptingObject(material));
    }
    void DropTexturedShader()
    {
        // A null shader means no textured material was asked for, so neither device nor caps were
        // touched and there is nothing to undo.
        if (m_Shader == nullptr)
            return;
        // Users go before what they use: first the materials, then their shader, then the device.
        // The device is also unset as the current one before it is deleted, so nothing can reach
        // it afterwards.
        for (int id : m_TexturedIds)
            DestroyObjectByInstanceID(id);
        DestroySingleObject(m_Shader);
        m_Shader = nullptr;
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Counts messages that start with the prefix: searching backwards from position 0 can match
    // only there. Log lines may therefore carry details after the fixed text, such as a pack name,
    // and still count.
    int ErrorCount(const std::string& prefix)
    {
        const std::vector<std::string> messages = Messages();
        return int(std::count_if(messages.begin(), messages.end(),
                                 [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
    }

    AssetPackRegistry* m_Registry = nullptr;
    WWW::RequestFactory* m_PreviousFactory = nullptr;
    // Set by FeedRequests; it makes TearDown put the previous factory back.
    bool m_Fed = false;
    Shader* m_Shader = nullptr;
    RecordingGfxDevice* m_Device = nullptr;
    // Holds a meaningful value only while m_Shader is set, and is read back only then.
    GraphicsCaps m_SavedCaps;
    std::vector<int> m_TexturedIds;
};

// Walks through the kinds a variant can have and checks for each what Download and Load do. The
// sections share one fixture, so the high quality set halfway stays in force for all the packs
// after it.
TEST_F(AssetPackTest, RequestsFollowTheVariantOfTheCurrentQuality)
{
    FeedRequests();
    // Built in: nothing to download, loaded without a coroutine.
    AssetPack* builtIn = RegisteredPack("Local", Variant(AssetVariantKind::BuiltIn), Variant(AssetVariantKind::BuiltIn));
    EXPECT_TRUE(builtIn->IsAvailable());
    builtIn->Download(PackReply());
    EXPECT_EQ(builtIn->State, AssetPackState::Idle);
    builtIn->Load(PackReply());
    EXPECT_EQ(builtIn->State, AssetPackState::Loaded);
    // Both answers are there before any frame has run, so for built-in packs the callbacks are
    // called from within Download and Load themselves.
    EXPECT_EQ(TakeHeard(), (Heard{"Local:ok:", "Local:ok:"}));
    EXPECT_TRUE(FedRequests::Made().empty());

    // Shipped bundle (no URL): no download; the load opens the streaming
    // assets' file.
    AssetPack* shipped = RegisteredPack("Shipped", Bundle("", "shipped.pack"), Variant(AssetVariantKind::SameAsLow));
    EXPECT_TRUE(shipped->IsAvailable());
    shipped->Download(PackReply());
    EXPECT_EQ(TakeHeard(), (Heard{"Shipped:ok:"}));
    EXPECT_TRUE(FedRequests::Made().empty());
    shipped->Load(PackReply());
    ASSERT_EQ(FedRequests::Made().size(), 1u);
    EXPECT_EQ(FedRequests::Made()[0]->GetURL(), std::string(GameLiterals::kPackLocalFilePrefix) +
                                                     ToUtf8(AssetPack::StreamingPath(shipped->Sources->Low)));
    EXPECT_EQ(shipped->State, AssetPackState::Loading);
    // A second request answers by state and keeps the pending one.
    shipped->Load(PackReply());
    // Just the refusal is heard here. The first load's callback stays pending and gets its own
    // answer once the request ends below.
    EXPECT_EQ(TakeHeard(), (Heard{std::string("Shipped:fail:") + GameLiterals::kPackBusyLoading}));
    // The error is set before the stream is ended, so it is already in place when the end of the
    // request is noticed.
    FedRequests::Made()[0]->SetError("no such file");
    FedRequests::Made()[0]->FeedWebStream("", 0, true);
    ASSERT_TRUE(FramesUntil([] { return !PackReplies::Heard().empty(); }));
    EXPECT_EQ(TakeHeard(), (Heard{"Shipped:fail:no such file"}));
    EXPECT_EQ(shipped->State, AssetPackState::Idle);
    EXPECT_EQ(ErrorCount(GameLiterals::kPackLoadFailed), 1);

    // High quality with a high variant marked same as low: the low bundle,
    // loaded quality 0. Not in the cache: the load fails at once.
    QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), 1);
    // Emptying the list of requests lets the checks below use index 0 for the fallback pack's
    // request instead of the shipped pack's earlier one.
    FedRequests::Made().clear();
    AssetPack* fallback = RegisteredPack("Fallback", Bundle("http://host/low.pack", "low.pack"),
                                         Variant(AssetVariantKind::SameAsLow));
    // Starting from High makes the later check meaningful: the value can be Low only because the
    // load wrote it, even though that load failed.
    fallback->LoadedQuality = AssetQuality::High;
    EXPECT_FALSE(fallback->IsAvailable());
    fallback->Load(PackReply());
    EXPECT_EQ(TakeHeard(), (Heard{std::string("Fallback:fail:") + GameLiterals::kPackNotDownloaded}));
    EXPECT_EQ(fallback->LoadedQuality, AssetQuality::Low);
    fallback->Download(PackReply());
    ASSERT_EQ(FedRequests::Made().size(), 1u);
    EXPECT_EQ(FedRequests::Made()[0]->GetURL(), "http://host/low.pack");

    // A variant of no authored kind ends its request with a failure.
    AssetPack* odd = RegisteredPack("Odd", Variant(AssetVariantKind(7)), Variant(AssetVariantKind::SameAsLow));
    EXPECT_FALSE(odd->IsAvailable());
    EXPECT_FALSE(odd->IsReady());
    odd->Download(PackReply());
    odd->Load(PackReply());
    const std::string unsupported = std::string("Odd:fail:") + GameLiterals::kPackUnsupportedVariant;
    EXPECT_EQ(TakeHeard(), (Heard{unsupported, unsupported}));
    EXPECT_EQ(odd->State, AssetPackState::Idle);

    // A file name that would leave the cache folder is refused.
    AssetPack* escaping = RegisteredPack("Escaping", Bundle("http://host/x", "../x.pack"), Variant(AssetVariantKind::SameAsLow));
    escaping->Download(PackReply());
    // The refused name is added to the end of the message, and the answer comes before any frame
    // has run.
    EXPECT_EQ(TakeHeard(), (Heard{std::string("Escaping:fail:") + GameLiterals::kPackFileNameRefused + "../x.pack"}));
}

TEST_F(AssetPackTest, ADownloadShowsItsProgressRefusesASecondRequestAndWritesTheCacheFile)
{
    FeedRequests();
    AssetPack* pack = RegisteredPack("Remote", Bundle("http://host/remote.pack", "remote.pack", 1000),
                                     Variant(AssetVariantKind::SameAsLow));
    pack->Download(PackReply());
    ASSERT_EQ(FedRequests::Made().size(), 1u);
    HandFedWWW* request = FedRequests::Made()[0];
    // A frame runs after the request is made and again after the first half is fed, so the pack's
    // state and progress are read once the game had a turn.
    Frames(1);
    EXPECT_EQ(pack->State, AssetPackState::Downloading);
    request->FeedResponse(1000, "HTTP/1.1 200 OK\r\n");
    const std::string body(1000, 'x');
    request->FeedWebStream(body.data(), 500, false);
    Frames(1);
    // 500 of the 1000 bytes have been fed, so the progress is in bytes and not a percentage or a
    // fraction.
    EXPECT_EQ(pack->get_Progress(), 500);
    EXPECT_EQ(pack->get_ProgressTotal(), 1000);
    pack->Download(PackReply());
    // The refused call answers its own caller and leaves the running transfer alone: the second
    // half still arrives, and the first caller gets the success below.
    EXPECT_EQ(TakeHeard(), (Heard{std::string("Remote:fail:") + GameLiterals::kPackAlreadyDownloading}));
    request->FeedWebStream(body.data() + 500, 500, true);
    ASSERT_TRUE(FramesUntil([] { return !PackReplies::Heard().empty(); }));
    EXPECT_EQ(TakeHeard(), (Heard{"Remote:ok:"}));
    EXPECT_EQ(pack->State, AssetPackState::Idle);
    ASSERT_TRUE(CacheFileExists(pack->Sources->Low));
    EXPECT_EQ(fs::file_size(ToUtf8(AssetPack::CachePath(pack->Sources->Low))), 1000u);
    EXPECT_TRUE(pack->IsAvailable());
    // Only the written file is left: no temporary copy beside it.
    const fs::path folder = fs::path(ToUtf8(AssetPack::CachePath(pack->Sources->Low))).parent_path();
    for (const auto& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        // Any name that begins with the pack's file name is looked at, so a leftover with an extra
        // ending would be caught by the comparison. Other files in the folder do not matter.
        if (name.rfind("remote.pack", 0) == 0)
        {
            EXPECT_EQ(name, "remote.pack");
        }
    }

    // In the cache now: a download answers at once; deleting the files
    // makes it needed again.
    pack->Download(PackReply());
    EXPECT_EQ(TakeHeard(), (Heard{"Remote:ok:"}));
    AssetPackRegistry::DeleteCachedFiles();
    EXPECT_FALSE(CacheFileExists(pack->Sources->Low));
    EXPECT_FALSE(pack->IsAvailable());
}

TEST_F(AssetPackTest, FailedAndCancelledDownloadsLeaveNoFile)
{
    // Unlike the tests with fed requests, this one goes through real loopback HTTP. The path picks
    // the behaviour: an error status, a body cut off early, or a slow body that leaves time to
    // cancel.
    Server server([](const Server::Request& request) {
        Server::Response response;
        if (request.target == "/missing")
        {
            response.status = 404;
            response.reason = "Not Found";
            response.body = "gone";
        }
        else if (request.target == "/short")
        {
            response.body = std::string(4000, 's');
            // The body has 4000 bytes, but the sending stops after 1000, so the transfer breaks
            // off in the middle.
            response.cutAfter = 1000;
        }
        else
        {
            response.body = std::string(4000, 'w');
            response.pieces = {100};
            response.pauseMilliseconds = 20;
        }
        return response;
    });
    struct Case
    {
        const char* target;
        bool cancel;
    };
    for (const Case& c : {Case{"/missing", false}, Case{"/short", false}, Case{"/slow", true}})
    {
        SCOPED_TRACE(c.target);
        TakeHeard();
        scenetest::ClearLog();
        // Skipping the first character drops the slash: "/short" gives the pack name "short" and
        // the file "short.pack".
        AssetPack* pack = RegisteredPack(c.target + 1, Bundle(server.URL(c.target), (std::string(c.target + 1) + ".pack").c_str(), 4000),
                                         Variant(AssetVariantKind::SameAsLow));
        pack->Download(PackReply());
        if (c.cancel)
        {
            // Waiting for the first bytes makes sure the cancel hits a transfer that is under way,
            // not one that has yet to start.
            ASSERT_TRUE(FramesUntil([&] { return pack->get_Progress() > 0; }));
            pack->Cancel();
            ASSERT_TRUE(FramesUntil([&] { return pack->State == AssetPackState::Idle; }));
            Frames(3);
            EXPECT_TRUE(TakeHeard().empty()) << "a cancelled download ends silently";
        }
        else
        {
            ASSERT_TRUE(FramesUntil([] { return !PackReplies::Heard().empty(); }));
            // The extra frames give a second answer the chance to arrive, so the size check below
            // proves that a failure is reported exactly once.
            Frames(3);
            const Heard heard = TakeHeard();
            ASSERT_EQ(heard.size(), 1u);
            // Only the start is compared, because the text after it depends on how the transfer
            // failed.
            EXPECT_EQ(heard[0].rfind(std::string(c.target + 1) + ":fail:", 0), 0u) << heard[0];
            EXPECT_EQ(ErrorCount(GameLiterals::kPackDownloadFailed), 1);
        }
        EXPECT_EQ(pack->State, AssetPackState::Idle);
        EXPECT_FALSE(CacheFileExists(pack->Sources->Low));
        const fs::path folder = fs::path(ToUtf8(AssetPack::CachePath(pack->Sources->Low))).parent_path();
        // The folder may not exist if nothing was written. With the error code the loop then
        // simply has no entries. The search is for the bare pack name anywhere in a file name, so
        // partial copies count too.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            EXPECT_EQ(entry.path().filename().string().find(c.target + 1), std::string::npos) << entry.path();
    }
}

TEST_F(AssetPackTest, ApplyingBindsWithOneMoreReferenceAndUnapplyingBalancesIt)
{
    QE::Texture* low = NewTexture("snowfield");
    QE::Texture* high = NewTexture("snowfield");
    // Both textures carry the same name, and only the low or high folder in the path tells them
    // apart. The pack loads at low quality here, so the low one is expected on the materials.
    SetResources({{"slope/low/snowfield", low}, {"slope/high/snowfield", high}});
    QE::Material* a = NewMaterial();
    QE::Material* b = NewMaterial();
    AssetPack* pack = RegisteredPack("Slope", Variant(AssetVariantKind::BuiltIn), Variant(AssetVariantKind::BuiltIn),
                                     "snowfield", {a, b});
    pack->Apply();
    EXPECT_EQ(ErrorCount(GameLiterals::kPackNotLoaded), 1) << "not loaded yet";
    EXPECT_EQ(pack->State, AssetPackState::Idle);
    pack->Load(PackReply());
    pack->Apply();
    pack->Apply();
    EXPECT_EQ(pack->State, AssetPackState::Applied);
    EXPECT_EQ(a->get_mainTexture(), low);
    EXPECT_EQ(b->get_mainTexture(), low);
    // Two materials give two references and the pack holds one more, which makes 3. The second
    // Apply adds nothing; applied twice over, the count would be 6.
    EXPECT_EQ(Count("snowfield"), 3);
    // Another user keeps the texture alive through the unapply.
    GameResourceManager::Load<QE::Texture>(S("snowfield"));
    pack->Unapply();
    // The extra load raised the count from 3 to 4, and the unapply takes back the pack's 3. One is
    // left, so the entry and the texture stay although the materials are cleared.
    EXPECT_EQ(Count("snowfield"), 1);
    EXPECT_EQ(a->get_mainTexture(), nullptr);
    EXPECT_TRUE(Alive(low));
    ASSERT_TRUE(m_Manager->SharedAssets->ContainsKey(S("snowfield")));
}

TEST_F(AssetPackTest, ABundlePackAppliesFromItsBundleAndIsReadyOnlyWhileLoaded)
{
    QE::Material* slope = NewMaterial();
    AssetPack* pack = RegisteredPack("Remote", Bundle("http://host/r.pack", "r.pack"), Variant(AssetVariantKind::SameAsLow),
                                     "crust", {slope});
    // An opened bundle holding the texture, as the load leaves it.
    QE::Texture* crust = NewTexture("crust");
    auto* bundle = Produce<AssetBundle>();
    AssetInfo info;
    info.asset = PPtr<Object>(crust->GetInstanceID());
    // The entry is stored under a path with folder and extension while the binding asks for
    // "crust", so this also covers finding the asset by its bare name.
    bundle->AddContainerEntry("assets/crust.png", info);
    bundle->SetName("remote bundle");
    pack->Bundle = static_cast<QE::AssetBundle*>(GetOrCreateScriptingObject(bundle));
    // Bundle and State are set by hand to stand in for a finished load, so no request is needed in
    // this test.
    pack->State = AssetPackState::Loaded;
    EXPECT_TRUE(pack->IsReady());
    AssetPackRegistry::Activate(Definitions({pack}));
    EXPECT_EQ(pack->State, AssetPackState::Applied);
    // Applying lets go of the bundle, so the pack can't be applied again without another load.
    // That is why it stops being ready.
    EXPECT_FALSE(pack->IsReady());
    EXPECT_EQ(slope->get_mainTexture(), crust);
    EXPECT_EQ(Count("crust"), 2);
    EXPECT_EQ(pack->Bundle, nullptr);
    EXPECT_TRUE(Alive(crust)) << "the bundle goes, its loaded assets stay";
    SharedAssetEntry* entry = nullptr;
    ASSERT_TRUE(m_Manager->SharedAssets->TryGetValue(S("crust"), entry));
    EXPECT_EQ(entry->Owner, pack);
    EXPECT_EQ(ErrorCount(GameLiterals::kPackBundleAssetMissing), 0);

    // Applied from a bundle, it is not ready: a new activation reports it.
    AssetPackRegistry::MarkForRelease(Definitions({pack}));
    AssetPackRegistry::Activate(Definitions({pack}));
    EXPECT_EQ(ErrorCount(GameLiterals::kRegistryNotReady), 1);
    EXPECT_EQ(pack->State, AssetPackState::Idle) << "marked and not kept: unapplied";
    // One material and the pack's own reference made 2; the unapply takes both back, and at zero
    // the texture is unloaded.
    EXPECT_FALSE(Alive(crust));
}

TEST_F(AssetPackTest, BatchesReportOnceToEveryCaller)
{
    FeedRequests();
    AssetPack* local = RegisteredPack("Local", Variant(AssetVariantKind::BuiltIn), Variant(AssetVariantKind::BuiltIn));
    AssetPack* shipped = RegisteredPack("Shipped", Bundle("", "s.pack"), Variant(AssetVariantKind::SameAsLow));
    AssetPack* remote = RegisteredPack("Remote", Bundle("http://host/r.pack", "r.pack"), Variant(AssetVariantKind::SameAsLow));
    AssetPack* other = RegisteredPack("Other", Bundle("http://host/o.pack", "o.pack"), Variant(AssetVariantKind::SameAsLow));

    // Nothing to download: done before the call returns.
    AssetPackRegistry::Download(Definitions({local, shipped}), BatchReply("OnBatchA"));
    EXPECT_EQ(TakeHeard(), (Heard{"A:ok:"}));
    // Available means that no download is needed: the built-in pack and the shipped bundle
    // qualify, while the remote one is not in the cache yet.
    EXPECT_TRUE(AssetPackRegistry::AllAvailable(Definitions({local, shipped})));
    EXPECT_FALSE(AssetPackRegistry::AllAvailable(Definitions({local, remote})));

    // Two loads in a row: the busy error, one report to both at the end.
    AssetPackRegistry::Load(Definitions({shipped}), BatchReply("OnBatchA"));
    AssetPackRegistry::Load(Definitions({local}), BatchReply("OnBatchB"));
    EXPECT_EQ(ErrorCount(GameLiterals::kRegistryBusy), 1);
    // The second call logs the busy error but is not answered with a failure. Its callback waits
    // along with the first one.
    EXPECT_TRUE(TakeHeard().empty());
    ASSERT_EQ(FedRequests::Made().size(), 1u);
    FedRequests::Made()[0]->SetError("unreadable");
    FedRequests::Made()[0]->FeedWebStream("", 0, true);
    ASSERT_TRUE(FramesUntil([] { return !PackReplies::Heard().empty(); }));
    // Callers are answered in the order they asked, with the message of the pack that failed. The
    // second caller gets the failure too, although its own pack never had a turn.
    EXPECT_EQ(TakeHeard(), (Heard{"A:fail:unreadable", "B:fail:unreadable"}));
    EXPECT_EQ(local->State, AssetPackState::Idle) << "the batch stopped at its first failure";
    EXPECT_EQ(m_Registry->mode, AssetBatchMode::Idle);

    // A load asked for while a download runs still loads its packs.
    FedRequests::Made().clear();
    AssetPackRegistry::Download(Definitions({remote}), BatchReply("OnBatchA"));
    EXPECT_EQ(AssetPackRegistry::get_CurrentDownload(), remote);
    // The load joins the running download. Both callers are answered together once the download
    // has ended and the local pack is loaded, whereas the remote pack was only asked to download
    // and goes back to idle.
    AssetPackRegistry::Load(Definitions({local}), BatchReply("OnBatchB"));
    ASSERT_EQ(FedRequests::Made().size(), 1u);
    FedRequests::Made()[0]->FeedWebStream("bytes", 5, true);
    ASSERT_TRUE(FramesUntil([] { return !PackReplies::Heard().empty(); }));
    EXPECT_EQ(TakeHeard(), (Heard{"A:ok:", "B:ok:"}));
    EXPECT_EQ(local->State, AssetPackState::Loaded);
    EXPECT_EQ(remote->State, AssetPackState::Idle);

    // A cancel reports failure to every caller; the late success of the
    // cancelled pack only writes an error line.
    FedRequests::Made().clear();
    scenetest::ClearLog();
    AssetPackRegistry::Download(Definitions({other}), BatchReply("OnBatchA"));
    AssetPackRegistry::Download(Definitions({remote}), BatchReply("OnBatchB"));
    // The second batch joined the first, so this one call ends both. The answers are checked
    // before any frame runs: they come from within the cancel, not from the pack's request ending
    // later.
    AssetPackRegistry::CancelDownload();
    const std::string cancelled = GameLiterals::kRegistryCancelled;
    EXPECT_EQ(TakeHeard(), (Heard{"A:fail:" + cancelled, "B:fail:" + cancelled}));
    EXPECT_EQ(AssetPackRegistry::get_CurrentDownload(), nullptr);
    Frames(2);
    EXPECT_EQ(other->State, AssetPackState::Idle);
    EXPECT_FALSE(CacheFileExists(other->Sources->Low));
    // The registry's completion handler is called directly to play a success that arrives after
    // the cancel. With no batch running, nobody is answered.
    m_Registry->OnPackDone(other, true, S(""));
    EXPECT_EQ(ErrorCount(GameLiterals::kRegistryLateSuccess), 1);
    EXPECT_TRUE(TakeHeard().empty());
    // With nothing left to cancel, the call only writes its warning and answers no one.
    AssetPackRegistry::CancelDownload();
    EXPECT_EQ(ErrorCount(GameLiterals::kRegistryCancelWarning), 1);
}

TEST_F(AssetPackTest, ActivationKeepsWhatStaysAndUnappliesTheOutgoingWorld)
{
    QE::Texture* ice = NewTexture("ice");
    QE::Texture* powder = NewTexture("powder");
    SetResources({{"north/low/ice", ice}, {"south/low/powder", powder}});
    QE::Material* slope = NewMaterial();
    AssetPack* north = RegisteredPack("North", Variant(AssetVariantKind::BuiltIn), Variant(AssetVariantKind::BuiltIn), "ice", {slope});
    AssetPack* south = RegisteredPack("South", Variant(AssetVariantKind::BuiltIn), Variant(AssetVariantKind::BuiltIn), "powder", {slope});
    // Both packs are loaded beforehand because an activation applies packs but does not load them.
    north->Load(PackReply());
    south->Load(PackReply());
    AssetPackRegistry::Activate(Definitions({north}));
    EXPECT_EQ(Count("ice"), 2);
    // The same selection again: kept, not applied twice.
    AssetPackRegistry::MarkForRelease(Definitions({north}));
    AssetPackRegistry::Activate(Definitions({north}));
    EXPECT_EQ(north->State, AssetPackState::Applied);
    EXPECT_EQ(Count("ice"), 2);
    EXPECT_EQ(ListCount(m_Registry->releaseList), 0);
    // Another world: the old one's pack goes.
    AssetPackRegistry::MarkForRelease(Definitions({north}));
    AssetPackRegistry::Activate(Definitions({south}));
    EXPECT_EQ(north->State, AssetPackState::Idle);
    EXPECT_FALSE(Alive(ice));
    // Both packs bind the same material. Releasing the north pack clears its texture, so this also
    // shows that the release does not wipe the one the south pack puts there.
    EXPECT_EQ(slope->get_mainTexture(), powder);
    EXPECT_EQ(south->State, AssetPackState::Applied);
    EXPECT_TRUE(Messages().empty());
    // The registry's end unapplies what is applied.
    m_Registry->OnDestroy();
    EXPECT_EQ(south->State, AssetPackState::Idle);
    EXPECT_FALSE(Alive(powder));
}

TEST_F(AssetPackTest, ValidationReportsRepeatsAndSharedMaterialsOnce)
{
    QE::Material* shared = NewMaterial();
    shared->set_name(S("Shared Slope"));
    AssetPack* first = RegisteredPack("First", Variant(AssetVariantKind::BuiltIn), nullptr, "ice", {shared});
    AssetPack* second = RegisteredPack("Second", Variant(AssetVariantKind::BuiltIn), nullptr, "powder", {shared});
    // The first pack is passed twice and shares its material with the second. One line for the
    // repeat and one for the shared material are expected; the repeated entry must not count as a
    // second claim on its own material.
    AssetPackRegistry::Validate(Definitions({first, first, second}));
    std::string duplicate = GameLiterals::kRegistryDuplicate;
    // The length 3 is that of the placeholder "{0}".
    duplicate.replace(duplicate.find("{0}"), 3, "First");
    std::string claimed = GameLiterals::kRegistryMaterialClaimed;
    // Each pass fills the first placeholder still open, so the values have to be listed in the
    // order the placeholders have in the text. None of the values contains a brace, which would be
    // taken for the next placeholder.
    for (const char* value : {"Shared Slope", "First", "Second", "powder"})
        claimed.replace(claimed.find('{'), 3, value);
    EXPECT_EQ(Messages(), (std::vector<std::string>{duplicate, claimed}));
}

TEST_F(AssetPackTest, TheQualitySwitchSwapsTexturesAndRefreshesAppliedBuiltInPacks)
{
    QE::Texture* lowField = NewTexture("field");
    QE::Texture* highField = NewTexture("field");
    QE::Texture* lowMoguls = NewTexture("moguls");
    QE::Texture* highMoguls = NewTexture("moguls");
    QE::Texture* loose = NewTexture("loose");
    SetResources({{"snow/low/field", lowField}, {"snow/high/field", highField}, {"slope/low/moguls", lowMoguls},
                  {"slope/high/moguls", highMoguls}});
    QE::Material* shown = TexturedMaterial();
    QE::Material* unknown = TexturedMaterial();
    QE::Material* bound = NewMaterial();
    QE::Material* bundled = NewMaterial();
    // Set through the manager, this texture gets a counted entry. The loose texture below is put
    // on the material directly and belongs to no source, so the switch finds no high version for
    // it.
    GameResourceManager::SetMaterialTextureByName(shown, S("field"));
    unknown->set_mainTexture(loose);
    AssetPack* slope = RegisteredPack("Slope", Variant(AssetVariantKind::BuiltIn), Variant(AssetVariantKind::BuiltIn),
                                      "moguls", {bound});
    slope->Load(PackReply());
    slope->Apply();
    // A bundle pack applied at low quality, here with nothing bound.
    AssetPack* remote = RegisteredPack("Remote", Bundle("http://host/r.pack", "r.pack"), Bundle("http://host/h.pack", "h.pack"),
                                       "crust", {bundled});
    // Setting the state alone makes the pack count as applied without any request. Its high
    // variant is a separate bundle, so there would be something to switch to if bundle packs were
    // refreshed.
    remote->State = AssetPackState::Applied;
    ASSERT_EQ(Count("moguls"), 2);
    scenetest::ClearLog();

    // The current value again: nothing.
    GameResourceManager::set_HighQuality(false);
    EXPECT_EQ(shown->get_mainTexture(), lowField);
    EXPECT_EQ(bound->get_mainTexture(), lowMoguls);

    GameResourceManager::set_HighQuality(true);
    EXPECT_TRUE(GameResourceManager::get_HighQuality());
    EXPECT_EQ(shown->get_mainTexture(), highField);
    EXPECT_FALSE(Alive(lowField)) << "the entry's old asset is unloaded";
    EXPECT_EQ(Count("field"), 1) << "and its count kept";
    EXPECT_EQ(unknown->get_mainTexture(), loose) << "no source has it";
    EXPECT_EQ(slope->LoadedQuality, AssetQuality::High);
    EXPECT_EQ(bound->get_mainTexture(), highMoguls);
    // One material plus the pack itself, as before the switch: refreshing a pack must not add
    // references to those it already holds.
    EXPECT_EQ(Count("moguls"), 2);
    EXPECT_EQ(remote->LoadedQuality, AssetQuality::Low) << "a bundle pack keeps its quality";
    EXPECT_EQ(remote->State, AssetPackState::Applied);
    EXPECT_TRUE(Messages().empty());
}
} // namespace
} // namespace servicetest

namespace servicetest
{
namespace
{
TEST_F(AssetPackTest, ARegistryWakingAtHighQualityShowsTheHighTextures)
{
    QE::Texture* low = NewTexture("field");
    QE::Texture* high = NewTexture("field");
    SetResources({{"snow/low/field", low}, {"snow/high/field", high}});
    QE::Material* shown = TexturedMaterial();
    shown->set_mainTexture(low);
    // The setting is stored before the second registry is activated, since the swap is expected to
    // happen on waking, without a call to set_HighQuality.
    QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), 1);
    QE::GameObject* object = NewObject("Late Packs", false);
    object->AddComponent<AssetPackRegistry>();
    object->SetActive(true);
    EXPECT_EQ(shown->get_mainTexture(), high);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(AssetPackTest, AFinishedLoadMarksItsFileAndLeavesThePackLoaded)
{
    FeedRequests();
    AssetPack* pack = RegisteredPack("Shipped", Bundle("", "marked.pack"), Variant(AssetVariantKind::SameAsLow));
    // A mark left by an earlier run would make the check for 1 below pass without this load having
    // written it.
    QE::PlayerPrefs::DeleteKey(S("marked.pack"));
    pack->Load(PackReply());
    ASSERT_EQ(FedRequests::Made().size(), 1u);
    // An empty body that ends without an error counts as a finished load here, so no real bundle
    // data is needed.
    FedRequests::Made()[0]->FeedWebStream("", 0, true);
    ASSERT_TRUE(FramesUntil([] { return !PackReplies::Heard().empty(); }));
    EXPECT_EQ(TakeHeard(), (Heard{"Shipped:ok:"}));
    EXPECT_EQ(pack->State, AssetPackState::Loaded);
    // The mark is stored under the variant's file name, not under the pack's name.
    EXPECT_EQ(QE::PlayerPrefs::GetInt(S("marked.pack"), 0), 1);
    // Loaded, a request answers at once; a cancel lets go of it.
    pack->Download(PackReply());
    pack->Load(PackReply());
    EXPECT_EQ(TakeHeard(), (Heard{"Shipped:ok:", "Shipped:ok:"}));
    pack->Cancel();
    EXPECT_EQ(pack->State, AssetPackState::Idle);
}
// A stored variant that no request can use (a kind outside its slot's, a
// bundle file of no plain file name) is damage of the definition's file:
// named once with its field, the variant reads as the built-in one in the
// low slot and as the low one in the high slot, and a load ends well.
TEST_F(AssetPackTest, AStoredVariantNoRequestCanUseIsNamedAndReadsAsOneThatLoads)
{
    // At high quality the load goes through the high slot first and from there to the low one when
    // it reads as the same as low, so both replacements are used.
    QE::PlayerPrefs::SetInt(S(GameLiterals::kHighQualityKey), 1);
    // The index is 0 because each definition below holds a single entry in its Sources list.
    const char* kPrefix = "A value read in field Sources.Array[0].";
    // Each row gives the two slots as stored, the expected log line and the kinds they should read
    // as. Kind 0 is built in, 1 a bundle file and 2 the same as low. The low slot accepts only 0
    // and 1, since 2 would refer to itself.
    struct Case
    {
        int32_t lowKind;
        const char* lowFile;
        int32_t highKind;
        const char* highFile;
        const char* line; // none when kept
        AssetVariantKind lowRead;
        AssetVariantKind highRead;
    } cases[] = {
        {0, nullptr, 1, nullptr,
         "High.Kind is damaged: the value 1 (a bundle file) of a variant that names no file: it reads as 2",
         AssetVariantKind::BuiltIn, AssetVariantKind::SameAsLow},
        {0, nullptr, 1, "a/b.pack",
         "High.FileName is damaged: the file name \"a/b.pack\", which is no plain file name: the variant reads as of "
         "the kind 2",
         AssetVariantKind::BuiltIn, AssetVariantKind::SameAsLow},
        {1, "../x.pack", 2, nullptr,
         "Low.FileName is damaged: the file name \"../x.pack\", which is no plain file name: the variant reads as of "
         "the kind 0",
         AssetVariantKind::BuiltIn, AssetVariantKind::SameAsLow},
        {2, nullptr, 0, nullptr, "Low.Kind is damaged: the value 2, which is none of its values 0 to 1: it reads as 0",
         AssetVariantKind::BuiltIn, AssetVariantKind::BuiltIn},
        {0, nullptr, 7, nullptr, "High.Kind is damaged: the value 7, which is none of its values 0 to 2: it reads as 2",
         AssetVariantKind::BuiltIn, AssetVariantKind::SameAsLow},
        {0, nullptr, 1, "high.pack", nullptr, AssetVariantKind::BuiltIn, AssetVariantKind::BundleFile},
        {1, "low.pack", 2, nullptr, nullptr, AssetVariantKind::BundleFile, AssetVariantKind::SameAsLow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line != nullptr ? c.line : "kept");
        auto* definition = QE::ScriptableObject::CreateInstance<AssetPackDefinition>();
        definition->set_name(S("Stored"));
        definition->Sources = NewList<PlatformSources>();
        auto* sources = static_cast<PlatformSources*>(mrt::ObjectNew(mrt::GetClass<PlatformSources>()));
        sources->Platform = 1;
        sources->Low = Variant(AssetVariantKind(c.lowKind));
        sources->Low->FileName = c.lowFile != nullptr ? S(c.lowFile) : nullptr;
        sources->High = Variant(AssetVariantKind(c.highKind));
        sources->High->FileName = c.highFile != nullptr ? S(c.highFile) : nullptr;
        ListAdd(definition->Sources, sources);
        scenetest::ClearLog();
        // Creating the pack is what checks the stored variants. It corrects them in place, so the
        // kinds compared at the end are read from the same objects that were filled in above.
        AssetPack* pack = AssetPack::Create(definition);
        ASSERT_NE(pack, nullptr);
        std::vector<std::string> lines;
        for (const std::string& message : Messages())
            if (message.rfind("A value read", 0) == 0)
                lines.push_back(message);
        // Asserted before the first line is read below. It also proves that a variant with two
        // things to replace, or one that is fine, does not log more than expected.
        ASSERT_EQ(lines.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(lines[0], kPrefix + std::string(c.line));
            // What it reads as ends its request.
            pack->Load(PackReply());
            EXPECT_EQ(TakeHeard(), (Heard{"Stored:ok:"}));
            EXPECT_EQ(pack->State, AssetPackState::Loaded);
        }
        EXPECT_EQ(sources->Low->Kind, c.lowRead);
        EXPECT_EQ(sources->High->Kind, c.highRead);
    }
}
} // namespace
} // namespace servicetest
