/*
 * Plays one full-screen movie while the engine is paused. initAndPlay pauses and schedules
 * actuallyStartTheMovie, which makes the player, registers the observers and puts the holder view
 * over the root view. The end of playback, a touch, a failed start and destruction all lead to
 * finish, which takes this down and resumes the engine. The current-movie slot is separate:
 * initAndPlay does not fill it, and a touch ends the movie only through it.
 */
#include "shell/Classes/MPVideoContext.h"
#include "platform/ios/Host.h"
#include "input/ShellViewHost.h"
#include "playerservices/PlayerPause.h"

namespace
{
// Not owned. The destructor runs finish, which empties the slot if it holds that context, so no
// dangling pointer stays behind.
MPVideoContext* g_CurrentMovie = nullptr;
}

MPVideoContext* GetCurrentMovieContext()
{
    return g_CurrentMovie;
}

void SetCurrentMovieContext(MPVideoContext* context)
{
    g_CurrentMovie = context;
}

void FinishCurrentMovie()
{
    if (g_CurrentMovie != nullptr)
        g_CurrentMovie->finish();
}

MovieHolderView::MovieHolderView(ios::PeripheralView& movieView, bool cancelOnTouch)
    : m_MovieView(movieView), m_CancelOnTouch(cancelOnTouch)
{
    ios::Rect2D bounds = GetShellViewHost().RootViewBounds();
    SetFrame(bounds);
    m_MovieView.SetFrame(bounds);
    m_MovieView.SetSuperview(this);
}

MovieHolderView::~MovieHolderView()
{
    // Detaches the movie view only while it is still in this holder; it may have been moved to
    // another parent.
    if (m_MovieView.Superview() == this)
        m_MovieView.RemoveFromSuperview();
}

void MovieHolderView::touchesEnded()
{
    // finish can destroy this very holder, so nothing may follow the call.
    if (m_CancelOnTouch && g_CurrentMovie != nullptr)
        g_CurrentMovie->finish();
}

void MovieHolderView::onQuarnUpdateViewLayout()
{
    ios::Rect2D bounds = GetShellViewHost().RootViewBounds();
    m_MovieView.SetFrame(bounds);
    SetFrame(bounds);
}

MPVideoContext::MPVideoContext() = default;

MPVideoContext::~MPVideoContext()
{
    finish();
    CancelScheduledStart();
}

void MPVideoContext::initAndPlay(const std::string& url, const ios::Color& bgColor, int64_t controlMode,
                                 int64_t scalingMode, bool cancelOnTouch)
{
    SetPlayerPause(kPlayerPaused);
    // An earlier movie of this context is taken down here without finish, which would resume the
    // engine and clear the current slot in between.
    CancelScheduledStart();
    RemoveObservations();
    if (m_MovieHolderView)
        m_MovieHolderView->RemoveFromSuperview();
    // The holder goes before the player, because its destructor still uses the player's view.
    m_MovieHolderView.reset();
    m_MoviePlayer.reset();
    m_ControlMode = controlMode;
    m_ScalingMode = scalingMode;
    m_BgColor = bgColor;
    m_CancelOnTouch = cancelOnTouch;
    m_Playing = true;

    // Without a host there is no run loop to wait for, so the movie starts at once.
    ios::Host* host = ios::Host::Current();
    if (host == nullptr)
    {
        actuallyStartTheMovie(url);
        return;
    }
    m_ScheduledHost = host;
    // The lambda copies the URL, which the caller may drop, but holds a bare this; the timer must
    // therefore be cancelled before the context dies.
    m_StartTimer = host->MainRunLoop().PerformAfterDelay(0.0, [this, url]() {
        // The timer has fired, so its id is cleared first; a finish during a failed start then has
        // nothing to cancel.
        m_StartTimer = 0;
        actuallyStartTheMovie(url);
    });
}

void MPVideoContext::actuallyStartTheMovie(const std::string& url)
{
    m_MoviePlayer = ios::MoviePlayerController::Create(url);
    if (!m_MoviePlayer)
    {
        // Nothing will ever finish a movie that never started: end it now
        // rather than leave the engine paused.
        finish();
        return;
    }
    m_MoviePlayer->backgroundColor = m_BgColor;
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->controlStyle = m_ControlMode;
    m_MoviePlayer->scalingMode = m_ScalingMode;
    m_MoviePlayer->Play();

    if (ios::Host* host = ios::Host::Current())
    {
        // Remembered so that removal goes to the same host's notification center.
        m_ObservedHost = host;
        ios::NotificationCenter& center = host->DefaultCenter();
        const void* player = m_MoviePlayer.get();
        center.AddObserver(this, ios::kMoviePlayerPlaybackDidFinishNotification, player,
                           [this](const ios::Notification&) { moviePlayBackDidFinish(); });
        center.AddObserver(this, ios::kMoviePlayerDidExitFullscreenNotification, player,
                           [this](const ios::Notification&) { moviePlayBackDidFinish(); });
        center.AddObserver(this, ios::kAudioSessionRouteChangeNotification, nullptr,
                           [this](const ios::Notification&) { audioRouteChanged(); });
    }
    m_MovieHolderView = std::make_unique<MovieHolderView>(m_MoviePlayer->View(), m_CancelOnTouch);
    GetShellViewHost().AddToRootView(*m_MovieHolderView);
}

void MPVideoContext::moviePlayBackDidFinish()
{
    finish();
}

void MPVideoContext::audioRouteChanged()
{
    // Playback stops when the route changes; keep the movie going.
    if (m_MoviePlayer)
        m_MoviePlayer->Play();
}

void MPVideoContext::finish()
{
    // A movie finished before its delayed start must not start afterwards. Calling finish again
    // does nothing more.
    CancelScheduledStart();
    // The observers go before Stop, so a finish notification it causes cannot come back into this
    // method.
    if (m_MoviePlayer)
        RemoveObservations();
    if (m_MovieHolderView)
        m_MovieHolderView->RemoveFromSuperview();
    m_MovieHolderView.reset();
    if (m_MoviePlayer)
    {
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
        m_MoviePlayer.reset();
    }
    if (g_CurrentMovie == this)
        g_CurrentMovie = nullptr;
    // Only the end of this movie's play resumes the engine, and only while
    // it still is in the movie's pause state.
    if (m_Playing && GetPlayerPause() == kPlayerPaused)
        SetPlayerPause(kPlayerRunning);
    // A later finish, such as the destructor's, now leaves a pause set by someone else alone.
    m_Playing = false;
}

void MPVideoContext::RemoveObservations()
{
    // The pointers are compared before use, so a host that is no longer current is forgotten, not
    // called.
    if (m_ObservedHost != nullptr && m_ObservedHost == ios::Host::Current())
        m_ObservedHost->DefaultCenter().RemoveObserver(this);
    m_ObservedHost = nullptr;
}

void MPVideoContext::CancelScheduledStart()
{
    // An id of 0 means no start is pending.
    if (m_StartTimer != 0 && m_ScheduledHost != nullptr && m_ScheduledHost == ios::Host::Current())
        m_ScheduledHost->MainRunLoop().Cancel(m_StartTimer);
    m_StartTimer = 0;
    m_ScheduledHost = nullptr;
}
