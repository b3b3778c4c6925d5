// Long use: many showings in one process through the real main window, each played to its end,
// with the memory and descriptors it holds along the way. A benchmark, not a test.
#include "application.h"
#include "catalogue.h"
#include "fmain.h"
#include "mediaplayer.h"
#include "playback.h"
#include "support/processinfo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <random>

namespace {

// Showings before the first checkpoint; report() measures growth from there, so what the program
// loads once at the beginning does not count as a leak.
constexpr int kWarmUp = 10;
constexpr double kGrowthGoalMb = 2.0;
// A completion this early in the clip did not come from its end.
constexpr qint64 kEndFrameUs = 4000000;

// Resident memory in MB, all of it and the part that is the process's own (anonymous); the rest
// is pages of mapped files, such as the clips read in place from the executable.
struct Resident
{
    double total = -1;
    double anonymous = -1;
};

// A negative reading comes out as exactly -1: divided like the rest, -1 kB would print as -0.0 MB
// and look like a figure.
double megabytes(qint64 kb)
{
    return kb < 0 ? -1 : double(kb) / 1024.0;
}

Resident resident()
{
    return {megabytes(ProcessInfo::StatusKb("VmRSS")), megabytes(ProcessInfo::StatusKb("RssAnon"))};
}

// What the heap hands out now: grows with a leak, not with the allocator's own fragmentation.
double heapInUseMb()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    // Blocks inside the arenas plus the large ones mapped on their own, which uordblks leaves out;
    // both are in bytes.
    return double(info.uordblks + info.hblkhd) / 1048576.0;
#else
    return -1;
#endif
}

struct Checkpoint
{
    int showings;
    Resident rss;
    double heapMb;
    int descriptors;
};

// Chains the showings through the event loop: next() presses the button, the player's signal
// brings onNotified(), and afterShowing() takes a due checkpoint and queues next() again. report()
// judges what was gathered once the loop has ended. A QApplication must exist first, as the form
// is a member.
class Soak
{
public:
    Soak(int showings, std::uint32_t seed) : m_showings(showings), m_random(seed)
    {
        Application::SetErrorPresenter([this](const QString &caption, const QString &text) {
            m_errors << caption + QStringLiteral(": ") + text;
        });
        m_form.show();
        QObject::connect(m_form.MediaPlayer1, &TMediaPlayer::notified, &m_form,
                         [this] { onNotified(); });
        // Keeps the list rising and free of doubles, as afterShowing() looks only at its front:
        // 300 showings give 10, 100, 300; 50 give 10, 50; 100 give 10, 100; 5 give just 5.
        for (int n : {kWarmUp, 100, m_showings}) {
            if (n <= m_showings && (m_checkpointAt.isEmpty() || m_checkpointAt.back() < n))
                m_checkpointAt << n;
        }
    }

    void start()
    {
        QTimer::singleShot(0, &m_form, [this] { next(); });
    }

    int report() const
    {
        bool ok = true;
        // One goal missed turns ok false for good, and with it the exit code to 1; later verdicts
        // still print their own result.
        const auto verdict = [&ok](bool met) {
            ok = ok && met;
            return met ? "ok" : "NOT MET";
        };
        for (const Checkpoint &c : m_checkpoints) {
            std::printf("after %3d showings: RSS %6.1f MB (anonymous %6.1f MB), heap in use "
                        "%5.1f MB, %d open descriptors\n",
                        c.showings, c.rss.total, c.rss.anonymous, c.heapMb, c.descriptors);
        }
        // With 10 showings or fewer there is one checkpoint, both names mean it, and the growth is
        // 0.
        const Checkpoint &first = m_checkpoints.front();
        const Checkpoint &last = m_checkpoints.back();
        const double growth = last.rss.total - first.rss.total;
        std::printf("RSS growth after warm-up (%d to %d): %+.1f MB, anonymous %+.1f MB (goal "
                    "under %.0f MB)  %s\n",
                    first.showings, last.showings, growth, last.rss.anonymous - first.rss.anonymous,
                    kGrowthGoalMb, verdict(growth < kGrowthGoalMb));
        bool sameDescriptors = true;
        for (const Checkpoint &c : m_checkpoints)
            sameDescriptors = sameDescriptors && c.descriptors == first.descriptors;
        std::printf("descriptors constant: %s\n", verdict(sameDescriptors));
        const QStringList left =
            QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // entryList() sorts by name, so the comparison can rely on the order. After a single
        // showing temp2.wmv may stand alone; after more, both files must be there.
        const bool onlyTemps =
            left == QStringList{QStringLiteral("temp1.wmv"), QStringLiteral("temp2.wmv")} ||
            (m_showings == 1 && left == QStringList{QStringLiteral("temp2.wmv")});
        std::printf("directory holds: %s  %s\n", qPrintable(left.join(u' ')), verdict(onlyTemps));
        std::printf("completions: %d for %d showings, %d twice, %d early, lowest end frame "
                    "%.2f s  %s\n",
                    m_notified, m_showings, m_twice, m_early, double(m_lowestEndUs) / 1e6,
                    verdict(m_notified == m_showings && m_twice == 0 && m_early == 0));
        std::printf("error boxes: %d  %s\n", int(m_errors.size()), verdict(m_errors.isEmpty()));
        for (const QString &e : m_errors)
            std::printf("  %s\n", qPrintable(e));
        return ok ? 0 : 1;
    }

private:
    void next()
    {
        // Closing the last window ends app.exec() by Qt's default, which lets main() go on to
        // report().
        if (m_started == m_showings) {
            // Time for a straggling second completion to show itself before the count.
            QTimer::singleShot(2000, &m_form, [this] { m_form.close(); });
            return;
        }
        ++m_started;
        // Cleared before the press, or this showing's first completion would be counted as a
        // second one.
        m_completions = 0;
        std::uniform_int_distribution<int> row(0, m_form.lbKata->count() - 1);
        m_form.lbKata->setCurrentRow(row(m_random));
        m_sinceClick.start();
        m_form.Button1->click();
        // A refused showing gets no completion; it is counted as an error box.
        if (m_form.Button1->isEnabled())
            afterShowing();
    }

