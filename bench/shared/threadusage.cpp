/*
 * Reads the kernel's counters for the calling thread alone, user and system time summed into
 * milliseconds.
 */
#include "threadusage.h"

#include <sys/resource.h>

ThreadUsage ThreadUsage::Now()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000,
            usage.ru_nvcsw, usage.ru_nivcsw};
}
