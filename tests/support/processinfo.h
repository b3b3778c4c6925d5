#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// What the system tells about this process: its memory and the files it holds. Only Linux tells
// it all here (its /proc), Windows only whether an address is in the executable's image; elsewhere
// every figure is unknown (-1, false or empty), which fails the checks that need it rather than
// passing them.
namespace ProcessInfo {

// One field of the process's status in kB: VmRSS, or RssAnon (memory of its own) and RssFile
// (pages of mapped files, such as the executable's image). -1 when unknown.
qint64 StatusKb(QByteArrayView field);

// Starts the peak of the resident memory (status field VmHWM) afresh from now; false when
// the system cannot.
bool ResetPeakMemory();

// The file each open descriptor names, a deleted one by the name it had.
QStringList OpenFiles();

// How many descriptors are open; -1 when unknown.
int OpenDescriptors();

// Descriptors open on a file named fileName, in any directory, deleted ones included; -1 when
// unknown.
int OpenDescriptorsOn(const QString &fileName);

// The files mapped into the process (its executable, the shared libraries loaded), each once, by
// its path.
QStringList MappedFiles();

// The executable's path as the system gives it now, unresolved; empty when unknown.
QString ExecutablePath();

// Whether address lies in a mapping of the executable's own file.
bool InExecutableImage(const void *address);

// How many kB of the pages that hold [begin, end) are in memory; -1 when unknown.
qint64 ResidentKb(const void *begin, const void *end);

} // namespace ProcessInfo
