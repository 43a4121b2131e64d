#pragma once
#include "platform/ios/CaptureDevice.h"
#include "platform/ios/PeripheralView.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ios
{
namespace Inject
{
int CompleteAssetLoads();
}

// Posted by a player item (object: the item) when it plays to its end.
extern const char* const kPlayerItemDidPlayToEndTimeNotification;

// Time zero (value 0, timescale 1, valid).
MediaTime MediaTimeZero();
// A time of whole seconds at a timescale, rounded to the nearest value.
MediaTime MediaTimeFromSeconds(double seconds, int32_t timescale);
// -1, 0 or 1 by the times' values in seconds; an invalid time is earlier
// than every valid one.
int CompareMediaTime(const MediaTime& a, const MediaTime& b);

// A failure: what went wrong and why.
struct MediaError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// What an asset at a URL holds; tests set it before the asset is loaded.
struct MediaAssetInfo
{
    MediaTime duration = MediaTime::Make(300, 30);
    bool hasVideo = true;
    Size2D naturalSize{640, 480};
    int audioTracks = 1;
    bool playable = true;
    // A key whose loading fails (empty: none), with its error.
    std::string failingKey;
    MediaError keyError;
    // Frames a reader gives, in order (default: 30 per second over the duration).
    std::vector<MediaTime> frameTimes;
    // Set: a reader cannot be made for the asset.
    bool readerFails = false;
    MediaError readerError;
    // Set: the reader cannot take the video output.
    bool readerRejectsOutput = false;
};

struct AssetTrack
{
    int32_t trackID = 0;
    std::string mediaType;
    Size2D naturalSize;
};

// A media asset at a URL; key loading completes when the injection API says so.
class Asset : public std::enable_shared_from_this<Asset>
{
public:
    enum KeyStatus { kUnknown = 0, kLoading = 1, kLoaded = 2, kFailed = 3, kCancelled = 4 };

    // None for an empty URL.
    static std::shared_ptr<Asset> MakeURLAsset(const std::string& url);
    static int LiveCount();
    ~Asset();

    const std::string& URL() const { return m_URL; }
    bool IsFileURL() const;
    const MediaAssetInfo& Info() const { return m_Info; }
    std::vector<AssetTrack> TracksWithMediaType(const std::string& mediaType) const;
    MediaTime Duration() const { return m_Info.duration; }
    bool Playable() const { return m_Info.playable; }

    // The completion runs on the thread that completes the loading.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    KeyStatus StatusOfValueForKey(const std::string& key, MediaError* error) const;

private:
    friend int Inject::CompleteAssetLoads();
    Asset(std::string url, MediaAssetInfo info);
    std::string m_URL;
    MediaAssetInfo m_Info;
    std::vector<std::string> m_Loaded;
};

// Parameters of one audio track in an audio mix.
struct AudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1.0f;
    MediaTime atTime;
};

// Key-value observers of one property: called with the new value on a change
// (and at once when asked for the initial value).
template <class T> class Observable
{
public:
    using Handler = std::function<void(const T&)>;
    void Add(const void* observer, Handler handler) { m_Observers.push_back({observer, std::move(handler)}); }
    void Remove(const void* observer)
    {
        for (size_t i = 0; i < m_Observers.size();)
            if (m_Observers[i].first == observer)
                m_Observers.erase(m_Observers.begin() + i);
            else
                ++i;
    }
    bool Has(const void* observer) const
    {
        for (const auto& entry : m_Observers)
            if (entry.first == observer)
                return true;
        return false;
    }
    size_t Count() const { return m_Observers.size(); }
    void Notify(const T& value)
    {
        auto observers = m_Observers;
        for (auto& entry : observers)
            if (Has(entry.first))
                entry.second(value);
    }

private:
    std::vector<std::pair<const void*, Handler>> m_Observers;
};

class PlayerItem
{
public:
    enum Status { kStatusUnknown = 0, kStatusReadyToPlay = 1, kStatusFailed = 2 };

    static std::shared_ptr<PlayerItem> Make(std::shared_ptr<Asset> asset);
    static const std::vector<PlayerItem*>& Live();
    ~PlayerItem();

    const std::shared_ptr<Asset>& GetAsset() const { return m_Asset; }
    Status GetStatus() const { return m_Status; }
    const MediaError& Error() const { return m_Error; }
    MediaTime Duration() const;
    void SetAudioMix(std::vector<AudioMixInputParameters> mix) { m_AudioMix = std::move(mix); }
    const std::vector<AudioMixInputParameters>& AudioMix() const { return m_AudioMix; }

