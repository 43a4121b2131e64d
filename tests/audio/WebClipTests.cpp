// Clips made from web requests: the audio type from the URL, the refusals,
// the reader callbacks over a download in progress, a finished download that
// plays, and letting go of the request. Requests are fed by hand.
#include "SoundLayerSupport.h"
#include "audio/AudioModule.h"
#include "scene/ObjectRegistry.h"
#include "tests/support/HandFedWWW.h"
#include <cmath>
#include <limits>

using namespace audiotest;

namespace
{
// A hand-fed request that counts the live ones.
class CountedWWW : public HandFedWWW
{
public:
    using HandFedWWW::HandFedWWW;
    ~CountedWWW() override { --s_Live; }
    static int s_Live;
};
int CountedWWW::s_Live = 0;

class WebClipTest : public SoundLayerTest
{
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        m_Previous = WWW::SetRequestFactory([](const WWW::CreateArguments& arguments) -> WWW* {
            ++CountedWWW::s_Live;
            return QuarnNew<CountedWWW>(kMemNetwork, std::string(arguments.url), false, uint64_t(0), uint64_t(0),
                                        uint32_t(0));
        });
    }
    void TearDown() override
    {
        WWW::SetRequestFactory(m_Previous);
        SoundLayerTest::TearDown();
    }
    static WWW* Request(const char* url) { return WWW::Create(url, nullptr, -1, WWWHeaders(), false, 0, 0, 0); }
    AudioClip* ClipOf(WWW* request, bool stream, int type = 0)
    {
        return GetAudioModule().CreateClipFromWebRequest(request, stream, false, type);
    }
    static AudioModule& GetAudioModule()
    {
        static AudioModule module;
        return module;
    }
    WWW::RequestFactory* m_Previous = nullptr;
};

// The type comes from the URL's extension in any case; trackers cannot
// stream and Ogg Vorbis is refused on this platform, streamed or not.
TEST_F(WebClipTest, TheAudioTypeComesFromTheURLAndSomeAreRefused)
{
    struct Case
    {
        const char* url;
        bool stream;
        int type;  // the clip's type; 0: no clip
        const char* message;
    } cases[] = {
        {"http://host/music/Song.MP3", false, 13, nullptr},
        {"http://host/a.wav?x=1.ogg", false, 0, "Streaming of 'ogg' on this platform is not supported"},
        {"http://host/clip.xm", true, 0,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can "
         "play."},
        {"http://host/clip.xm", false, 21, nullptr},
        {"http://host/loop.ogg", false, 0, "Streaming of 'ogg' on this platform is not supported"},
        {"http://host/loop.OGG", true, 0, "Streaming of 'ogg' on this platform is not supported"},
        {"http://host/voice.aac", false, 0,
         "Unable to determine the audio type from the URL (http://host/voice.aac) . Please specify the type."},
    };
    for (const Case& c : cases)
    {
        WWW* request = Request(c.url);
        scenetest::ClearLog();
        AudioClip* clip = ClipOf(request, c.stream);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (c.type == 0)
        {
            EXPECT_EQ(clip, nullptr) << c.url;
            ASSERT_EQ(log.size(), 1u) << c.url;
            EXPECT_EQ(log[0].message, c.message) << c.url;
            EXPECT_EQ(request->GetAudioClip(), nullptr) << c.url;
        }
        else
        {
            ASSERT_NE(clip, nullptr) << c.url;
            EXPECT_TRUE(log.empty()) << c.url;
            EXPECT_EQ(clip->GetStreamData()->audioType, c.type) << c.url;
            EXPECT_TRUE(clip->m_Sound.IsNull()) << "not downloaded yet: no sound";
            DestroySingleObject(clip);
        }
        request->Release();
    }
    EXPECT_EQ(CountedWWW::s_Live, 0);
}