    void onNotified()
    {
        if (m_form.isHidden())
            return; // the close at the end stops nothing that plays
        ++m_notified;
        // A repeated completion is counted but must not reach afterShowing(): that would queue a
        // second next(), and two chains of showings would run at once.
        if (++m_completions > 1) {
            ++m_twice;
            return;
        }
        // In microseconds: an end at 3500000 is under kEndFrameUs, counts as early and prints as
        // 3.50 s. The run goes on all the same.
        const qint64 end = m_form.MediaPlayer1->PaintedFrameTime();
        m_lowestEndUs = qMin(m_lowestEndUs, end);
        if (end < kEndFrameUs) {
            ++m_early;
            std::printf("  showing %d (%s) ended after %.1f s with the picture of %.2f s%s%s\n",
                        m_started, qPrintable(m_form.lbKata->currentItem()->text()),
                        double(m_sinceClick.elapsed()) / 1000.0, double(end) / 1e6,
                        m_form.MediaPlayer1->LastError().isEmpty() ? "" : ", media error: ",
                        qPrintable(m_form.MediaPlayer1->LastError()));
        }
        afterShowing();
    }

    void afterShowing()
    {
        if (!m_checkpointAt.isEmpty() && m_started == m_checkpointAt.front()) {
            m_checkpointAt.removeFirst();
            m_checkpoints.push_back(
                {m_started, resident(), heapInUseMb(), ProcessInfo::OpenDescriptors()});
            std::printf("  %d showings done\n", m_started);
            std::fflush(stdout);
        }
        // Queued rather than called: the player may still be delivering its signal here, and a run
        // of refused showings would nest next() ever deeper.
        QTimer::singleShot(0, &m_form, [this] { next(); });
    }

    TForm1 m_form;
    const int m_showings;
    std::mt19937 m_random;
    QList<int> m_checkpointAt;
    QList<Checkpoint> m_checkpoints;
    QStringList m_errors;
    int m_started = 0;
    int m_completions = 0;
    int m_notified = 0;
    int m_twice = 0;
    int m_early = 0;
    QElapsedTimer m_sinceClick;
    qint64 m_lowestEndUs = std::numeric_limits<qint64>::max();
};

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is made, which picks its platform then; a platform named by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows random katakana one after another in a scratch directory, each to its end, and "
        "prints the memory and descriptors held after 10, 100 and the last showing."));
    parser.addHelpOption();
    const QCommandLineOption showingsOption(QStringLiteral("showings"),
                                            QStringLiteral("How many showings (300)."),
                                            QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the clip choice (random)."),
                                        QStringLiteral("n"));
    parser.addOption(showingsOption);
    parser.addOption(seedOption);
    parser.process(app);
    bool valid = false;
    const int showings = parser.value(showingsOption).toInt(&valid);
    // Text that is no number leaves valid false; 0 and -5 parse but fail the second test. Exit
    // code 2 sets this apart from a missed goal's 1.
    if (!valid || showings < 1) {
        std::fprintf(stderr, "sumiro_soak: --showings needs a positive number\n");
        return 2;
    }
    // A seed drawn here is printed below, so the same choice of clips can be had again with
    // --seed.
    const std::uint32_t seed =
        parser.isSet(seedOption) ? parser.value(seedOption).toUInt() : std::random_device{}();

    // Declared before soak, so the directory is removed only after the form is gone; made current
    // before the form exists, as report() lists the current directory.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path())) {
        std::fprintf(stderr, "sumiro_soak: no scratch directory\n");
        return 2;
    }
    std::printf("soak: %d showings, seed %u\n", showings, seed);
    std::fflush(stdout);
    Soak soak(showings, seed);
    soak.start();
    const int result = app.exec();
    // A nonzero code from the loop wins, and the report is then not printed.
    return result != 0 ? result : soak.report();
}
