#pragma once

// What the calling thread has used so far: its CPU time, the times it waited (for the X server,
// for the next event) and the times the system took the CPU away from it.
struct ThreadUsage
{
    double cpuMs = 0;
    long waited = 0;
    long preempted = 0;

    static ThreadUsage Now();
    ThreadUsage operator-(const ThreadUsage &before) const
    {
        return {cpuMs - before.cpuMs, waited - before.waited, preempted - before.preempted};
    }
};