    // Observers of "status".
    Observable<Status> statusObservers;
    void SetStatus(Status status, const MediaError& error = MediaError());

private:
    explicit PlayerItem(std::shared_ptr<Asset> asset);
    std::shared_ptr<Asset> m_Asset;
    Status m_Status = kStatusUnknown;
    MediaError m_Error;
    std::vector<AudioMixInputParameters> m_AudioMix;
};

class Player
{
public:
    explicit Player(std::shared_ptr<PlayerItem> item);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    static const std::vector<Player*>& Live();

    const std::shared_ptr<PlayerItem>& CurrentItem() const { return m_Item; }
    void ReplaceCurrentItem(std::shared_ptr<PlayerItem> item);
    // Observers of "currentItem" (null when none).
    Observable<PlayerItem*> currentItemObservers;

    float Rate() const { return m_Rate; }
    void SetRate(float rate) { m_Rate = rate; }
    void Play() { m_Rate = 1.0f; }
    void Pause() { m_Rate = 0.0f; }
    MediaTime CurrentTime() const { return m_Time; }
    void SeekTo(const MediaTime& time);
    int SeekCount() const { return m_SeekCount; }

    bool allowsExternalPlayback = true;

    // Moves the playing time on; at the item's end the player stops and the
    // item posts did-play-to-end.
    void Advance(double seconds);

private:
    std::shared_ptr<PlayerItem> m_Item;
    float m_Rate = 0.0f;
    MediaTime m_Time = MediaTimeZero();
    int m_SeekCount = 0;
};

// The shared audio session: records activation.
class AudioSession
{
public:
    static AudioSession& Shared();
    void SetActive(bool active) { m_Active = active; }
    bool IsActive() const { return m_Active; }

private:
    bool m_Active = false;
};

// One decoded frame handed out by a reader; owns a reference to its pixels.
using SampleBufferRef = std::shared_ptr<SampleBuffer>;

class AssetReaderTrackOutput
{
public:
    AssetReaderTrackOutput(AssetTrack track, uint32_t pixelFormat) : m_Track(track), m_PixelFormat(pixelFormat) {}
    const AssetTrack& Track() const { return m_Track; }
    uint32_t PixelFormat() const { return m_PixelFormat; }
    bool alwaysCopiesSampleData = true;
    // The next frame, or none once the reader is no longer reading.
    SampleBufferRef CopyNextSampleBuffer();

private:
    friend class AssetReader;
    AssetTrack m_Track;
    uint32_t m_PixelFormat;
    class AssetReader* m_Reader = nullptr;
};

class AssetReader
{
public:
    enum Status { kUnknown = 0, kReading = 1, kCompleted = 2, kFailed = 3, kCancelled = 4 };

    // None (and the error) when the asset cannot be read.
    static std::unique_ptr<AssetReader> Make(std::shared_ptr<Asset> asset, MediaError* error);
    static const std::vector<AssetReader*>& Live();
    ~AssetReader();
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    MediaTime timeRangeStart, timeRangeDuration;
    bool CanAddOutput(const AssetReaderTrackOutput& output) const;
    void AddOutput(AssetReaderTrackOutput* output);
    bool StartReading();
    void CancelReading();
    Status GetStatus() const { return m_Status; }
    const MediaError& Error() const { return m_Error; }
    // Frames handed out so far.
    int FramesRead() const { return m_Next; }

private:
    friend class AssetReaderTrackOutput;
    explicit AssetReader(std::shared_ptr<Asset> asset);
    SampleBufferRef Next();

    std::shared_ptr<Asset> m_Asset;
    AssetReaderTrackOutput* m_Output = nullptr;
    Status m_Status = kUnknown;
    MediaError m_Error;
    int m_Next = 0;
};

// The layer of a view that shows a player.
struct PlayerLayer
{
    std::shared_ptr<Player> player;
};

namespace Inject
{
// What the asset at a URL holds from now on.
void SetMediaAsset(const std::string& url, const MediaAssetInfo& info);
void ResetMediaAssets();
// Completes every pending key load (on the calling thread); answers how many.
int CompleteAssetLoads();
// Every live item takes the status (and error).
void PlayerItemsChangeStatus(int status, const MediaError& error = MediaError());
// Every playing player moves on by the seconds.
void AdvancePlayers(double seconds);
}
}
