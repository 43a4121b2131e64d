/*
 * Loads a video asset and plays it either through a view's player layer or by decoding frames into
 * a texture. loadVideo fetches the asset's values asynchronously, prepareAsset builds the player
 * item and its observers, and playback unlocks only after both the item's status and the player's
 * current item have reported in. For textures the player acts as the clock, while a separate asset
 * reader supplies the frames that curFrameTexture matches to it. unloadPlayer returns everything
 * to empty and makes loads in flight void.
 */
#include "shell/Classes/Quarn/VideoPlayer.h"
#include "core/log/LogOutput.h"
#include "platform/ios/Host.h"
#include "platform/ios/MoviePlayer.h"

namespace
{
// Shared by all players: a route change noticed by one also lets curFrameTexture restart another
// that has stopped.
bool g_AudioRouteChanged = false;

// Observation contexts: the item's "status" and the player's "currentItem".
enum { kItemStatusContext = 1, kCurrentItemContext = 2 };

// Null when no host is running; callers then skip registering or removing their observers.
ios::NotificationCenter* Center()
{
    ios::Host* host = ios::Host::Current();
    return host != nullptr ? &host->DefaultCenter() : nullptr;
}
}

// The token's value is never read. Only its lifetime counts: weak references to it expire with the
// player.
VideoPlayer::VideoPlayer() : m_AliveToken(std::make_shared<char>(0))
{
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = ios::MediaTimeZero();
}

VideoPlayer::~VideoPlayer()
{
    // The observers registered elsewhere capture this, so they have to be removed while the
    // members still exist.
    unloadPlayer();
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return url.rfind("file://", 0) == 0;
}

bool VideoPlayer::AudioRouteHasChanged()
{
    return g_AudioRouteChanged;
}

bool VideoPlayer::loadVideo(const std::string& url)
{
    std::shared_ptr<ios::Asset> asset = ios::Asset::MakeURLAsset(url);
    if (!asset)
        return false;
    std::vector<std::string> keys = {"tracks", "playable"};
    std::weak_ptr<char> alive = m_AliveToken;
    // A copy to compare later: a load started at generation 0 is dropped if unloadPlayer has
    // raised the member to 1 by the time it completes.
    uint64_t generation = m_LoadGeneration;
    // The completion runs on a platform thread: it only hands the work to the
    // main queue.
    asset->LoadValuesAsynchronously(keys, [this, alive, generation, asset, keys]() {
        auto prepare = [this, alive, generation, asset, keys]() {
            // The token must be tested first, because reading m_LoadGeneration goes through this,
            // which may be gone.
            if (alive.expired() || generation != m_LoadGeneration)
                return;
            prepareAsset(asset, keys);
        };
        if (ios::Host* host = ios::Host::Current())
            host->MainRunLoop().Post(prepare);
        else
            prepare();
    });
    // True says only that loading has begun; later failures go to the console, and success arrives
    // through onPlayerReady.
    return true;
}

// Turns a loaded asset into the current item. It checks everything before touching the old item,
// so a failed or unplayable asset leaves the previous video in place.
void VideoPlayer::prepareAsset(const std::shared_ptr<ios::Asset>& asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        ios::MediaError error;
        if (asset->StatusOfValueForKey(key, &error) == ios::Asset::kFailed)
        {
            reportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->Playable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }

    // Has to precede the assignment below, since the old item is reached through m_PlayerItem.
    StopObservingItem();
    m_PlayerItem = ios::PlayerItem::Make(asset);
    // A new item is not ready until it says so, whatever the previous one was.
    m_AssetReady = false;
    m_PlayerReady = false;
    if (ios::NotificationCenter* center = Center())
        center->AddObserver(this, ios::kPlayerItemDidPlayToEndTimeNotification, m_PlayerItem.get(),
                            [this](const ios::Notification&) { playerItemDidReachEnd(); });
    m_PlayerItem->statusObservers.Add(this, [this](const ios::PlayerItem::Status& status) { ItemStatusChanged(status); });
    // Feeds in the present status once by hand, which covers an item that settled before the
    // observer was added.
    ItemStatusChanged(m_PlayerItem->GetStatus());

    // The player is made once and reused by later loads, so its own observers are registered only
    // here and stay until cleanupPlayer.
    if (!m_Player)
    {
        m_Player = std::make_shared<ios::Player>(m_PlayerItem);
        m_Player->currentItemObservers.Add(this, [this](ios::PlayerItem* const& item) { CurrentItemChanged(item); });
        CurrentItemChanged(m_Player->CurrentItem().get());
        m_Player->allowsExternalPlayback = false;
        ios::AudioSession::Shared().SetActive(true);
        if (ios::NotificationCenter* center = Center())
            center->AddObserver(this, ios::kAudioSessionRouteChangeNotification, nullptr,
                                [this](const ios::Notification&) { audioRouteChanged(); });
    }
    // A player just created already holds the item and is merely sent to the start; a reused one
    // still holds the previous item and has to swap.
    if (m_Player->CurrentItem() != m_PlayerItem)
        m_Player->ReplaceCurrentItem(m_PlayerItem);
    else
        m_Player->SeekTo(ios::MediaTimeZero());
}

