#pragma once
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The id of a process that has ended (and been reaped): a writer that is
// gone, for the tests of what counts as a dead writer's copy.
inline long EndedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return long(child);
}
