// Renders one kana's stroke-order clip, or a sheet of its frames for review.
#include "clipfile.h"
#include "clipscene.h"
#include "exception.h"
#include "framesheet.h"
#include "kanatable.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

namespace {

int run(const QCommandLineParser &args)
{
    if (!args.isSet(QStringLiteral("svg-dir")) || !args.isSet(QStringLiteral("clip")) ||
        !args.isSet(QStringLiteral("name")) ||
        args.isSet(QStringLiteral("out")) == args.isSet(QStringLiteral("sheet")))
        throw Exception(
            QStringLiteral("give --svg-dir, --clip, --name and one of --out or --sheet"));
    bool ok = false;
    const int clip = args.value(QStringLiteral("clip")).toInt(&ok);
    if (!ok || clip < 1 || clip > RSMaxNum)
        throw Exception(QStringLiteral("--clip takes a number from 1 to %1").arg(RSMaxNum));
    // The build stores the file under this name: a clip under another row's name would show one
    // kana's strokes for another.
    const QString name = args.value(QStringLiteral("name"));
    if (name != ResourceName(clip))
        throw Exception(QStringLiteral("clip %1 is stored as %2, not %3")
                            .arg(QString::number(clip), ResourceName(clip), name));
    const QString svgDir = args.value(QStringLiteral("svg-dir"));

    if (args.isSet(QStringLiteral("sheet"))) {
        const QString file = args.value(QStringLiteral("sheet"));
        if (!FrameSheet::render(ClipScene::forClip(clip, svgDir)).save(file, "PNG"))
            throw Exception(QStringLiteral("cannot write %1").arg(file));
        return 0;
    }
    ClipFile::write(clip, svgDir, args.value(QStringLiteral("out")));
    return 0;
}

// The offscreen platform looks for a runtime folder that a build never has; that one warning is
// noise in every build log. Everything else still goes to stderr.
void dropRuntimeDirWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(dropRuntimeDirWarning);
    // A build tool: it never needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("Writes the stroke-order clip of one kana (WMV1 in ASF), or a PNG "
                       "sheet of its frames."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("svg-dir"), QStringLiteral("Folder of the KanjiVG SVG files."),
         QStringLiteral("dir")},
        {QStringLiteral("clip"), QStringLiteral("Clip number, 1 to 71."), QStringLiteral("n")},
        {QStringLiteral("name"),
         QStringLiteral("The name the clip is stored under, which must be clip n's, e.g. %1.")
             .arg(ResourceName(6)),
         QStringLiteral("name")},
        {QStringLiteral("out"), QStringLiteral("The clip file to write."), QStringLiteral("file")},
        {QStringLiteral("sheet"), QStringLiteral("A PNG frame sheet to write instead."),
         QStringLiteral("file")},
    });
    args.process(app);
    if (!args.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s: unexpected argument %s\n", SUMIRO_CLIPGEN_NAME,
                     qPrintable(args.positionalArguments().first()));
        return 2;
    }
    try {
        return run(args);
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s: %s\n", SUMIRO_CLIPGEN_NAME, error.what());
        return 1;
    }
}
