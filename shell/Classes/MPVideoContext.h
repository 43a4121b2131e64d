#pragma once
#include "platform/ios/MoviePlayer.h"
#include "platform/ios/RunLoop.h"
#include <memory>
#include <string>

namespace ios
{
class Host;
}

// The view that holds a full-screen movie's view over the root view; a touch
// ends the movie when cancelling by touch is allowed.
class MovieHolderView : public ios::PeripheralView
{
public:
    MovieHolderView(ios::PeripheralView& movieView, bool cancelOnTouch);
    ~MovieHolderView() override;

    void touchesBegan() {}
    void touchesMoved() {}
    void touchesEnded();
    void touchesCancelled() {}
    // After the root view's layout: movie view and holder take its bounds.
    void onQuarnUpdateViewLayout();

    ios::PeripheralView& movieView() { return m_MovieView; }
    bool cancelOnTouch() const { return m_CancelOnTouch; }

private:
    ios::PeripheralView& m_MovieView;
    bool m_CancelOnTouch;
};

// A full-screen movie over the main view. The engine is paused while it
// plays and resumed when it finishes, unless something else resumed it
// meanwhile. Main thread only.
class MPVideoContext
{
public:
    MPVideoContext();
    // Finishes the movie.
    ~MPVideoContext();
    MPVideoContext(const MPVideoContext&) = delete;
    MPVideoContext& operator=(const MPVideoContext&) = delete;

    // Pauses the engine and starts the movie on the next run-loop turn.
    void initAndPlay(const std::string& url, const ios::Color& bgColor, int64_t controlMode, int64_t scalingMode,
                     bool cancelOnTouch);
    void actuallyStartTheMovie(const std::string& url);
    void moviePlayBackDidFinish();
    void audioRouteChanged();
    void finish();

    ios::MoviePlayerController* moviePlayer() const { return m_MoviePlayer.get(); }
    MovieHolderView* movieHolderView() const { return m_MovieHolderView.get(); }

private:
    void RemoveObservations();
    void CancelScheduledStart();

    std::unique_ptr<ios::MoviePlayerController> m_MoviePlayer;
    std::unique_ptr<MovieHolderView> m_MovieHolderView;
    int64_t m_ControlMode = 0;
    int64_t m_ScalingMode = 0;
    ios::Color m_BgColor;
    bool m_CancelOnTouch = false;
    // True from initAndPlay until finish: only a movie that has not finished
    // yet ends the engine's pause.
    bool m_Playing = false;
    ios::Host* m_ObservedHost = nullptr;
    ios::Host* m_ScheduledHost = nullptr;
    ios::RunLoop::TimerID m_StartTimer = 0;
};

// The movie that FinishCurrentMovie ends; the context stays owned by whoever
// made it. Finishing a context clears the slot when it holds that context.
MPVideoContext* GetCurrentMovieContext();
void SetCurrentMovieContext(MPVideoContext* context);

// Finishes the current movie, if any (the application will resign active).
void FinishCurrentMovie();
