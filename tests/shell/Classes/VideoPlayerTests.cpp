/*
 * Takes a VideoPlayer from loadVideo to unloadPlayer on a host where tests trigger each event. A
 * load has three steps that must come in order: CompleteAssetLoads finishes loading the asset,
 * RunLoop prepares the item on the main queue, and PlayerItemsChangeStatus reports the item ready;
 * Load bundles them. Playback then goes to a view, or frame by frame through an asset reader that
 * curFrameTexture pulls from as AdvancePlayers moves time on. Results are read from the player,
 * the counting delegate and the console.
 */
#include "tests/shell/Classes/PeripheryTestSupport.h"
#include "platform/ios/MediaPlayer.h"
#include "platform/ios/MoviePlayer.h"
#include "shell/Classes/Quarn/VideoPlayer.h"

namespace
{
// Counts the callbacks rather than flagging them, so that a repeated notification shows up as well
// as a lacking one.
struct RecordingDelegate : VideoPlayerDelegate
{
    int ready = 0;
    int finished = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
};

// Adds no separator, because the console lines carry their own line breaks; messages of several
// lines can thus be searched for as one string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

const char* const kClip = "file:///clip.mp4";

class VideoPlayerTest : public PeripheryTest
{
protected:
    void SetUp() override
    {
        PeripheryTest::SetUp();
        ios::MediaAssetInfo info;
        // 60 units at 30 per second make a clip of 2 seconds, on which the time steps in the tests
        // are based.
        info.duration = ios::MediaTime::Make(60, 30);
        info.naturalSize = ios::Size2D{320, 240};
        // Two tracks, so that a volume change has to reach more than the first one.
        info.audioTracks = 2;
        ios::Inject::SetMediaAsset(kClip, info);
        player = std::make_unique<VideoPlayer>();
        player->delegate = delegate;
    }
    void TearDown() override
    {
        // The player goes first, while the host it was made on is still running; the base TearDown
        // shuts that host down.
        player.reset();
        ios::Inject::ResetMediaAssets();
        PeripheryTest::TearDown();
    }
    // Loads the URL through to a prepared item (and a ready player when the
    // item then says it is ready).
    void Load(const std::string& url, bool itemReady = true)
    {
        // A fatal assertion leaves only this helper, so the calling test carries on after a failed
        // load.
        ASSERT_TRUE(player->loadVideo(url));
        ios::Inject::CompleteAssetLoads();
        RunLoop();
        if (itemReady)
            ios::Inject::PlayerItemsChangeStatus(ios::PlayerItem::kStatusReadyToPlay);
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<VideoPlayer> player;
};

TEST_F(VideoPlayerTest, LoadsPlaysToAViewAndUnloads)
{
    EXPECT_FALSE(player->loadVideo(""));
    ASSERT_TRUE(player->loadVideo(kClip));
    EXPECT_EQ(ios::Inject::CompleteAssetLoads(), 1);
    EXPECT_EQ(player->player(), nullptr) << "prepared on the main queue";
    RunLoop();
    ASSERT_NE(player->player(), nullptr);
    EXPECT_FALSE(player->player()->allowsExternalPlayback);
    EXPECT_TRUE(ios::AudioSession::Shared().IsActive());
    EXPECT_FALSE(player->readyToPlay()) << "the item is not ready yet";
    VideoPlayerView view;
    // Having a player is not enough: until the item is ready, both playing and setting the volume
    // are refused.
    EXPECT_FALSE(player->playToView(&view));
    EXPECT_FALSE(player->setAudioVolume(0.5f));

    ios::Inject::PlayerItemsChangeStatus(ios::PlayerItem::kStatusReadyToPlay);
    EXPECT_TRUE(player->readyToPlay());
    EXPECT_EQ(delegate->ready, 1);
    EXPECT_EQ(player->videoSize().width, 320);
    EXPECT_EQ(player->videoSize().height, 240);
    EXPECT_FLOAT_EQ(player->durationSeconds(), 2.0f);

    ASSERT_TRUE(player->playToView(&view));
    EXPECT_EQ(view.player(), player->player());
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->resume();
    EXPECT_TRUE(player->isPlaying());
    player->seekTo(1.4f);
    // The seek lands on a whole second, so 1.4 becomes 1.
    EXPECT_EQ(player->player()->CurrentTime(), ios::MediaTime::Make(1, 1));
    player->rewind();
    EXPECT_EQ(player->player()->CurrentTime(), ios::MediaTimeZero());

    ASSERT_TRUE(player->setAudioVolume(0.5f));
    const auto& mix = player->playerItem()->AudioMix();
    // The mix holds one entry for each audio track of the asset, told apart by track ID.
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0].volume, 0.5f);
    EXPECT_NE(mix[0].trackID, mix[1].trackID);

