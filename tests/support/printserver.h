#pragma once

#include <QList>
#include <QProcess>
#include <QString>

// A CUPS scheduler of the test's own: cupsd in the foreground, its configuration, spool, logs
// and socket in a folder of its own, no network, no password asked. From start on CUPS_SERVER
// names its socket, for the test program (before anything in it asks CUPS) and its children:
// Qt's CUPS backend prints to it. Its queues are raw queues made with lpadmin, which keep each
// job's document in the spool.
class PrintServer final
{
public:
    struct Job
    {
        QString title;
        QString document; // the file the queue was given
    };

    // Starts cupsd in folder; error() tells why when it does not run.
    explicit PrintServer(const QString &folder);
    ~PrintServer();
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;

    // Empty while the scheduler runs; else why not (no cupsd on the machine, say).
    QString error() const { return m_error; }

    // A queue that takes jobs, or, given a reason, refuses them as cupsreject makes it refuse;
    // the first queue added is the default one. Empty when made; else lpadmin's complaint.
    QString addQueue(const QString &name, const QString &refusal = {});
    // Removes every queue; empty when done.
    QString removeQueues();
    // The jobs the queue was given, the oldest first.
    QList<Job> jobs(const QString &queue) const;

private:
    QString run(const QString &program, const QStringList &arguments);

    QString m_folder;
    QProcess m_cupsd;
    QStringList m_queues;
    QString m_error;
};
