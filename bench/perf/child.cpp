/*
 * Forks and execs programs, then collects each one's exit status, CPU time and peak memory through
 * wait4(). spawn() returns a Child whose pid stays a zombie after exit until reap() takes it. With
 * captured output, readAll() has to drain the pipe before reap(), or a child that fills it would
 * block and never end.
 */
#include "child.h"

#include "support/processinfo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace Perf {

Child spawn(const std::vector<std::string> &args, const std::string &dir, bool captureOutput,
            bool quiet)
{
    int pipeFds[2] = {-1, -1};
    if (captureOutput && pipe(pipeFds) != 0)
        std::exit(2);
    // These pointers borrow the strings in args, and execv() needs the null at the end.
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    Child child;
    // Taken before fork(), so times counted from here include the fork and exec.
    child.started = Clock::now();
    child.pid = fork();
    if (child.pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(127);
        if (captureOutput) {
            dup2(pipeFds[1], STDOUT_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            if (!captureOutput)
                dup2(null, STDOUT_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (captureOutput) {
        // While the parent held this write end, readAll() would never see end of file.
        close(pipeFds[1]);
        child.out = pipeFds[0];
    }
    return child;
}

Ended reap(const Child &child)
{
    Ended e;
    rusage usage{};
    wait4(child.pid, &e.status, 0, &usage);
    e.cpuSeconds = cpuSeconds(usage);
    // Linux gives ru_maxrss in KiB: 51200 becomes 50.0 MiB.
    e.maxRssMiB = double(usage.ru_maxrss) / 1024.0;
    return e;
}

bool succeeded(const Ended &e)
{
    return WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0;
}

bool ended(const Child &child)
{
    // With WNOHANG, si_pid stays 0 while the child still runs; a failing waitid() counts as ended.
    siginfo_t info{};
    return waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(fd);
    return text;
}

int run(const std::vector<std::string> &argv, bool quiet)
{
    const Ended e = reap(spawn(argv, {}, false, quiet));
    return WIFEXITED(e.status) ? WEXITSTATUS(e.status) : 128;
}

double cpuSeconds(const rusage &usage)
{
    // 1 s + 0 s and 700000 µs + 600000 µs give 2.3 s.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string self()
{
    return QFile::encodeName(ProcessInfo::ExecutablePath()).toStdString();
}

} // namespace Perf
