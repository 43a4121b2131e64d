#pragma once

namespace ios
{
// The signals that ask a program to quit: SIGTERM, SIGINT and SIGHUP. Once
// the handlers are installed, the first of them is only noted, so that the
// program's loop can find it (ReceivedQuitSignal) and end as at a quit of its
// own: its saves written, its outputs finished or their copies removed. A
// second one ends the process at once, as the signal would have without a
// handler. The handler only stores the signal's number in a lock-free atomic
// (async-signal-safe); nothing else runs inside it.
void InstallQuitSignalHandlers();
// The first quit signal received since the handlers were installed; 0 when none.
int ReceivedQuitSignal();
// "SIGTERM", "SIGINT", "SIGHUP"; "signal" for any other number.
const char* QuitSignalName(int signo);
// The exit status of a program that a quit signal ended before its own quit
// could run: 128 + the signal's number, as the shell reports a process the
// signal killed.
inline int QuitSignalStatus(int signo) { return 128 + signo; }
// For tests: the default handlers again, and no signal noted.
void RemoveQuitSignalHandlers();
}
