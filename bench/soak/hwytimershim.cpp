// Preloaded only under valgrind: libhwy (loaded with FFmpeg's libavcodec) measures its timer
// with RDTSCP when it is loaded, which valgrind 3.19 cannot run on CPUs that lack it, although
// its own CPUID says they have it. Our own code never times anything with libhwy.
#include <cstdint>

namespace hwy::platform {

std::uint64_t TimerResolution();

std::uint64_t TimerResolution()
{
    return 1;
}

} // namespace hwy::platform
