#include "runtimemodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

namespace {

// Where a module lies relative to the executable: installed, SUMIRO_MODULE_SUBDIR (the library
// folder's sumiro/ seen from the program folder); in the build tree the same, since it mirrors
// the installed layout; beside the executable, as on Windows.
QStringList candidates(const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(dir + QStringLiteral("/" SUMIRO_MODULE_SUBDIR "/") + name),
            dir + u'/' + name};
}

} // namespace

namespace RuntimeModule {

QFunctionPointer Load(const QString &name, const char *symbol, QString &error)
{
    error.clear();
    for (const QString &candidate : candidates(name)) {
        // A QLibrary that goes never unloads its library.
        QLibrary library(candidate);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (library.load()) {
            if (const QFunctionPointer entry = library.resolve(symbol))
                return entry;
        }
        // The first cause that is more than a candidate not being there.
        const QString cause = library.errorString();
        if (error.isEmpty() ||
            (error.contains(u"No such file") && !cause.contains(u"No such file")))
            error = cause;
    }
    return nullptr;
}

} // namespace RuntimeModule
