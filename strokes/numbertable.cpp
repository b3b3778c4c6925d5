// Writes where the stroke numbers of the edition's kana go in their clips' frames, placed as the
// clips place them, for the program to draw them at run time without placing them again.
// Usage: numbertable --svg-dir DIR --out FILE
#include "clipscene.h"
#include "exception.h"
#include "kanatable.h"
#include "strokedata.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A build tool: it never needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype svgDir = args.indexOf(QStringLiteral("--svg-dir")) + 1;
    const qsizetype out = args.indexOf(QStringLiteral("--out")) + 1;
    if (args.size() != 5 || svgDir < 1 || out < 1 || svgDir >= args.size() || out >= args.size()) {
        std::fprintf(stderr, "usage: numbertable --svg-dir DIR --out FILE\n");
        return 2;
    }
    try {
        QSaveFile file(args[out]);
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(
                QStringLiteral("cannot write %1: %2").arg(args[out], file.errorString()));
        for (int n = 1; n <= RSMaxNum; ++n)
            file.write(StrokeData::NumbersLine(n, ClipScene::forClip(n, args[svgDir]).numbers()));
        if (!file.commit())
            throw Exception(
                QStringLiteral("cannot write %1: %2").arg(args[out], file.errorString()));
    } catch (const Exception &error) {
        std::fprintf(stderr, "numbertable: %s\n", error.what());
        return 1;
    }
    return 0;
}
