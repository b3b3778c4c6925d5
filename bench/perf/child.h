#pragma once

#include "clock.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Child processes, measured from outside: fork/exec timestamps and wait4() rusage.
namespace Perf {

struct Child
{
    pid_t pid = -1;
    Clock::time_point started;
    int out = -1; // read end of its stdout, when captured
};

// Starts argv[0] (a full path) in dir (or here, when empty); quiet sends its stderr, and its
// stdout unless captured, to /dev/null.
Child spawn(const std::vector<std::string> &argv, const std::string &dir, bool captureOutput,
            bool quiet);

struct Ended
{
    int status = -1;
    double cpuSeconds = 0;
    double maxRssMiB = 0;
};

Ended reap(const Child &child);

// Whether it exited by itself with status 0.
bool succeeded(const Ended &e);

// Whether the child has ended, leaving it to be reaped.
bool ended(const Child &child);

// Reads fd to its end and closes it.
std::string readAll(int fd);

// Runs argv to its end: its exit status, 128 when it did not exit by itself.
int run(const std::vector<std::string> &argv, bool quiet = true);

double cpuSeconds(const rusage &usage);

// This executable's path, for running its other modes in processes of their own.
std::string self();

} // namespace Perf
