#pragma once
#include "platform/ios/MediaPlayer.h"
#include "shell/Classes/Quarn/CMVideoSampling.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Told when the loaded video is ready and when it has played to its end.
class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
};

// A view that shows a player through its player layer.
class VideoPlayerView : public ios::PeripheralView
{
public:
    ~VideoPlayerView() override { setPlayer(nullptr); }
    ios::Player* player() const { return m_Layer.player.get(); }
    void setPlayer(std::shared_ptr<ios::Player> player) { m_Layer.player = std::move(player); }
    const ios::PlayerLayer& layer() const { return m_Layer; }

private:
    ios::PlayerLayer m_Layer;
};

// Plays a video asset either into a view or frame by frame into a texture.
// Loading completes asynchronously; everything else runs on the main thread.
class VideoPlayer
{
public:
    VideoPlayer();
    // Unloads the player.
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Only local files can be read frame by frame.
    static bool CanPlayToTexture(const std::string& url);
    // Set by any player when the audio route changes; never cleared.
    static bool AudioRouteHasChanged();

    std::shared_ptr<VideoPlayerDelegate> delegate;

    // Starts loading the asset; false when no asset can be made for the URL.
    bool loadVideo(const std::string& url);
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(const ios::MediaTime& time);
    // The texture of the frame at the player's current time; 0 for none.
    intptr_t curFrameTexture();
    bool setAudioVolume(float volume);
    bool readyToPlay() const { return m_PlayerReady; }
    ios::Size2D videoSize() const { return m_VideoSize; }
    ios::MediaTime duration() const { return m_Duration; }
    float durationSeconds() const { return static_cast<float>(m_Duration.Seconds()); }
    // Drops the texture state, the reader and the player; back to empty.
    void unloadPlayer();

    // Steps of the above, reached through loading and observation.
    void prepareAsset(const std::shared_ptr<ios::Asset>& asset, const std::vector<std::string>& keys);
    void prepareReader();
    bool _play(VideoPlayerView* view);
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();
    void reportError(const ios::MediaError& error, const char* category);
    void reportErrorWithString(const char* text, const char* category);
    void playerItemDidReachEnd();
    void audioRouteChanged();

    ios::Player* player() const { return m_Player.get(); }
    ios::PlayerItem* playerItem() const { return m_PlayerItem.get(); }
    ios::AssetReader* reader() const { return m_Reader.get(); }

private:
    void ItemStatusChanged(ios::PlayerItem::Status status);
    void CurrentItemChanged(ios::PlayerItem* item);
    void BecomeReadyWhenBothReady();
    void StopObservingItem();

    std::shared_ptr<ios::PlayerItem> m_PlayerItem;
    std::shared_ptr<ios::Player> m_Player;
    std::unique_ptr<ios::AssetReader> m_Reader;
    std::unique_ptr<ios::AssetReaderTrackOutput> m_VideoOut;
    ios::SampleBufferRef m_CmSampleBuffer;
    CMVideoSampling m_VideoSampling;
    ios::MediaTime m_Duration;
    ios::MediaTime m_CurTime;
    ios::MediaTime m_CurFrameTimestamp;
    ios::MediaTime m_LastFrameTimestamp;
    ios::Size2D m_VideoSize;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;

    // Loads in flight hold a weak reference to this token and the load
    // generation: a load that completes after the player was destroyed or
    // unloaded does nothing.
    std::shared_ptr<char> m_AliveToken;
    uint64_t m_LoadGeneration = 0;
};
