/*
 * Takes one MPVideoContext from start to finish and watches the engine's pause state, which the
 * context shares with other code. Start stores the context as the current movie and calls
 * initAndPlay, which pauses the engine at once, while the player appears only after RunLoop has
 * run the queued turn. Each test then ends, disturbs or forestalls the movie and checks that the
 * engine resumes exactly when the context's own pause is the one to undo.
 */
#include "tests/shell/Classes/PeripheryTestSupport.h"
#include "platform/ios/MoviePlayer.h"
#include "shell/Classes/MPVideoContext.h"

namespace
{
class MovieTest : public PeripheryTest
{
protected:
    void TearDown() override
    {
        // The current-movie pointer refers to a member of this fixture, so it is cleared before
        // that member is destroyed and cannot dangle into the next test.
        SetCurrentMovieContext(nullptr);
        PeripheryTest::TearDown();
    }
    // Starts a movie as the engine's movie entry would: a context stored as
    // the current movie.
    void Start(bool cancelOnTouch = false)
    {
        SetCurrentMovieContext(&context);
        context.initAndPlay("file:///movie.mp4", ios::Color{0, 0, 0, 1}, 1, 2, cancelOnTouch);
    }

    MPVideoContext context;
};

TEST_F(MovieTest, PlaysOnTheNextTurnWithTheEnginePausedAndResumesWhenItEnds)
{
    Start();
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    EXPECT_EQ(context.moviePlayer(), nullptr) << "started on the next run-loop turn";
    RunLoop();
    ios::MoviePlayerController* player = context.moviePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->URL(), "file:///movie.mp4");
    EXPECT_EQ(player->PrepareCount(), 1);
    EXPECT_EQ(player->controlStyle, 1);
    EXPECT_EQ(player->scalingMode, 2);
    EXPECT_EQ(player->backgroundColor, (ios::Color{0, 0, 0, 1}));
    MovieHolderView* holder = context.movieHolderView();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Superview(), m_View.RootViewToken());
    EXPECT_EQ(holder->Frame(), m_View.RootViewBounds());
    EXPECT_EQ(player->View().Superview(), holder);

    // The new bounds reach the holder through its layout callback, and the player's view follows
    // to the same 480 by 320.
    m_View.mainBounds = ios::Rect2D{0, 0, 480, 320};
    holder->onQuarnUpdateViewLayout();
    EXPECT_EQ(holder->Frame(), (ios::Rect2D{0, 0, 480, 320}));
    EXPECT_EQ(player->View().Frame(), (ios::Rect2D{0, 0, 480, 320}));

    // Ending releases the player and its holder, so the local pointers taken above must not be
    // used past this point.
    ios::Inject::MoviePlaybackEnded();
    EXPECT_EQ(context.moviePlayer(), nullptr);
    EXPECT_EQ(context.movieHolderView(), nullptr);
    EXPECT_EQ(GetCurrentMovieContext(), nullptr);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(ios::MoviePlayerController::Live().empty());
}

TEST_F(MovieTest, WaysAMovieFinishes)
{
    enum Way { kExitFullscreen, kTouchAllowed, kResignActive };
    // The same context is started again on each pass, so this also shows that a finished context
    // can play another movie.
    for (Way way : {kExitFullscreen, kTouchAllowed, kResignActive})
    {
        Start(way == kTouchAllowed);
        RunLoop();
        ASSERT_NE(context.moviePlayer(), nullptr);
        if (way == kExitFullscreen)
            ios::Inject::MovieExitedFullscreen();
        else if (way == kTouchAllowed)
            context.movieHolderView()->touchesEnded();
        else
            FinishCurrentMovie();
        EXPECT_EQ(context.moviePlayer(), nullptr) << way;
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning) << way;
    }
}

TEST_F(MovieTest, TouchWithoutCancelOnTouchKeepsPlaying)
{
    Start(false);
    RunLoop();
    context.movieHolderView()->touchesEnded();
    EXPECT_NE(context.moviePlayer(), nullptr);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
}

TEST_F(MovieTest, AudioRouteChangeKeepsThePlayerGoing)
{
    Start();
    RunLoop();
    ios::MoviePlayerController* player = context.moviePlayer();
    player->Pause();
    ios::Inject::AudioRouteChanged();
    EXPECT_EQ(player->GetState(), ios::MoviePlayerController::State::Playing);
    // One play came from the start, the second from the route change after the pause.
    EXPECT_EQ(player->PlayCount(), 2);
}

TEST_F(MovieTest, FinishAfterSomethingElseResumedTheEngineDoesNotResumeAgain)
{
    Start();
    RunLoop();
    SetPlayerPause(kPlayerRunning);
    SetPlayerPause(1);  // some other state, set by something else
    // Finishing resumes only from the movie's own pause, so the state 1 stays as it is.
    FinishCurrentMovie();
    EXPECT_EQ(GetPlayerPause(), 1);
    SetPlayerPause(kPlayerRunning);
}

TEST_F(MovieTest, FinishedContextDoesNotResumeAPauseMadeLater)
{
    Start();
    RunLoop();
    FinishCurrentMovie();
    ASSERT_EQ(GetPlayerPause(), kPlayerRunning);
    SetPlayerPause(kPlayerPaused);  // e.g. an interstitial covers the game
    // The first finish gave up the context's claim on the pause, so this one must leave the engine
    // paused.
    context.finish();               // a second finish, as on destruction
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
}

TEST_F(MovieTest, FinishBeforeTheMovieStartedCancelsTheStart)
{
    Start();
    // The start is still queued here; without a cancel, the RunLoop below would carry it out.
    FinishCurrentMovie();  // the application resigns active at once
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    RunLoop();
    EXPECT_EQ(context.moviePlayer(), nullptr) << "no movie over a running engine";
}

TEST_F(MovieTest, PlayerThatCannotBeMadeResumesTheEngine)
{
    SetCurrentMovieContext(&context);
    // The engine is paused before it is known that no player can be made, so the failing turn has
    // to resume it; no movie end would ever do so.
    context.initAndPlay("", ios::Color{}, 0, 0, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    RunLoop();
    EXPECT_EQ(context.moviePlayer(), nullptr);
    EXPECT_EQ(context.movieHolderView(), nullptr);
    EXPECT_EQ(GetCurrentMovieContext(), nullptr);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}
}
