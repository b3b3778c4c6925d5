// Performance benchmark of Sumiro on a real X server (run it under Xvfb with
// QT_QPA_PLATFORM=xcb). Modes:
//   all --program P --floor F [--runs N] [--clipgen G --svg-dir D]
//       [--only start,run,inprocess,clips]
//       everything below, N times where it makes sense, then the table of medians
//   inprocess              the real main window in this process: catalogue, click to frame,
//                          frames painted and how late, time on screen, peak RSS, idle CPU
//   write-clip N FILE      writes clip N through the catalogue (what mpv is given)
//   grab PNG               the screen as the harness sees it
// Figures that need a process of their own (start-up, whole-run CPU, mpv) are measured from
// outside: fork/exec timestamps, wait4() rusage and the X server's pixels.
#include "catalogue.h"
#include "fmain.h"
#include "mediaplayer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Args = std::vector<std::string>;

constexpr int kClipFrames = 150; // 5 s at 30 fps
constexpr int kClipKa = 6;       // カ, list position 5
constexpr int kWindowWidth = 643;
constexpr int kWindowHeight = 567;
constexpr double kLateMs = 20; // a frame painted later than this after its due time is late
constexpr int kIdleMs = 10000; // quiet time after a showing, for the idle CPU

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuSeconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- In-process figures ------------------------------------------------------------------

long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// Lets VmHWM measure the peak from now on.
void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the event loop until it is quit or timeoutMs have passed; no polling, which would take a
// core from the program (and CPU time from the idle figure).
void runEventLoop(QEventLoop &loop, int timeoutMs)
{
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the player's completion notification, which the main window has handled by then.
bool waitForCompletion(TForm1 &form, int timeoutMs)
{
    QEventLoop loop;
    QObject::connect(form.MediaPlayer1, &TMediaPlayer::notified, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    runEventLoop(loop, timeoutMs);
    return form.Button1->isEnabled();
}

// CPU time of the whole process (all its threads) over ms of nothing but the event loop.
double idleCpuMs(int ms)
{
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    QEventLoop loop;
    runEventLoop(loop, ms);
    getrusage(RUSAGE_SELF, &after);
    return (cpuSeconds(after) - cpuSeconds(before)) * 1000;
}

// One showing as seen from the main thread: each paint, and the completion's handling.
struct Showing
{
    struct Paint
    {
        double ms;        // since the click
        qint64 frameTime; // µs of clip time
    };
    std::vector<Paint> paints;
    std::optional<double> notifiedMs;
};

struct ShowingFigures
{
    double firstFrameMs = -1; // click to the first paint
    int distinctFrames = 0;
    // From frame 0's paint on; none when frame 0 was never painted.
    std::optional<double> worstLatenessMs;
    int lateFrames = 0;
    std::optional<double> onScreenSeconds;
};

// A frame's lateness: how much later than frame 0's paint plus its clip time its first paint
// came (a repaint of the same picture is no new frame).
ShowingFigures figures(const Showing &showing)
{
    ShowingFigures f;
    std::map<qint64, double> firstPaint;
    for (const auto &p : showing.paints)
        firstPaint.emplace(p.frameTime, p.ms);
    f.distinctFrames = int(firstPaint.size());
    if (!showing.paints.empty())
        f.firstFrameMs = showing.paints.front().ms;
    const auto zero = firstPaint.find(0);
    if (zero == firstPaint.end())
        return f;
    f.worstLatenessMs = 0;
    for (const auto &[frameTime, ms] : firstPaint) {
        const double lateness = ms - zero->second - double(frameTime) / 1000;
        f.worstLatenessMs = std::max(*f.worstLatenessMs, lateness);
        f.lateFrames += lateness > kLateMs;
    }
    if (showing.notifiedMs)
        f.onScreenSeconds = (*showing.notifiedMs - zero->second) / 1000;
    return f;
}

void printFigures(const ShowingFigures &f, bool firstShowing)
{
    std::printf("%s: %.1f\n", firstShowing ? "first-frame-ms" : "later-frame-ms", f.firstFrameMs);
    std::printf("frames-painted: %d\n", f.distinctFrames);
    if (f.worstLatenessMs) {
        std::printf("worst-lateness-ms: %.1f\n", *f.worstLatenessMs);
        std::printf("late-frames: %d\n", f.lateFrames);
    }
    if (f.onScreenSeconds)
        std::printf("on-screen-s: %.4f\n", *f.onScreenSeconds);
}

int inProcess(int argc, char *argv[], int showings)
{
    QApplication application(argc, argv);
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());

    // Opening the catalogue: what it adds to the anonymous (copied) memory.
    const long anonBefore = statusKiB("RssAnon");
    OpenClips();
    const long anonAfter = statusKiB("RssAnon");
    ReleaseClips();
    std::printf("catalogue-anon-kib: %ld\n", anonAfter - anonBefore);

    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QTest::qWait(300);

    Showing showing;
    Clock::time_point clickedAt;
    QObject::connect(form.MediaPlayer1, &TMediaPlayer::framePainted, &form, [&](qint64 time) {
        showing.paints.push_back({msSince(clickedAt), time});
    });
    // Connected after the main window's own handler, so this runs once that has handled it.
    QObject::connect(form.MediaPlayer1, &TMediaPlayer::notified, &form,
                     [&] { showing.notifiedMs = msSince(clickedAt); });

    const int rows[] = {kClipKa - 1, 0, 30, 47, 70, 12};
    for (int i = 0; i < showings; ++i) {
        form.lbKata->setCurrentRow(rows[i % std::size(rows)]);
        QTest::qWait(100);
        showing = {};
        resetPeakRss();
        clickedAt = Clock::now();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        if (!waitForCompletion(form, 20000)) {
            std::fprintf(stderr, "showing %d did not end\n", i + 1);
            return 1;
        }
        // Frames already queued when the end was notified still get painted.
        QTest::qWait(300);
        printFigures(figures(showing), i == 0);
        std::printf("peak-rss-mib: %.1f\n", statusKiB("VmHWM") / 1024.0);
        std::fflush(stdout);
    }
    // Once per run, after the last showing, to keep the run short.
    std::printf("idle-cpu-ms: %.1f\n", idleCpuMs(kIdleMs));
    form.close();
    return 0;
}

int writeClip(int clip, const char *file)
{
    OpenClips();
    WriteClip(clip, QString::fromLocal8Bit(file));
    ReleaseClips();
    return 0;
}

// ---- Child processes -----------------------------------------------------------------------

struct Child
{
    pid_t pid = -1;
    Clock::time_point started;
    int out = -1; // read end of its stdout, when captured
};

Child spawn(const Args &args, const std::string &dir, bool captureOutput, bool quiet)
{
    int pipeFds[2] = {-1, -1};
    if (captureOutput && pipe(pipeFds) != 0)
        std::exit(2);
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    Child child;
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
        close(pipeFds[1]);
        child.out = pipeFds[0];
    }
    return child;
}