    // From the rewound position, 1.0 s stays inside the 2 s clip; the further 1.5 s passes its end
    // and gives exactly one finish callback.
    ios::Inject::AdvancePlayers(1.0);
    EXPECT_EQ(delegate->finished, 0);
    ios::Inject::AdvancePlayers(1.5);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_FALSE(player->isPlaying());

    // A second asset replaces the item: not ready until that item is.
    Load(kClip, false);
    EXPECT_FALSE(player->readyToPlay());
    EXPECT_EQ(ios::Player::Live().size(), 1u);
    ios::Inject::PlayerItemsChangeStatus(ios::PlayerItem::kStatusReadyToPlay);
    EXPECT_EQ(delegate->ready, 2);
    // The replaced item must be released, not just detached from the player.
    EXPECT_EQ(ios::PlayerItem::Live().size(), 1u);

    player->unloadPlayer();
    EXPECT_EQ(player->player(), nullptr);
    EXPECT_FALSE(player->readyToPlay());
    EXPECT_EQ(player->durationSeconds(), 0.0f);
    EXPECT_EQ(player->videoSize().width, 0);
    EXPECT_FALSE(player->playToView(&view));
    // Would reach the end of the clip and report a failed item if anything were still observed.
    ios::Inject::AdvancePlayers(5.0);
    ios::Inject::PlayerItemsChangeStatus(ios::PlayerItem::kStatusFailed);
    EXPECT_EQ(delegate->finished, 1) << "no observation outlives the unload";
    EXPECT_TRUE(TakeConsole().empty());
}

TEST_F(VideoPlayerTest, PlaysFrameByFrameToATexture)
{
    Load(kClip);
    ASSERT_TRUE(player->playToTexture());
    // Creating the texture cache fails on this host and is logged, yet playback and the reader
    // start all the same.
    EXPECT_NE(Joined(TakeConsole()).find("Error at CVOpenGLESTextureCacheCreate: -6680"), std::string::npos);
    ios::AssetReader* reader = player->reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetStatus(), ios::AssetReader::kReading);

    EXPECT_EQ(player->curFrameTexture(), 0);
    EXPECT_EQ(reader->FramesRead(), 0) << "no time has passed";

    ios::Inject::AdvancePlayers(0.05);
    EXPECT_EQ(player->curFrameTexture(), 0) << "this host makes no texture";
    // Frames lie 1/30 s apart. At 0.05 s the reader passes those at 0 and 0.033 and stops at
    // 0.067, the third.
    EXPECT_EQ(reader->FramesRead(), 3) << "frames up to the first one after the player's time";
    EXPECT_NE(Joined(TakeConsole()).find("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6680"),
              std::string::npos);
    EXPECT_EQ(player->videoSize().width, 320);
    player->curFrameTexture();
    EXPECT_EQ(reader->FramesRead(), 3) << "same player time: no new buffer";
    EXPECT_TRUE(TakeConsole().empty());

    // After a seek only a frame later than the target is sampled.
    player->seekToTimestamp(ios::MediaTime::Make(1, 1));
    player->curFrameTexture();
    // The count runs on from the 3 frames read before. Frame 30 lies exactly at 1 s and is not
    // later than the target, so reading goes on to frame 31; counted from frame 0 that makes 32.
    EXPECT_EQ(reader->FramesRead(), 32) << "up to 31/30 s, the first frame after 1 s";
    // Position 0 means that nothing else was logged ahead of the texture error.
    EXPECT_EQ(Joined(TakeConsole()).find("Error at CVOpenGLESTextureCacheCreateTextureFromImage"), 0u);

    // Running out of frames drops the sampling state.
    ios::Inject::AdvancePlayers(5.0);
    // The player's time is now beyond the 2 s clip, so the reader runs dry while looking for a
    // later frame.
    EXPECT_EQ(player->curFrameTexture(), 0);
    EXPECT_EQ(reader->GetStatus(), ios::AssetReader::kCompleted);
    // The last sampled buffer has to be let go as well, or it would stay alive after the reader is
    // done.
    EXPECT_EQ(ios::PixelBuffer::LiveCount(), 0);

    player->unloadPlayer();
    EXPECT_EQ(player->reader(), nullptr);
    EXPECT_TRUE(ios::AssetReader::Live().empty());
    EXPECT_TRUE(ios::Player::Live().empty());
    EXPECT_EQ(player->curFrameTexture(), 0);
}