void VideoPlayer::StopObservingItem()
{
    if (!m_PlayerItem)
        return;
    m_PlayerItem->statusObservers.Remove(this);
    if (ios::NotificationCenter* center = Center())
        center->RemoveObserver(this, ios::kPlayerItemDidPlayToEndTimeNotification);
}

// One half of the readiness test. A null item is ignored and does not withdraw m_ItemReady.
void VideoPlayer::CurrentItemChanged(ios::PlayerItem* item)
{
    if (item == nullptr)
        return;
    m_ItemReady = true;
    BecomeReadyWhenBothReady();
}

// The other half of the readiness test. Size and duration are taken before
// BecomeReadyWhenBothReady, so the delegate can already query them in onPlayerReady.
void VideoPlayer::ItemStatusChanged(ios::PlayerItem::Status status)
{
    if (status == ios::PlayerItem::kStatusReadyToPlay)
    {
        std::vector<ios::AssetTrack> tracks = m_PlayerItem->GetAsset()->TracksWithMediaType(ios::kMediaTypeVideo);
        if (!tracks.empty())
            m_VideoSize = tracks.front().naturalSize;
        m_Duration = m_PlayerItem->Duration();
        m_AssetReady = true;
        BecomeReadyWhenBothReady();
    }
    else if (status == ios::PlayerItem::kStatusFailed)
    {
        reportError(m_PlayerItem->Error(), "prepareAsset");
    }
}

// Called from both observers, so the two reports may come in either order; the first finds the
// other flag unset and returns.
void VideoPlayer::BecomeReadyWhenBothReady()
{
    if (!m_ItemReady || !m_AssetReady)
        return;
    m_PlayerReady = true;
    // The delegate may unload or destroy this player; keep it alive meanwhile.
    if (std::shared_ptr<VideoPlayerDelegate> target = delegate)
        target->onPlayerReady();
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    return _play(view);
}

bool VideoPlayer::playToTexture()
{
    return _play(nullptr);
}

// A null view selects the texture path, where prepareReader must run before the player starts.
bool VideoPlayer::_play(VideoPlayerView* view)
{
    if (!m_PlayerReady)
        return false;
    if (view != nullptr)
        view->setPlayer(m_Player);
    else
        prepareReader();
    m_CurFrameTimestamp = m_LastFrameTimestamp = ios::MediaTimeZero();
    m_Player->Play();
    return true;
}

