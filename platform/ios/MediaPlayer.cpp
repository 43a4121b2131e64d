/*
 * Models media assets, items, players and readers from registered descriptions; no media file is
 * opened here. Inject::SetMediaAsset files a description under a URL, MakeURLAsset copies it into
 * an asset, and loads wait in a queue until Inject::CompleteAssetLoads finishes them. Items,
 * players and readers enter themselves in a list per type while they live, and the Inject
 * functions use the lists to change item status and move player time. That shared state has no
 * lock, so calls must not overlap between threads.
 */
#include "platform/ios/MediaPlayer.h"
#include "platform/ios/Host.h"
#include <algorithm>
#include <cmath>
#include <map>

namespace ios
{
const char* const kPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

namespace
{
// Built at the first call, so it is ready even when static initialisers elsewhere use it.
std::map<std::string, MediaAssetInfo>& AssetInfos()
{
    static std::map<std::string, MediaAssetInfo> infos;
    return infos;
}

struct PendingLoad
{
    std::shared_ptr<Asset> asset;
    std::vector<std::string> keys;
    std::function<void()> completion;
};

std::vector<PendingLoad>& PendingLoads()
{
    static std::vector<PendingLoad> loads;
    return loads;
}

int g_LiveAssets = 0;

// One list for each T, holding plain pointers that own nothing. Constructors add and destructors
// remove, so an entry does not outlive its object.
template <class T> std::vector<T*>& LiveList()
{
    static std::vector<T*> live;
    return live;
}

template <class T> void Unlist(T* object)
{
    auto& live = LiveList<T>();
    live.erase(std::remove(live.begin(), live.end(), object), live.end());
}

// Compares addresses and does not follow the pointer, so it may be asked about an object that is
// already gone.
template <class T> bool IsListed(T* object)
{
    auto& live = LiveList<T>();
    return std::find(live.begin(), live.end(), object) != live.end();
}
}

MediaTime MediaTimeZero()
{
    return MediaTime::Make(0, 1);
}

MediaTime MediaTimeFromSeconds(double seconds, int32_t timescale)
{
    // Rounds to the nearest tick: 1.001 seconds at a timescale of 600 is 600.6 and becomes 601.
    return MediaTime::Make(std::llround(seconds * timescale), timescale);
}

int CompareMediaTime(const MediaTime& a, const MediaTime& b)
{
    // An invalid time sorts before every valid one, and two invalid times are equal, so the order
    // stays consistent.
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid() ? 0 : (a.IsValid() ? 1 : -1);
    // Cross-multiplied in 128 bits: exact for every value and timescale.
    __int128 left = static_cast<__int128>(a.value) * b.timescale;
    // 1/30 against 20/600 compares 1 * 600 with 20 * 30, both 600: equal. The direction of the
    // answer relies on positive timescales.
    __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

// Assets

Asset::Asset(std::string url, MediaAssetInfo info) : m_URL(std::move(url)), m_Info(std::move(info))
{
    ++g_LiveAssets;
    if (m_Info.frameTimes.empty() && m_Info.hasVideo)
    {
        // A video described without frame times gets 30 a second, the last part of a frame cut
        // off: 2.5 seconds give 75 frames, from 0/30 to 74/30.
        double seconds = m_Info.duration.Seconds();
        for (int64_t i = 0; i < static_cast<int64_t>(seconds * 30.0); ++i)
            m_Info.frameTimes.push_back(MediaTime::Make(i, 30));
    }
}

Asset::~Asset()
{
    --g_LiveAssets;
}

int Asset::LiveCount()
{
    return g_LiveAssets;
}

std::shared_ptr<Asset> Asset::MakeURLAsset(const std::string& url)
{
    if (url.empty())
        return nullptr;
    auto found = AssetInfos().find(url);
    // An unregistered URL still gives an asset, with a default description. The asset keeps a
    // copy, so registering the URL again does not change assets already made.
    MediaAssetInfo info = found != AssetInfos().end() ? found->second : MediaAssetInfo();
    return std::shared_ptr<Asset>(new Asset(url, info));
}

bool Asset::IsFileURL() const
{
    return m_URL.rfind("file://", 0) == 0;
}

std::vector<AssetTrack> Asset::TracksWithMediaType(const std::string& mediaType) const
{
    std::vector<AssetTrack> tracks;
    int32_t id = 1;
    if (m_Info.hasVideo && mediaType == kMediaTypeVideo)
        tracks.push_back(AssetTrack{id, kMediaTypeVideo, m_Info.naturalSize});
    // The video track uses up its id even when audio is asked for, so a track has the same id in
    // every query: with video and two audio tracks they are 1, 2 and 3.
    if (m_Info.hasVideo)
        ++id;
    for (int i = 0; i < m_Info.audioTracks; ++i, ++id)
        if (mediaType == kMediaTypeAudio)
            tracks.push_back(AssetTrack{id, kMediaTypeAudio, Size2D{}});
    return tracks;
}

// The request is just queued: completion runs inside Inject::CompleteAssetLoads, not here. The
// asset must be owned by a shared_ptr, as shared_from_this needs one.
void Asset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion)
{
    // A load in flight keeps its asset alive until it completes.
    PendingLoads().push_back(PendingLoad{shared_from_this(), keys, std::move(completion)});
}

Asset::KeyStatus Asset::StatusOfValueForKey(const std::string& key, MediaError* error) const
{
    // Even the failing key answers kUnknown until a load that names it has completed; the failure
    // shows from then on.
    if (std::find(m_Loaded.begin(), m_Loaded.end(), key) == m_Loaded.end())
        return kUnknown;
    if (key == m_Info.failingKey)
    {
        if (error)
            *error = m_Info.keyError;
        return kFailed;
    }
    return kLoaded;
}

// Player items

PlayerItem::PlayerItem(std::shared_ptr<Asset> asset) : m_Asset(std::move(asset))
{
    LiveList<PlayerItem>().push_back(this);
}

PlayerItem::~PlayerItem()
{
    Unlist(this);
}

std::shared_ptr<PlayerItem> PlayerItem::Make(std::shared_ptr<Asset> asset)
{
    if (!asset)
        return nullptr;
    return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

// This is the list itself and not a copy: making or destroying an item while walking it
// invalidates the walk.
const std::vector<PlayerItem*>& PlayerItem::Live()
{
    return LiveList<PlayerItem>();
}

MediaTime PlayerItem::Duration() const
{
    // Unknown until the item is ready.
    return m_Status == kStatusReadyToPlay ? m_Asset->Duration() : MediaTime();
}

void PlayerItem::SetStatus(Status status, const MediaError& error)
{
    // Status and error are both set before the observers run, so an observer that asks the item
    // sees the new state.
    m_Status = status;
    m_Error = error;
    statusObservers.Notify(status);
}

// Players

Player::Player(std::shared_ptr<PlayerItem> item) : m_Item(std::move(item))
{
    LiveList<Player>().push_back(this);
}

Player::~Player()
{
    Unlist(this);
}

const std::vector<Player*>& Player::Live()
{
    return LiveList<Player>();
}

// The time goes back to zero but the rate is kept, so a playing player goes on with the new item
// once that is ready. The item may be null; observers then get null and Advance does nothing.
void Player::ReplaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    m_Item = std::move(item);
    m_Time = MediaTimeZero();
    currentItemObservers.Notify(m_Item.get());
}

void Player::SeekTo(const MediaTime& time)
{
    m_Time = time;
    ++m_SeekCount;
}

void Player::Advance(double seconds)
{
    if (m_Rate == 0.0f || !m_Item || m_Item->GetStatus() != PlayerItem::kStatusReadyToPlay)
        return;
    // Time moves by the rate: 0.5 seconds at rate 2 are 1 second of media.
    double now = m_Time.Seconds() + seconds * m_Rate;
    MediaTime end = m_Item->Duration();
    if (end.IsValid() && now >= end.Seconds())
    {
        // The player is put at the exact end and stopped before the notification, so a handler can
        // seek or start it again without being overruled; the player is not touched after the
        // post.
        m_Time = end;
        m_Rate = 0.0f;
        if (Host* host = Host::Current())
            host->DefaultCenter().Post(kPlayerItemDidPlayToEndTimeNotification, m_Item.get());
        return;
    }
    // At 600 ticks a second, a step of 1/60 second at rate 1 is 10 whole ticks, so such steps add
    // up without drift.
    m_Time = MediaTimeFromSeconds(now, 600);
}

AudioSession& AudioSession::Shared()
{
    static AudioSession session;
    return session;
}

// Readers

AssetReader::AssetReader(std::shared_ptr<Asset> asset) : m_Asset(std::move(asset))
{
    LiveList<AssetReader>().push_back(this);
}

AssetReader::~AssetReader()
{
    // The output points back at its reader. Clearing that makes a later CopyNextSampleBuffer
    // answer null instead of reaching a destroyed object.
    if (m_Output != nullptr)
        m_Output->m_Reader = nullptr;
    Unlist(this);
}

std::unique_ptr<AssetReader> AssetReader::Make(std::shared_ptr<Asset> asset, MediaError* error)
{
    if (!asset || asset->Info().readerFails)
    {
        // A null asset also gives null, but leaves the error as it was because there is no
        // description to take one from.
        if (error && asset)
            *error = asset->Info().readerError;
        return nullptr;
    }
    return std::unique_ptr<AssetReader>(new AssetReader(std::move(asset)));
}

const std::vector<AssetReader*>& AssetReader::Live()
{
    return LiveList<AssetReader>();
}

bool AssetReader::CanAddOutput(const AssetReaderTrackOutput&) const
{
    return m_Status == kUnknown && m_Output == nullptr && !m_Asset->Info().readerRejectsOutput;
}

void AssetReader::AddOutput(AssetReaderTrackOutput* output)
{
    // A refused output is ignored without a report; it shows when StartReading finds no output.
    // Callers learn it beforehand from CanAddOutput.
    if (output == nullptr || !CanAddOutput(*output))
        return;
    m_Output = output;
    output->m_Reader = this;
}

bool AssetReader::StartReading()
{
    // A reader starts once: a second call finds a status other than kUnknown and turns the reader
    // to kFailed, even in the middle of reading.
    if (m_Status != kUnknown || m_Output == nullptr)
    {
        m_Status = kFailed;
        m_Error = MediaError{"Cannot Decode", "The reader has no output to read."};
        return false;
    }
    m_Status = kReading;
    return true;
}

void AssetReader::CancelReading()
{
    // A reader that has completed or failed keeps that status.
    if (m_Status == kReading || m_Status == kUnknown)
        m_Status = kCancelled;
}

SampleBufferRef AssetReader::Next()
{
    if (m_Status != kReading)
        return nullptr;
    const auto& frames = m_Asset->Info().frameTimes;
    // m_Next is kept between calls, so each frame time is looked at once and a skipped frame does
    // not come back.
    while (m_Next < static_cast<int>(frames.size()))
    {
        const MediaTime& time = frames[m_Next++];
        bool inRange = CompareMediaTime(time, timeRangeStart) >= 0;
        if (timeRangeDuration.IsValid())
        {
            // The start belongs to the range and the end does not: from 1 second for 1 second at
            // 30 frames a second gives frames 30 to 59. Without a valid duration the range has no
            // end.
            double endSeconds = timeRangeStart.Seconds() + timeRangeDuration.Seconds();
            inRange = inRange && time.Seconds() < endSeconds;
        }
        if (!inRange)
            continue;
        Size2D size = m_Asset->Info().naturalSize;
        auto buffer = std::make_shared<SampleBuffer>(static_cast<int>(size.width), static_cast<int>(size.height),
                                                     time.Seconds());
        buffer->presentationTimeStamp = time;
        return buffer;
    }
    // The status changes on the call after the last frame, the one that answers null, and not
    // together with that frame.
    m_Status = kCompleted;
    return nullptr;
}

SampleBufferRef AssetReaderTrackOutput::CopyNextSampleBuffer()
{
    return m_Reader != nullptr ? m_Reader->Next() : nullptr;
}

namespace Inject
{
void SetMediaAsset(const std::string& url, const MediaAssetInfo& info)
{
    AssetInfos()[url] = info;
}

void ResetMediaAssets()
{
    AssetInfos().clear();
    // Loads still waiting are dropped without their completion being called, which also lets go of
    // the assets they held.
    PendingLoads().clear();
    AudioSession::Shared().SetActive(false);
}

int CompleteAssetLoads()
{
    std::vector<PendingLoad> loads;
    // The queue is emptied before any completion runs, since a completion may ask for another load
    // and so grow the queue. Such a load waits for the next call and is not in the count returned.
    loads.swap(PendingLoads());
    for (PendingLoad& load : loads)
    {
        // The keys are marked before the completion runs, so that it can already ask for their
        // status. A key loaded earlier is not entered twice.
        for (const std::string& key : load.keys)
            if (std::find(load.asset->m_Loaded.begin(), load.asset->m_Loaded.end(), key) == load.asset->m_Loaded.end())
                load.asset->m_Loaded.push_back(key);
        load.completion();
    }
    return static_cast<int>(loads.size());
}

void PlayerItemsChangeStatus(int status, const MediaError& error)
{
    // Works on a copy because observers may make or destroy items on the way. IsListed skips those
    // gone in the meantime, and items made during the loop are not visited.
    std::vector<PlayerItem*> items = LiveList<PlayerItem>();
    for (PlayerItem* item : items)
        if (IsListed(item))
            item->SetStatus(static_cast<PlayerItem::Status>(status), error);
}

void AdvancePlayers(double seconds)
{
    // Copied for the same reason: the notification at the end of an item may lead a handler to
    // destroy players.
    std::vector<Player*> players = LiveList<Player>();
    for (Player* player : players)
        if (IsListed(player))
            player->Advance(seconds);
}
}
}
