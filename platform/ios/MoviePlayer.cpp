/*
 * Keeps a registry of the live movie players and turns injected events into notifications on the
 * current host's centre. A player joins the registry in its constructor and leaves it in its
 * destructor, so a listed pointer can be used. Without a current host the injected events do
 * nothing, not even stop a playing movie.
 */
#include "platform/ios/MoviePlayer.h"
#include "platform/ios/Host.h"
#include <algorithm>

namespace ios
{
const char* const kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace
{
std::vector<MoviePlayerController*>& LivePlayers()
{
    static std::vector<MoviePlayerController*> players;
    return players;
}
// Never lowered, so it can exceed the number of live players.
int g_Created = 0;

void PostFromPlayers(const char* name, bool onlyPlaying)
{
    Host* host = Host::Current();
    if (host == nullptr)
        return;
    // Handlers may destroy players: post to a copy that is checked again.
    std::vector<MoviePlayerController*> players = LivePlayers();
    for (MoviePlayerController* player : players)
    {
        auto& live = LivePlayers();
        // If A's handler destroys B, the copy still holds B's pointer; the search compares
        // addresses only and skips B without touching it.
        if (std::find(live.begin(), live.end(), player) == live.end())
            continue;
        if (onlyPlaying)
        {
            if (player->GetState() != MoviePlayerController::State::Playing)
                continue;
            // Stopped before posting, so handlers already see the Stopped state and may call
            // Play() again.
            player->Stop();
        }
        host->DefaultCenter().Post(name, player);
    }
}
}

MoviePlayerController::MoviePlayerController(std::string url) : m_URL(std::move(url))
{
    LivePlayers().push_back(this);
    ++g_Created;
}

MoviePlayerController::~MoviePlayerController()
{
    auto& live = LivePlayers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::unique_ptr<MoviePlayerController> MoviePlayerController::Create(const std::string& url)
{
    if (url.empty())
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<MoviePlayerController>(new MoviePlayerController(url));
}

const std::vector<MoviePlayerController*>& MoviePlayerController::Live()
{
    return LivePlayers();
}

int MoviePlayerController::CreatedCount()
{
    return g_Created;
}

namespace Inject
{
void MoviePlaybackEnded()
{
    PostFromPlayers(kMoviePlayerPlaybackDidFinishNotification, true);
}

void MovieExitedFullscreen()
{
    // Paused and stopped players post too, and their state stays as it is.
    PostFromPlayers(kMoviePlayerDidExitFullscreenNotification, false);
}

void AudioRouteChanged()
{
    if (Host* host = Host::Current())
        host->DefaultCenter().Post(kAudioSessionRouteChangeNotification, nullptr);
}
}
}
