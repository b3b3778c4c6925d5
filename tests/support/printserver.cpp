/*
 * Runs a private CUPS scheduler for tests and drives it with the CUPS command-line tools and
 * library. The constructor writes the configuration, points CUPS_SERVER at the socket, starts
 * cupsd and waits until the socket exists; only then can queues be added. The tools and the job
 * query find the scheduler through that variable, not through an argument. Failures travel as
 * text, with an empty string meaning success, and a failed start makes addQueue return its reason
 * without running anything.
 */
#include "printserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <cups/cups.h>
#include <sys/prctl.h>

#include <csignal>

namespace {

bool WriteText(const QString &fileName, const QString &text)
{
    QFile file(fileName);
    // write returns a count of bytes, so it is compared with the size of the UTF-8 form, not with
    // the number of characters.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

PrintServer::PrintServer(const QString &folder) : m_folder(folder)
{
    // Given explicit folders, findExecutable looks in those instead of PATH, which often lacks the
    // sbin folders for ordinary users.
    const QString cupsd =
        QStandardPaths::findExecutable(QStringLiteral("cupsd"), {u"/usr/sbin"_qs, u"/sbin"_qs});
    if (cupsd.isEmpty()) {
        m_error = QStringLiteral("no cupsd (Debian's cups) on this machine");
        return;
    }
    const QDir dir(folder);
    // The configuration below names spool, cache, state and log, so they are made before cupsd
    // starts.
    for (const char *sub : {"spool", "cache", "state", "log", "ppd"})
        dir.mkpath(QString::fromLatin1(sub));
    const QString socket = dir.filePath(u"cups.sock"_qs);
    // Job files are kept, for the test to read what each queue was given; a raw queue writes to
    // a file device, /dev/null.
    const bool written =
        WriteText(dir.filePath(u"cups-files.conf"_qs),
                  QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nErrorLog %1/log/error_log\n"
                                 "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                                 "FileDevice Yes\n")
                      .arg(dir.absolutePath())) &&
        WriteText(dir.filePath(u"cupsd.conf"_qs),
                  QStringLiteral("Listen %1\nBrowsing Off\nWebInterface No\nLogLevel warn\n"
                                 "PreserveJobFiles Yes\n"
                                 "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                                 "</Policy>\n")
                      .arg(socket));
    if (!written) {
        m_error = QStringLiteral("cannot write the scheduler's configuration in ") + folder;
        return;
    }
    // Changes the environment of the whole test process, so programs started later inherit it.
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    // Merged channels let the single readAll below pick up what cupsd writes to standard error.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies leaves no scheduler behind.
    m_cupsd.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -f cupsd stays in the foreground, so m_cupsd is the scheduler itself and can be watched
    // and stopped; a daemon would detach from it.
    m_cupsd.start(cupsd, {u"-f"_qs, u"-c"_qs, dir.filePath(u"cupsd.conf"_qs), u"-s"_qs,
                          dir.filePath(u"cups-files.conf"_qs)});
    if (!m_cupsd.waitForStarted()) {
        m_error = QStringLiteral("cupsd does not start: ") + m_cupsd.errorString();
        return;
    }
    // A started process is not yet a listening one, so the socket file is polled every 20 ms for
    // up to ten seconds.
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket)) {
        if (m_cupsd.state() != QProcess::Running || deadline.hasExpired()) {
            // Waiting after the kill gathers the last output for the message and leaves nothing
            // running for the destructor to stop.
            m_cupsd.kill();
            m_cupsd.waitForFinished();
            m_error = QStringLiteral("cupsd does not listen on %1: %2")
                          .arg(socket, QString::fromLocal8Bit(m_cupsd.readAll()));
            return;
        }
        QThread::msleep(20);
    }
}

PrintServer::~PrintServer()
{
    // Covers a constructor that returned early, before cupsd was started or after it was killed.
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    // SIGTERM lets cupsd shut down in order; it is killed only if it has not ended within ten
    // seconds.
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(10000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished();
    }
}

QString PrintServer::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False on a timeout and also when the program cannot be started; errorString tells which.
    if (!process.waitForFinished(20000))
        return program + QStringLiteral(" does not finish: ") + process.errorString();
    // Output counts only when the exit code is not zero, so a warning from a command that
    // succeeds, such as lpadmin's about raw queues, is not taken for an error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

QString PrintServer::addQueue(const QString &name, const QString &refusal)
{
    if (!m_error.isEmpty())
        return m_error;
    // Raw queues are deprecated in CUPS 2.4, with a warning, but still work; they need no driver.
    QString error = run(u"lpadmin"_qs, {u"-p"_qs, name, u"-E"_qs, u"-v"_qs, u"file:///dev/null"_qs,
                                        u"-m"_qs, u"raw"_qs});
    // Each step runs only if those before it succeeded. m_queues is still empty for the first
    // queue, which is how it becomes the default, and the name is added only at the end.
    if (error.isEmpty() && m_queues.isEmpty())
        error = run(u"lpadmin"_qs, {u"-d"_qs, name});
    if (error.isEmpty() && !refusal.isEmpty())
        error = run(u"cupsreject"_qs, {u"-r"_qs, refusal, name});
    if (error.isEmpty())
        m_queues << name;
    return error;
}

QString PrintServer::removeQueues()
{
    for (const QString &name : std::as_const(m_queues)) {
        if (QString error = run(u"lpadmin"_qs, {u"-x"_qs, name}); !error.isEmpty())
            return error;
    }
    // Reached only when every removal succeeded; the next queue added then becomes the default
    // again.
    m_queues.clear();
    return {};
}

QList<PrintServer::Job> PrintServer::jobs(const QString &queue) const
{
    cups_job_t *found = nullptr;
    // The 0 asks for the jobs of all users, and CUPS_WHICHJOBS_ALL includes finished ones, which a
    // queue on /dev/null soon has. On failure the count is not positive, so the list stays empty.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &found, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<Job> jobs;
    for (int i = 0; i < count; ++i) {
        // Builds the spool name of the job's first document: id 12 gives spool/d00012-001.
        jobs.append(
            {QString::fromUtf8(found[i].title),
             QDir(m_folder).filePath(
                 QStringLiteral("spool/d%1-001").arg(found[i].id, 5, 10, QLatin1Char('0')))});
    }
    // The titles were copied into QStrings above, so the array can be freed here.
    cupsFreeJobs(count, found);
    // Ids grow with each job and are padded with zeros to five digits, so sorting the paths as
    // text puts the oldest job first.
    std::sort(jobs.begin(), jobs.end(),
              [](const Job &a, const Job &b) { return a.document < b.document; });
    return jobs;
}
