#pragma once

// Full-screen movie playback. Main thread.

// Ends the movie that is playing, if any (the application is about to
// resign active). Movie playback is not part of this build yet, so no movie
// is ever current and there is nothing to end.
void FinishCurrentMovie();