// Half a download at progress 0.5: the open reports twice what arrived, a
// read past it returns what there is with the end-of-data result, and a read
// where nothing has arrived yet is not ready. Seeks stay within what arrived.
TEST_F(WebClipTest, TheReaderFollowsTheDownload)
{
    WWW* request = Request("http://host/tone.wav");
    auto* fed = static_cast<HandFedWWW*>(request);
    fed->FeedResponse(1000, nullptr);
    std::vector<uint8_t> bytes(500);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    fed->FeedWebStream(bytes.data(), bytes.size(), false);
    ASSERT_EQ(request->GetProgress(), 0.5f);

    void* userdata = request;
    void* handle = nullptr;
    unsigned size = 0;
    ASSERT_EQ(audioclipweb::OpenCallback()("", 0, &size, &handle, &userdata), FMOD::OK);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(handle, request);
    std::vector<uint8_t> buffer(600);
    unsigned got = 0;
    EXPECT_EQ(audioclipweb::ReadCallback()(handle, buffer.data(), 600, &got, userdata), FMOD::ERR_FILE_EOF);
    EXPECT_EQ(got, 500u);
    EXPECT_EQ(buffer[499], uint8_t(499 % 256));
    EXPECT_EQ(audioclipweb::ReadCallback()(handle, buffer.data(), 10, &got, userdata), FMOD::ERR_NOTREADY);
    EXPECT_EQ(audioclipweb::SeekCallback()(handle, 600, userdata), FMOD::ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(audioclipweb::SeekCallback()(handle, 100, userdata), FMOD::OK);
    EXPECT_EQ(audioclipweb::ReadCallback()(handle, buffer.data(), 10, &got, userdata), FMOD::OK);
    EXPECT_EQ(buffer[0], 100);
    EXPECT_EQ(audioclipweb::CloseCallback()(handle, userdata), FMOD::OK);
    EXPECT_EQ(audioclipweb::CloseCallback()(nullptr, nullptr), FMOD::ERR_INVALID_PARAM);

    // Nothing received: not ready; no request: an invalid parameter.
    WWW* empty = Request("http://host/empty.wav");
    userdata = empty;
    EXPECT_EQ(audioclipweb::OpenCallback()("", 0, &size, &handle, &userdata), FMOD::ERR_NOTREADY);
    userdata = nullptr;
    EXPECT_EQ(audioclipweb::OpenCallback()("", 0, &size, &handle, &userdata), FMOD::ERR_INVALID_PARAM);
    empty->Release();
    request->Release();
}

// With an unknown total (progress 0) the open reports what arrived and
// nothing divides by the progress; seeks past it cannot be made.
TEST_F(WebClipTest, AnUnknownTotalCountsWhatArrived)
{
    WWW* request = Request("http://host/tone.wav");
    auto* fed = static_cast<HandFedWWW*>(request);
    std::vector<uint8_t> bytes(300, 7);
    fed->FeedWebStream(bytes.data(), bytes.size(), false);
    ASSERT_EQ(request->GetProgress(), 0.0f);
    void* userdata = request;
    void* handle = nullptr;
    unsigned size = 0;
    ASSERT_EQ(audioclipweb::OpenCallback()("", 0, &size, &handle, &userdata), FMOD::OK);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(audioclipweb::SeekCallback()(handle, 301, userdata), FMOD::ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(audioclipweb::SeekCallback()(handle, 300, userdata), FMOD::OK);
    audioclipweb::CloseCallback()(handle, userdata);
    request->Release();
}

// A finished download becomes a clip whose kit sound plays and gives the
// clip's length and rate; destroying the clip clears the request's clip and
// lets go of the request.
TEST_F(WebClipTest, AFinishedDownloadPlaysAndTheClipLetsGoOfItsRequest)
{
    WWW* request = Request("http://host/sounds/Tone.WAV");
    auto* fed = static_cast<HandFedWWW*>(request);
    const std::vector<uint8_t> wav = MakeToneWav(22050, 11025);
    fed->FeedResponse(wav.size(), nullptr);
    fed->FeedWebStream(wav.data(), wav.size(), true);
    ASSERT_EQ(request->GetProgress(), 1.0f);
    AudioClip* clip = ClipOf(request, false);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(request->GetAudioClip(), clip);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clip->GetSampleCount(), 11025u);
    EXPECT_EQ(clip->GetFrequency(), 22050u);
    EXPECT_FLOAT_EQ(clip->GetLengthSeconds(), 0.5f);
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    Frame(0.1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_GT(source->GetTimeSamples(), 0u);
    Frame(0.5);
    EXPECT_FALSE(source->IsPlaying()) << "a web clip does not loop";

    request->Release();
    EXPECT_EQ(CountedWWW::s_Live, 1) << "the clip holds it";
    DestroySingleObject(clip);
    // The kit's file of the disposed sound holds the request until the
    // update frees the sound.
    Sounds().Update();
    EXPECT_EQ(CountedWWW::s_Live, 0);
}

// A streamed clip opens while the download runs.
TEST_F(WebClipTest, AStreamedClipOpensDuringTheDownload)
{
    WWW* request = Request("http://host/stream.wav");
    auto* fed = static_cast<HandFedWWW*>(request);
    const std::vector<uint8_t> wav = MakeToneWav(22050, 22050);
    fed->FeedResponse(wav.size(), nullptr);
    fed->FeedWebStream(wav.data(), wav.size() / 2, false);
    AudioClip* clip = ClipOf(request, true);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_NE(clip->m_Sound->GetMode() & FMOD::CREATESTREAM, 0u);
    DestroySingleObject(clip);
    request->Release();
    EXPECT_EQ(CountedWWW::s_Live, 1) << "the stream's file still reads from it";
    Sounds().Update();
    EXPECT_EQ(CountedWWW::s_Live, 0);
}
} // namespace