struct Ended
{
    int status = -1;
    double cpuSeconds = 0;
    double maxRssMiB = 0;
};

Ended reap(const Child &child)
{
    Ended e;
    rusage usage{};
    wait4(child.pid, &e.status, 0, &usage);
    e.cpuSeconds = cpuSeconds(usage);
    e.maxRssMiB = double(usage.ru_maxrss) / 1024.0;
    return e;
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

// Whether the child has ended, leaving it to be reaped.
bool ended(const Child &child)
{
    siginfo_t info{};
    return waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

int run(const Args &args, bool quiet = true)
{
    const Ended e = reap(spawn(args, {}, false, quiet));
    return WIFEXITED(e.status) ? WEXITSTATUS(e.status) : 128;
}

// ---- The X server's view -------------------------------------------------------------------

class Screen
{
public:
    Screen()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            std::fprintf(stderr, "cannot reach the X server (DISPLAY)\n");
            std::exit(2);
        }
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~Screen() { xcb_disconnect(m_connection); }

    int width() const { return m_screen->width_in_pixels; }
    int height() const { return m_screen->height_in_pixels; }

    // Screen pixels (0xRRGGBB) of a rectangle, row by row; empty when it cannot be read.
    std::vector<uint32_t> pixels(int x, int y, int w, int h) const
    {
        const auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root,
                                          int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), ~0u);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection, cookie, nullptr);
        std::vector<uint32_t> result;
        if (reply && xcb_get_image_data_length(reply) == w * h * 4) {
            const auto *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(reply));
            result.reserve(std::size_t(w * h));
            for (int i = 0; i < w * h; ++i)
                result.push_back(data[i] & 0xffffffu);
        }
        std::free(reply);
        return result;
    }

    uint32_t pixel(int x, int y) const
    {
        const auto p = pixels(x, y, 1, 1);
        return p.empty() ? 0xff000000u : p[0];
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
};

