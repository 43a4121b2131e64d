#pragma once
#include "platform/ios/PeripheralView.h"
#include <memory>
#include <string>
#include <vector>

namespace ios
{
// Posted by a movie player (object: the player) when playback ends or the
// user leaves full screen, and by the audio session (object: none) when the
// audio route changes (e.g. headphones unplugged).
extern const char* const kMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMoviePlayerDidExitFullscreenNotification;
extern const char* const kAudioSessionRouteChangeNotification;

struct Color
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A full-screen movie player stand-in: records what it is told and plays
// until the injection API ends the movie.
class MoviePlayerController
{
public:
    enum class State { Stopped, Playing, Paused };

    // None for an empty URL.
    static std::unique_ptr<MoviePlayerController> Create(const std::string& url);
    // Players alive now, oldest first.
    static const std::vector<MoviePlayerController*>& Live();
    // Players created since the process started.
    static int CreatedCount();

    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    const std::string& URL() const { return m_URL; }
    void PrepareToPlay() { ++m_PrepareCount; }
    int PrepareCount() const { return m_PrepareCount; }
    void Play() { m_State = State::Playing; ++m_PlayCount; }
    void Pause() { if (m_State == State::Playing) m_State = State::Paused; }
    void Stop() { m_State = State::Stopped; ++m_StopCount; }
    State GetState() const { return m_State; }
    int PlayCount() const { return m_PlayCount; }
    int StopCount() const { return m_StopCount; }

    int64_t controlStyle = 0;
    int64_t scalingMode = 0;
    // Colour of the view behind the movie.
    Color backgroundColor;

    PeripheralView& View() { return m_View; }

private:
    explicit MoviePlayerController(std::string url);

    std::string m_URL;
    State m_State = State::Stopped;
    int m_PrepareCount = 0;
    int m_PlayCount = 0;
    int m_StopCount = 0;
    PeripheralView m_View;
};

namespace Inject
{
// Every playing movie reaches its end: it stops and posts did-finish.
void MoviePlaybackEnded();
// The user leaves full screen in every live player.
void MovieExitedFullscreen();
void AudioRouteChanged();
}
}