void VideoPlayer::prepareReader()
{
    if (!m_PlayerReady)
        return;
    // Each start from the beginning gets a new reader; the previous one is cancelled first.
    cleanupAssetReader();

    std::shared_ptr<ios::Asset> asset = m_PlayerItem->GetAsset();
    if (!asset->IsFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return;
    }
    ios::MediaError error;
    m_Reader = ios::AssetReader::Make(asset, &error);
    if (!m_Reader)
    {
        // Without a reader there is nothing to read from.
        reportError(error, "prepareReader");
        return;
    }
    m_Reader->timeRangeStart = ios::MediaTimeZero();
    m_Reader->timeRangeDuration = m_Duration;

    std::vector<ios::AssetTrack> tracks = asset->TracksWithMediaType(ios::kMediaTypeVideo);
    if (tracks.empty())
    {
        reportErrorWithString("no video track. no video to texture.", "prepareReader");
        cleanupAssetReader();
        return;
    }
    m_VideoOut = std::make_unique<ios::AssetReaderTrackOutput>(tracks.front(), ios::kPixelFormatBGRA);
    m_VideoOut->alwaysCopiesSampleData = false;

    if (!m_Reader->CanAddOutput(*m_VideoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return;
    }
    // The reader receives a raw pointer, so m_VideoOut has to stay alive as long as m_Reader uses
    // it.
    m_Reader->AddOutput(m_VideoOut.get());
    if (m_Reader->StartReading())
    {
        cleanupCVTextureCache();
        VideoSamplingInit(&m_VideoSampling);
    }
    else
    {
        reportError(m_Reader->Error(), "prepareReader");
    }
}

// Advances the reader to the player's clock and uploads at most one frame per call. With samples
// at 0, 0.04, 0.08 and 0.12 s and the clock at 0.10, the loop drops the first three and stops at
// 0.12, which is uploaded. A call at 0.11 reads nothing and returns the same texture.
intptr_t VideoPlayer::curFrameTexture()
{
    if (!m_Reader)
        return 0;
    intptr_t texture = static_cast<intptr_t>(VideoSamplingCurrentTexture(&m_VideoSampling));
    ios::MediaTime now = m_Player ? m_Player->CurrentTime() : ios::MediaTimeZero();

    // The route change stops playback; keep frames coming.
    if (g_AudioRouteChanged && m_Player && m_Player->Rate() == 0.0f)
        m_Player->SetRate(1.0f);

    // An unmoved clock or a reader that is no longer reading keeps the texture already there.
    if (ios::CompareMediaTime(now, m_CurTime) == 0 || m_Reader->GetStatus() != ios::AssetReader::kReading)
        return texture;

    m_CurTime = now;
    while (m_Reader->GetStatus() == ios::AssetReader::kReading &&
           ios::CompareMediaTime(m_CurFrameTimestamp, m_CurTime) <= 0)
    {
        // Lets go of the old sample before asking for the next, so no more than one is held here.
        m_CmSampleBuffer.reset();
        m_CmSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        // No further sample: the texture state is released, so the handle fetched above must not
        // be returned.
        if (!m_CmSampleBuffer)
        {
            cleanupCVTextureCache();
            return 0;
        }
        m_CurFrameTimestamp = m_CmSampleBuffer->presentationTimeStamp;
    }

    // Uploads only when the loop has moved on to a later sample than the one last shown.
    if (ios::CompareMediaTime(m_LastFrameTimestamp, m_CurFrameTimestamp) < 0)
    {
        m_LastFrameTimestamp = m_CurFrameTimestamp;
        size_t width = 0, height = 0;
        texture = static_cast<intptr_t>(VideoSamplingTakeBuffer(&m_VideoSampling, m_CmSampleBuffer.get(), &width, &height));
        // The decoded buffer's dimensions replace the track's natural size.
        m_VideoSize = ios::Size2D{static_cast<double>(width), static_cast<double>(height)};
    }
    return texture;
}

// m_PlayerReady is set only while m_Player exists and is cleared when it is dropped, so testing it
// first guards the dereference here, in pause and in resume.
bool VideoPlayer::isPlaying() const
{
    return m_PlayerReady && m_Player->Rate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (m_PlayerReady && m_Player->Rate() != 0.0f)
        m_Player->Pause();
}

void VideoPlayer::resume()
{
    if (m_PlayerReady && m_Player->Rate() == 0.0f)
        m_Player->Play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(ios::MediaTimeZero());
}

void VideoPlayer::seekTo(float seconds)
{
    seekToTimestamp(ios::MediaTimeFromSeconds(seconds, 1));
}

void VideoPlayer::seekToTimestamp(const ios::MediaTime& time)
{
    if (m_Player)
        m_Player->SeekTo(time);
    // Both timestamps follow the seek. After a jump from 1 s to 10 s, curFrameTexture reads past
    // samples until one is later than the clock.
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

// Builds one entry per audio track, effective from time zero. The mix belongs to the item, so the
// next loaded video needs its volume set again.
bool VideoPlayer::setAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    std::vector<ios::AudioMixInputParameters> mix;
    for (const ios::AssetTrack& track : m_PlayerItem->GetAsset()->TracksWithMediaType(ios::kMediaTypeAudio))
        mix.push_back(ios::AudioMixInputParameters{track.trackID, volume, ios::MediaTimeZero()});
    m_PlayerItem->SetAudioMix(std::move(mix));
    return true;
}

void VideoPlayer::playerItemDidReachEnd()
{
    // The local copy keeps the delegate alive even if the callback clears the member.
    if (std::shared_ptr<VideoPlayerDelegate> target = delegate)
        target->onPlayerDidFinishPlayingVideo();
}

// Only records the change; curFrameTexture acts on it at the next frame.
void VideoPlayer::audioRouteChanged()
{
    g_AudioRouteChanged = true;
}

void VideoPlayer::cleanupCVTextureCache()
{
    m_CmSampleBuffer.reset();
    VideoSamplingRelease(&m_VideoSampling);
}

void VideoPlayer::cleanupAssetReader()
{
    if (m_Reader)
        m_Reader->CancelReading();
    // The reader goes before the output it points to.
    m_Reader.reset();
    m_VideoOut.reset();
}

// Observers are removed before the objects are released. The player's current item may differ from
// m_PlayerItem, so each is detached separately; without a player or an item the matching half is
// skipped.
void VideoPlayer::cleanupPlayer()
{
    ios::NotificationCenter* center = Center();
    if (m_Player)
    {
        if (center != nullptr)
            center->RemoveObserver(this, ios::kAudioSessionRouteChangeNotification);
        if (m_Player->CurrentItem())
            m_Player->CurrentItem()->statusObservers.Remove(this);
        m_Player->currentItemObservers.Remove(this);
        m_Player->Pause();
        m_Player.reset();
    }
    if (m_PlayerItem)
    {
        m_PlayerItem->statusObservers.Remove(this);
        if (center != nullptr)
            center->RemoveObserver(this, ios::kPlayerItemDidPlayToEndTimeNotification);
        m_PlayerItem.reset();
    }
}

void VideoPlayer::unloadPlayer()
{
    // Loads still in flight belong to what is unloaded now.
    ++m_LoadGeneration;
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    m_VideoSize = ios::Size2D{};
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = ios::MediaTimeZero();
    // Cleared together with the player, so that no flag claims readiness for an item that is gone.
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

void VideoPlayer::reportError(const ios::MediaError& error, const char* category)
{
    PrintConsole("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    PrintConsole("%s\n", error.localizedFailureReason.c_str());
}

void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    PrintConsole("[%s]Error: %s\n", category, text);
}