// Where the main window (and the floor's) lies: centred on the screen.
struct Window
{
    int x, y;
    explicit Window(const Screen &s)
        : x((s.width() - kWindowWidth) / 2), y((s.height() - kWindowHeight) / 2)
    {
    }
};

// The list's own sky blue, below its last row: there only once the window has been painted.
constexpr uint32_t kListBase = 0xa6caf0;
constexpr int kProbeX = 300, kProbeY = 543;

bool painted(const Screen &s, const Window &w)
{
    return s.pixel(w.x + kProbeX, w.y + kProbeY) == kListBase;
}

// Start-up: fork/exec to the first time the window's pixels are on the screen.
std::optional<double> startToFirstPaint(const Screen &s, const Window &w, Child &child)
{
    while (!painted(s, w)) {
        if (msSince(child.started) > 20000 || ended(child))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return msSince(child.started);
}

void waitGone(const Screen &s, const Window &w)
{
    const auto start = Clock::now();
    while (painted(s, w) && msSince(start) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::optional<double> startOnce(const Screen &s, const std::string &program)
{
    const Window w(s);
    waitGone(s, w);
    QTemporaryDir scratch;
    Child child = spawn({program}, scratch.path().toStdString(), false, true);
    const auto ms = startToFirstPaint(s, w, child);
    kill(child.pid, SIGTERM);
    reap(child);
    return ms;
}

// Dark pixels of the show button's caption: many while enabled, none while greyed out.
int captionInk(const Screen &s, const Window &w)
{
    int ink = 0;
    for (uint32_t p : s.pixels(w.x + 8, w.y + 52, 84, 45)) {
        if (((p >> 16) & 0xff) < 80 && ((p >> 8) & 0xff) < 80 && (p & 0xff) < 80)
            ++ink;
    }
    return ink;
}

void click(const Window &w, int x, int y)
{
    run({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(w.x + x),
         std::to_string(w.y + y), "click", "1"});
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto start = Clock::now();
    while (!done()) {
        if (msSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A whole run of the real program: start, pick カ, one showing to its end, close.
std::optional<Ended> wholeRun(const Screen &s, const std::string &program)
{
    const Window w(s);
    waitGone(s, w);
    QTemporaryDir scratch;
    Child child = spawn({program}, scratch.path().toStdString(), false, true);
    if (!startToFirstPaint(s, w, child)) {
        kill(child.pid, SIGKILL);
        reap(child);
        return std::nullopt;
    }
    click(w, 38, 508); // カ: sixth of the list's first column
    const int enabledInk = captionInk(s, w);
    click(w, 50, 74);
    const bool ok = waitUntil([&] { return captionInk(s, w) < enabledInk / 4; }, 5000) &&
                    waitUntil([&] { return captionInk(s, w) >= enabledInk * 3 / 4; }, 20000);
    click(w, 587, 17); // 閉じる
    if (!waitUntil([&] { return ended(child); }, 10000))
        kill(child.pid, SIGKILL);
    const Ended e = reap(child);
    if (!ok || !WIFEXITED(e.status) || WEXITSTATUS(e.status) != 0)
        return std::nullopt;
    return e;
}

std::optional<Ended> mpvRun(const std::string &clip)
{
    const Ended e = reap(spawn({"/usr/bin/mpv", "--no-config", "--vo=x11", "--no-audio",
                                "--hwdec=no", "--geometry=520x360", "--really-quiet", clip},
                               {}, false, true));
    if (!WIFEXITED(e.status) || WEXITSTATUS(e.status) != 0)
        return std::nullopt;
    return e;
}

// The 71 clip encodings, two at a time as the two-core build runs them: wall time, and their
// CPU time, which what else runs on the machine changes less.
struct ClipBuild
{
    double seconds = -1;
    double cpuSeconds = 0;
};

ClipBuild buildClips(const std::string &clipgen, const std::string &svgDir)
{
    QTemporaryDir out;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto start = Clock::now();
    std::vector<Child> running;
    bool failed = false;
    double cpu = 0;
    for (int clip = 1; clip <= RSMaxNum || !running.empty();) {
        if (clip <= RSMaxNum && running.size() < 2) {
            const std::string file = out.filePath(QStringLiteral("%1.wmv").arg(clip)).toStdString();
            running.push_back(spawn({clipgen, "--svg-dir", svgDir, "--clip", std::to_string(clip),
                                     "--name", ResourceName(clip).toStdString(), "--out", file},
                                    {}, false, true));
            ++clip;
            continue;
        }
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(-1, &status, 0, &usage);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        cpu += cpuSeconds(usage);
        std::erase_if(running, [done](const Child &c) { return c.pid == done; });
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (failed)
        return {};
    return {msSince(start) / 1000.0, cpu};
}

std::string self()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

std::optional<std::string> option(const Args &args, const std::string &name)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name)
            return args[i + 1];
    }
    return std::nullopt;
}

int all(const Args &args)
{
    // Absolute: the children start in scratch folders.
    const auto absolute = [](std::optional<std::string> path) -> std::optional<std::string> {
        if (path)
            path = QFileInfo(QString::fromStdString(*path)).absoluteFilePath().toStdString();
        return path;
    };
    const auto program = absolute(option(args, "--program"));
    const auto floorProgram = absolute(option(args, "--floor"));
    if (!program || !floorProgram) {
        std::fprintf(stderr, "all needs --program and --floor\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(option(args, "--runs").value_or("5").c_str()));
    const Screen screen;
    const auto progress = [](const char *what, int i) {
        std::fprintf(stderr, "  %s %d\n", what, i);
    };

    std::vector<double> floorMs, startMs, runCpu, runRss, mpvCpu;
    std::map<std::string, std::vector<double>> inproc;
    QTemporaryDir scratch;
    const std::string clip = scratch.filePath(QStringLiteral("ka.wmv")).toStdString();
    if (run({self(), "write-clip", std::to_string(kClipKa), clip}, false) != 0)
        return 1;
    // One unmeasured start of each, so every measured one finds the files in the page cache.
    startOnce(screen, *floorProgram);
    startOnce(screen, *program);
    // --only start,run,inprocess,clips: a part of the figures, for quick comparisons.
    const std::string only = option(args, "--only").value_or("start,run,inprocess,clips");
    const auto wanted = [&only](const char *part) { return only.find(part) != std::string::npos; };
    for (int i = 1; i <= runs && wanted("start"); ++i) {
        progress("start-up", i);
        if (const auto ms = startOnce(screen, *floorProgram))
            floorMs.push_back(*ms);
        if (const auto ms = startOnce(screen, *program))
            startMs.push_back(*ms);
    }
    for (int i = 1; i <= runs && wanted("run"); ++i) {
        progress("whole run and mpv", i);
        if (const auto e = wholeRun(screen, *program)) {
            runCpu.push_back(e->cpuSeconds);
            runRss.push_back(e->maxRssMiB);
        }
        if (const auto e = mpvRun(clip))
            mpvCpu.push_back(e->cpuSeconds);
    }
    for (int i = 1; i <= runs && wanted("inprocess"); ++i) {
        progress("in-process", i);
        Child child = spawn({self(), "inprocess"}, {}, true, false);
        std::istringstream lines(readAll(child.out));
        const Ended e = reap(child);
        if (!WIFEXITED(e.status) || WEXITSTATUS(e.status) != 0)
            continue;
        std::string line;
        while (std::getline(lines, line)) {
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                inproc[line.substr(0, colon)].push_back(std::atof(line.c_str() + colon + 1));
        }
    }
    ClipBuild clips;
    const auto clipgen = absolute(option(args, "--clipgen"));
    const auto svgDir = option(args, "--svg-dir");
    if (clipgen && svgDir && wanted("clips")) {
        progress("building all clips", 1);
        clips = buildClips(*clipgen, *svgDir);
    }

    const auto count = [](const std::vector<double> &v) { return int(v.size()); };
    const auto largest = [](const std::vector<double> &v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    const auto fewest = [](const std::vector<double> &v) {
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    };
    std::printf("\nmedians of %d runs (n = samples that completed)\n", runs);
    const double floorMedian = median(floorMs), startMedian = median(startMs);
    std::printf("start to first paint: %.2f x floor (%.1f ms vs floor %.1f ms, n=%d/%d) "
                "(goal <= 1.03 x floor)\n",
                startMedian / floorMedian, startMedian, floorMedian, count(startMs),
                count(floorMs));
    const auto &first = inproc["first-frame-ms"];
    const auto &later = inproc["later-frame-ms"];
    std::printf("click to first frame, first showing: %.1f ms (n=%d, worst %.1f) "
                "(goal <= 12 ms, worst <= 25 ms)\n",
                median(first), count(first), largest(first));
    std::printf("click to first frame, later showings: %.1f ms (n=%d, worst %.1f) "
                "(goal <= 10 ms, worst <= 20 ms)\n",
                median(later), count(later), largest(later));
    const double cpu = median(runCpu), mpv = median(mpvCpu);
    std::printf("CPU of a whole run: %.2f x mpv (%.3f s vs mpv %.3f s, n=%d/%d) "
                "(goal <= 0.60 x mpv)\n",
                cpu / mpv, cpu, mpv, count(runCpu), count(mpvCpu));
    const auto &frames = inproc["frames-painted"];
    const auto &lateness = inproc["worst-lateness-ms"];
    const auto &late = inproc["late-frames"];
    std::printf("frames painted per showing: %.0f distinct of %d (fewest %.0f, n=%d) "
                "(goal %d of %d)\n",
                median(frames), kClipFrames, fewest(frames), count(frames), kClipFrames,
                kClipFrames);
    std::printf("frame lateness per showing: worst %.1f ms (n=%d, worst of all %.1f); frames "
                "over %.0f ms late %.0f (most %.0f) (goal each painted within %.0f ms of its due "
                "time)\n",
                median(lateness), count(lateness), largest(lateness), kLateMs, median(late),
                largest(late), kLateMs);
    const auto &onScreen = inproc["on-screen-s"];
    std::printf("time on screen, frame 0 to completion: %.3f s (n=%d, min %.3f, max %.3f) "
                "(goal 5.00 s +- 50 ms)\n",
                median(onScreen), count(onScreen), fewest(onScreen), largest(onScreen));
    // The program's own peak over a run with one showing, which is where the peak is.
    const auto &rss = inproc["peak-rss-mib"];
    std::printf("peak RSS during a showing: %.1f MiB (n=%d; in-process showings %.1f, largest "
                "%.1f) (goal <= 64 MiB)\n",
                median(runRss), count(runRss), median(rss), largest(rss));
    const auto &idle = inproc["idle-cpu-ms"];
    std::printf("CPU while idle between showings, %d s: %.1f ms (n=%d, worst %.1f) "
                "(goal <= 5 ms)\n",
                kIdleMs / 1000, median(idle), count(idle), largest(idle));
    const auto &anon = inproc["catalogue-anon-kib"];
    std::printf("opening the catalogue: %.0f KiB of RssAnon (n=%d) (goal < 1 MB)\n", median(anon),
                count(anon));
    if (clips.seconds >= 0)
        std::printf("building all 71 clips: %.1f s (CPU %.1f s, %.1f s on two free cores) "
                    "(goal <= 60 s)\n",
                    clips.seconds, clips.cpuSeconds, clips.cpuSeconds / 2);
    else if (clipgen)
        std::printf("building all 71 clips: failed (goal <= 60 s)\n");
    return 0;
}

// The whole screen as a PNG, to see what the harness sees.
int grab(const std::string &file)
{
    const Screen s;
    const auto p = s.pixels(0, 0, s.width(), s.height());
    QImage image(s.width(), s.height(), QImage::Format_RGB32);
    for (int y = 0; y < s.height() && !p.empty(); ++y)
        std::memcpy(image.scanLine(y), p.data() + std::size_t(y * s.width()),
                    std::size_t(s.width()) * 4);
    return image.save(QString::fromStdString(file)) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const Args args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "inprocess")
        return inProcess(argc, argv, std::atoi(option(args, "--showings").value_or("4").c_str()));
    if (args.size() == 3 && args[0] == "write-clip")
        return writeClip(std::atoi(args[1].c_str()), args[2].c_str());
    if (!args.empty() && args[0] == "all")
        return all(args);
    if (args.size() == 2 && args[0] == "grab")
        return grab(args[1]);
    std::fprintf(stderr,
                 "usage: %s all --program P --floor F [--runs N] [--clipgen G --svg-dir D] "
                 "[--only PARTS] | inprocess [--showings K] | write-clip N FILE | grab PNG\n",
                 argv[0]);
    return 2;
}
