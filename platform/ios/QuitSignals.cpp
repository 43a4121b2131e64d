#include "platform/ios/QuitSignals.h"
#include <atomic>
#include <csignal>
#include <cstring>

namespace ios
{
namespace
{
const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_Received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores into a lock-free atomic");

void OnQuitSignal(int signo)
{
    int none = 0;
    if (g_Received.compare_exchange_strong(none, signo))
        return;
    // The second quit signal: the process ends of it, at once. The signal is
    // blocked while its handler runs, so the raised one arrives as the
    // handler returns, with the default action.
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}
} // namespace

void InstallQuitSignalHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int signo : kQuitSignals)
        sigaddset(&action.sa_mask, signo);
    // Interrupted system calls go on: the loop finds the noted signal at its
    // next turn.
    action.sa_flags = SA_RESTART;
    for (int signo : kQuitSignals)
        sigaction(signo, &action, nullptr);
}

int ReceivedQuitSignal()
{
    return g_Received.load();
}

const char* QuitSignalName(int signo)
{
    switch (signo)
    {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

void RemoveQuitSignalHandlers()
{
    for (int signo : kQuitSignals)
        std::signal(signo, SIG_DFL);
    g_Received.store(0);
}
} // namespace ios