TEST_F(VideoPlayerTest, ReportsFailuresWithTheirCategories)
{
    // The answer depends on the URL: a file can be read frame by frame, a network address cannot.
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(kClip));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://example.invalid/clip.mp4"));

    struct Case
    {
        const char* name;
        std::function<void(ios::MediaAssetInfo&)> setUp;
        // 0 injects no status change, for the cases that fail before an item could become ready.
        int itemStatus;
        bool playToTexture;
        // Searched for within the console text, since other messages may stand around it.
        std::string expected;
        // Reader failures leave this true: they cost the texture output, not the playback.
        bool ready;
    };
    // The description and the reason are printed on separate lines, as the expected texts show.
    // The lambdas below capture this object by reference, so it must outlive the table.
    const ios::MediaError error{"Cannot Open", "The file is damaged."};
    const Case cases[] = {
        {"failed key", [&](ios::MediaAssetInfo& i) { i.failingKey = "tracks"; i.keyError = error; }, 0, false,
         "[prepareAsset]Error: Cannot Open\nThe file is damaged.\n", false},
        {"unplayable", [](ios::MediaAssetInfo& i) { i.playable = false; }, 0, false,
         "[prepareAsset]Error: Item cannot be played\n", false},
        {"failed item", [](ios::MediaAssetInfo&) {}, ios::PlayerItem::kStatusFailed, false,
         "[prepareAsset]Error: Cannot Open\nThe file is damaged.\n", false},
        {"reader error", [&](ios::MediaAssetInfo& i) { i.readerFails = true; i.readerError = error; }, 1, true,
         "[prepareReader]Error: Cannot Open\nThe file is damaged.\n", true},
        {"output refused", [](ios::MediaAssetInfo& i) { i.readerRejectsOutput = true; }, 1, true,
         "[prepareReader]Error: canAddOutput returned false\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ios::MediaAssetInfo info;
        c.setUp(info);
        ios::Inject::SetMediaAsset("file:///bad.mp4", info);
        // Readiness is left out here because each case sets its own item status next.
        Load("file:///bad.mp4", false);
        if (c.itemStatus != 0)
            ios::Inject::PlayerItemsChangeStatus(c.itemStatus, error);
        if (c.playToTexture)
        {
            EXPECT_TRUE(player->playToTexture()) << "the player still plays";
            EXPECT_FALSE(player->reader() != nullptr && player->reader()->GetStatus() == ios::AssetReader::kReading);
            EXPECT_EQ(player->curFrameTexture(), 0);
        }
        std::string console = Joined(TakeConsole());
        EXPECT_NE(console.find(c.expected), std::string::npos) << console;
        EXPECT_EQ(player->readyToPlay(), c.ready);
        // Every case uses the same player and URL, so its state is dropped before the next asset
        // is registered.
        player->unloadPlayer();
    }

    // A network asset plays, but not to a texture.
    ios::Inject::SetMediaAsset("https://example.invalid/clip.mp4", ios::MediaAssetInfo());
    Load("https://example.invalid/clip.mp4");
    EXPECT_TRUE(player->playToTexture());
    // An exact match: on this host an attempt to create the texture cache would have logged a line
    // of its own.
    EXPECT_EQ(Joined(TakeConsole()), "[prepareReader]Error: non-file url. no video to texture.\n");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->reader(), nullptr);
}

TEST_F(VideoPlayerTest, ALoadCompletingAfterUnloadOrDestructionDoesNothing)
{
    ASSERT_TRUE(player->loadVideo(kClip));
    // The load is still outstanding, so its completion arrives for a player that has given it up.
    player->unloadPlayer();
    ios::Inject::CompleteAssetLoads();
    RunLoop();
    EXPECT_EQ(player->player(), nullptr);

    ASSERT_TRUE(player->loadVideo(kClip));
    ios::Inject::CompleteAssetLoads();
    // This time the load has completed and its preparation waits on the main queue, so the queued
    // work has to cope with a destroyed player.
    player.reset();
    RunLoop();
    EXPECT_TRUE(ios::Player::Live().empty());
    EXPECT_TRUE(ios::PlayerItem::Live().empty());
    // Nothing may keep the asset alive either, including the abandoned loads.
    EXPECT_EQ(ios::Asset::LiveCount(), 0);
}

TEST_F(VideoPlayerTest, AnAudioRouteChangeKeepsTexturePlaybackGoing)
{
    Load(kClip);
    ASSERT_TRUE(player->playToTexture());
    // Puts playback in the stopped state that a route change can leave behind.
    player->pause();
    ios::Inject::AudioRouteChanged();
    EXPECT_TRUE(VideoPlayer::AudioRouteHasChanged());
    // The route change is noted in a flag readable without a player, and playback is checked once
    // the next frame request has run.
    player->curFrameTexture();
    EXPECT_TRUE(player->isPlaying());
}
}
