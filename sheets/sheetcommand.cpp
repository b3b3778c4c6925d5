#include "sheetcommand.h"

#include "exception.h"
#include "kanatable.h"
#include "practicesheet.h"
#include "sheetpdf.h"

#include <QCommandLineParser>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

constexpr int kWriteFailed = 1;
constexpr int kBadArgument = 2;

void Tell(const QString &message)
{
    std::fprintf(stderr, "sumiro-sheet: %s\n", message.toLocal8Bit().constData());
}

int ClipNumberOf(char32_t kana)
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        if (KanaRowOf(n).kana == kana)
            return n;
    }
    return 0;
}

// The kana of the arguments, in their order; nullopt after telling the first that is none.
std::optional<QList<int>> KanaOf(const QStringList &arguments)
{
    QList<int> clips;
    const QString script = QString::fromLatin1(Edition().englishName).toLower();
    for (const QString &argument : arguments) {
        for (const char32_t c : argument.toUcs4()) {
            if (QChar::isSpace(c))
                continue;
            const int n = ClipNumberOf(c);
            if (n == 0) {
                Tell(QStringLiteral("\"%1\" (U+%2) is not one of the %3 %4")
                         .arg(QString::fromUcs4(&c, 1))
                         .arg(uint(c), 4, 16, QLatin1Char('0'))
                         .arg(RSMaxNum)
                         .arg(script));
                return std::nullopt;
            }
            clips.append(n);
        }
    }
    return clips;
}

std::optional<double> SquareSize(const QString &value)
{
    bool ok = false;
    const double mm = value.toDouble(&ok);
    if (!ok || !(mm >= SheetOptions::kLeastSquareMm && mm <= SheetOptions::kMostSquareMm)) {
        Tell(QStringLiteral("--size %1: the squares must be %2 to %3 mm")
                 .arg(value)
                 .arg(SheetOptions::kLeastSquareMm)
                 .arg(SheetOptions::kMostSquareMm));
        return std::nullopt;
    }
    return mm;
}

// The papers --paper names. B5 as Japanese notebooks and printers have it: JIS B5, not ISO's.
constexpr std::pair<const char *, QPageSize::PageSizeId> kPapers[] = {
    {"A4", QPageSize::A4}, {"B5", QPageSize::JisB5}, {"Letter", QPageSize::Letter}};

// "A4, B5 or Letter"
QString PaperNames()
{
    QStringList names;
    for (const auto &[name, id] : kPapers)
        names.append(QString::fromLatin1(name));
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           names.last();
}

QString PaperName(QPageSize::PageSizeId id)
{
    for (const auto &[name, paper] : kPapers) {
        if (paper == id)
            return QString::fromLatin1(name);
    }
    return QPageSize::name(id);
}

std::optional<QPageSize::PageSizeId> PaperOf(const QString &value)
{
    for (const auto &[name, id] : kPapers) {
        if (value.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
            return id;
    }
    Tell(QStringLiteral("--paper %1: the paper must be %2").arg(value, PaperNames()));
    return std::nullopt;
}

} // namespace

QString SheetUsage()
{
    return QStringLiteral(
               "Usage: sumiro-sheet [--hiragana] [--all] [--size MM] [--paper SIZE] [--romaji]\n"
               "                    [--vertical] [--output FILE.pdf] [KANA...]\n"
               "\n"
               "Writes a practice sheet (PDF) for the kana given, in the order given; each\n"
               "argument may hold several, e.g. アイウエオ. Each kana gets a row: its model with "
               "the\n"
               "stroke order, one square per stroke, three tracing squares that fade, empty "
               "squares.\n"
               "\n"
               "  --hiragana       the hiragana edition (the katakana one by default)\n"
               "  --all            all 71 kana of the edition, in the list's order\n"
               "  --size MM        squares of MM millimetres, 12 to 40 (default 21)\n"
               "  --paper SIZE     the paper: %1 (default %2)\n"
               "  --romaji         the reading in romaji beside each model\n"
               "  --vertical       columns read from right to left, as in kokugo notebooks\n"
               "  --output FILE    the PDF to write (default sumiro-sheet.pdf in the current "
               "folder)\n"
               "  --help           this text\n")
        .arg(PaperNames(), PaperName(SheetOptions().paper));
}

int RunSheetCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption hiragana(QStringLiteral("hiragana"));
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption size(QStringLiteral("size"), {}, QStringLiteral("MM"));
    const QCommandLineOption paper(QStringLiteral("paper"), {}, QStringLiteral("SIZE"));
    const QCommandLineOption romaji(QStringLiteral("romaji"));
    const QCommandLineOption vertical(QStringLiteral("vertical"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, {},
                                    QStringLiteral("FILE"), QStringLiteral("sumiro-sheet.pdf"));
    parser.addOptions({help, hiragana, all, size, paper, romaji, vertical, output});
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments)) {
        Tell(parser.errorText() + QStringLiteral(" (see --help)"));
        return kBadArgument;
    }
    if (parser.isSet(help)) {
        std::fputs(SheetUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }

    SheetOptions options;
    options.romaji = parser.isSet(romaji);
    options.vertical = parser.isSet(vertical);
    if (parser.isSet(size)) {
        const std::optional<double> mm = SquareSize(parser.value(size));
        if (!mm)
            return kBadArgument;
        options.squareMm = *mm;
    }
    if (parser.isSet(paper)) {
        const std::optional<QPageSize::PageSizeId> id = PaperOf(parser.value(paper));
        if (!id)
            return kBadArgument;
        options.paper = *id;
    }
    QList<int> clips;
    if (parser.isSet(all)) {
        if (!parser.positionalArguments().isEmpty()) {
            Tell(QStringLiteral("--all takes no kana besides"));
            return kBadArgument;
        }
        for (int n = 1; n <= RSMaxNum; ++n)
            clips.append(n);
    } else {
        const std::optional<QList<int>> given = KanaOf(parser.positionalArguments());
        if (!given)
            return kBadArgument;
        clips = *given;
    }
    if (clips.isEmpty()) {
        Tell(QStringLiteral("no kana given: name some, or --all (see --help)"));
        return kBadArgument;
    }

    try {
        WriteSheetPdf(PracticeSheet(clips, options), parser.value(output));
    } catch (const Exception &e) {
        Tell(e.message());
        return kWriteFailed;
    }
    return 0;
}
