#pragma once
// Finalisation of what is still alive at the end of a run.

namespace mrt
{
// Runs the finalisers of every object that still has one to run, collected or
// still reachable: the clean-up at the end of a run, so that the engine values
// managed wrappers own are freed. A live object is finalised once and stays
// usable as managed memory; neither a later collection nor a second call runs
// its finaliser again. Only on the main thread (others get 0). Answers how
// many ran.
int RunAllFinalizers();
} // namespace mrt
