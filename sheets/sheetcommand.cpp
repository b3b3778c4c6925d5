/*
 * Reads the arguments of sumiro-sheet and writes the practice sheet they ask for as a PDF, to a
 * file or to the standard output. Parse fills a Request with what can be checked without the kana
 * table; RunSheetCommand then prints the help, hands over to another edition's program or passes
 * the Request to WriteSheet. The kana are looked up only there, because their clip numbers come
 * from the table of the edition linked in. A failure is told where it is found and then travels up
 * as an empty optional or an exit status, so callers must not tell it again.
 */
#include "sheetcommand.h"

#include "filewriter.h"
#include "kanatable.h"
#include "practicesheet.h"
#include "sheetpdf.h"
#include "systemnames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// Also the status when another edition's program cannot be started.
constexpr int kWriteFailed = 1;
constexpr int kBadArgument = 2;

// Compared with the whole --output value, so ./- still names a file called "-".
const QString kStandardOutput = QStringLiteral("-");
const QString kNoKana = QStringLiteral("no kana given: name some, or --all (see --help)");

// The message goes in as an argument of %s, not as the format, so a percent sign typed by the user
// is printed as it is.
void Tell(const QString &message)
{
    std::fprintf(stderr, "sumiro-sheet: %s\n", LocalText(message).constData());
}

// An edition as every sheet program knows it; program empty for sumiro-sheet's own.
struct SheetEdition
{
    QString name; // its option: --hiragana
    QString englishName;
    QString program;
};

// Splits the build's list: commas part the editions, equals signs the fields. An entry
// "hiragana=Hiragana" has no third field, and value(2) then gives an empty program. The order
// counts: RunSheetCommand lets only the program of the first entry start the others.
QList<SheetEdition> SheetEditions()
{
    QList<SheetEdition> editions;
    for (const QString &entry : QStringLiteral(SUMIRO_SHEET_EDITIONS).split(u',')) {
        const QStringList fields = entry.split(u'=');
        editions.append({fields.value(0), fields.value(1), fields.value(2)});
    }
    return editions;
}

bool IsThisProgram(const SheetEdition &edition)
{
    return edition.name == QLatin1StringView(Edition().name);
}

// Clip numbers begin at 1, which leaves 0 free to mean that the table has no such kana.
int ClipNumberOf(char32_t kana)
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        if (KanaRowOf(n).kana == kana)
            return n;
    }
    return 0;
}

// The edition whose script c is of, when that is not this program's.
std::optional<SheetEdition> OtherEditionOf(char32_t c)
{
    const char *script = nullptr;
    // Marks shared by both scripts, such as the long vowel mark ー (U+30FC), have the script Common
    // and so lead to no edition.
    switch (QChar::script(c)) {
    case QChar::Script_Hiragana:
        script = "Hiragana";
        break;
    case QChar::Script_Katakana:
        script = "Katakana";
        break;
    default:
        return std::nullopt;
    }
    for (const SheetEdition &edition : SheetEditions()) {
        if (edition.englishName == QLatin1StringView(script) && !IsThisProgram(edition))
            return edition;
    }
    return std::nullopt;
}

// The kana of the arguments, in their order; nullopt after telling the first that is none. Each
// is read in its compatibility-composed form (NFKC): a voiced mark typed apart (カ U+3099) or
// a half-width form (ｶﾞ) is the kana itself.
std::optional<QList<int>> KanaOf(const QStringList &arguments)
{
    // A kana given twice is appended twice. Blank arguments add nothing, so the list can come back
    // empty without an error.
    QList<int> clips;
    const QString script = QString::fromLatin1(Edition().englishName).toLower();
    for (const QString &argument : arguments) {
        // Normalizing comes before the split into characters, as U+30AB U+3099 must become the one
        // character U+30AC to match a table entry. It works within one argument: a mark in the
        // next argument is not joined. UCS-4 keeps a character beyond U+FFFF in one piece, so the
        // message can give its full number.
        for (const char32_t c : argument.normalized(QString::NormalizationForm_KC).toUcs4()) {
            if (QChar::isSpace(c))
                continue;
            const int n = ClipNumberOf(c);
            if (n != 0) {
                clips.append(n);
                continue;
            }
            // The code is padded to four hex digits: a typed "a" is told as U+0061.
            QString message = QStringLiteral("\"%1\" (U+%2) is not one of the %3 %4")
                                  .arg(QString::fromUcs4(&c, 1))
                                  .arg(uint(c), 4, 16, QLatin1Char('0'))
                                  .arg(RSMaxNum)
                                  .arg(script);
            if (const std::optional<SheetEdition> other = OtherEditionOf(c)) {
                message += QStringLiteral(": it is a %1; for %1 sheets, use sumiro-sheet --%2")
                               .arg(other->englishName.toLower(), other->name);
            }
            Tell(message);
            return std::nullopt;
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
                 .arg(value.isEmpty() ? QStringLiteral("\"\"") : value)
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
    // Counts on two papers or more; with a single one the text would begin with " or ".
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           names.last();
}

// The name in kPapers comes first, so that the default shown by the usage text can be typed after
// --paper; an id outside the table gets Qt's name.
QString PaperName(QPageSize::PageSizeId id)
{
    for (const auto &[name, paper] : kPapers) {
        if (paper == id)
            return QString::fromLatin1(name);
    }
    return QPageSize::name(id);
}

// Case does not matter: "b5" gives JisB5. A name not in kPapers is told here, and the caller only
// sets the status.
std::optional<QPageSize::PageSizeId> PaperOf(const QString &value)
{
    for (const auto &[name, id] : kPapers) {
        if (value.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
            return id;
    }
    Tell(QStringLiteral("--paper %1: the paper must be %2").arg(value, PaperNames()));
    return std::nullopt;
}

// What the arguments ask for, or the exit status of a bad one, told.
struct Request
{
    // Once this is set the other fields may be half filled; RunSheetCommand returns it before
    // reading them.
    std::optional<int> status;
    bool help = false;
    // Empty when no edition was named, which means this program's own.
    std::optional<SheetEdition> edition;
    SheetOptions options;
    bool all = false;
    // As typed; KanaOf checks the characters later.
    QStringList kana;
    QString output;
};

// The first argument is taken as the program's name, as QCommandLineParser expects. Parsing uses
// parse(), which returns on an error, so that a bad option is told through Tell and ends with
// status 2.
Request Parse(const QStringList &arguments)
{
    Request request;
    const auto bad = [&request](const QString &message) {
        Tell(message);
        request.status = kBadArgument;
        return request;
    };
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption size(QStringLiteral("size"), {}, QStringLiteral("MM"));
    const QCommandLineOption paper(QStringLiteral("paper"), {}, QStringLiteral("SIZE"));
    const QCommandLineOption romaji(QStringLiteral("romaji"));
    const QCommandLineOption vertical(QStringLiteral("vertical"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, {},
                                    QStringLiteral("FILE"), QStringLiteral("sumiro-sheet.pdf"));
    parser.addOptions({help, all, size, paper, romaji, vertical, output});
    const QList<SheetEdition> editions = SheetEditions();
    // Each program accepts the options of all listed editions, its own and the others', so that
    // RunSheetCommand can send the user or the arguments on to the right one.
    for (const SheetEdition &edition : editions)
        parser.addOption(QCommandLineOption(edition.name));
    // -all reads as --all, so that no option is taken for letters of short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments))
        return bad(parser.errorText() + QStringLiteral(" (see --help)"));
    // Comes before the checks of values, so --help with --size 99 still shows the help; an unknown
    // option has already failed above.
    if (parser.isSet(help)) {
        request.help = true;
        return request;
    }

    for (const SheetEdition &edition : editions) {
        if (!parser.isSet(edition.name))
            continue;
        // Naming the same edition twice passes, since each is visited once. The message names the
        // two in the list's order, not as typed.
        if (request.edition) {
            return bad(QStringLiteral("--%1 and --%2: a sheet is of one edition")
                           .arg(request.edition->name, edition.name));
        }
        request.edition = edition;
    }
    request.options.romaji = parser.isSet(romaji);
    request.options.vertical = parser.isSet(vertical);
    if (parser.isSet(size)) {
        const std::optional<double> mm = SquareSize(parser.value(size));
        if (!mm) {
            // Sets the status without bad(), since SquareSize has already told the reason; the
            // paper below is handled likewise.
            request.status = kBadArgument;
            return request;
        }
        request.options.squareMm = *mm;
    }
    if (parser.isSet(paper)) {
        const std::optional<QPageSize::PageSizeId> id = PaperOf(parser.value(paper));
        if (!id) {
            request.status = kBadArgument;
            return request;
        }
        request.options.paper = *id;
    }
    // Without the option this is the default name, so it is empty only when an empty name was
    // given.
    request.output = parser.value(output);
    if (request.output.isEmpty())
        return bad(QStringLiteral("--output: no file name given"));
    request.all = parser.isSet(all);
    request.kana = parser.positionalArguments();
    if (request.all && !request.kana.isEmpty())
        return bad(QStringLiteral("--all takes no kana besides"));
    // Joined and trimmed, so arguments of nothing but spaces count as none.
    if (!request.all && request.kana.join(QString()).trimmed().isEmpty())
        return bad(kNoKana);
    return request;
}

// Needs a living QGuiApplication, because drawing text into the PDF uses its fonts.
int WriteSheet(const Request &request)
{
    QList<int> clips;
    if (request.all) {
        for (int n = 1; n <= RSMaxNum; ++n)
            clips.append(n);
    } else {
        const std::optional<QList<int>> given = KanaOf(request.kana);
        if (!given)
            return kBadArgument;
        clips = *given;
    }
    if (clips.isEmpty()) {
        Tell(kNoKana);
        return kBadArgument;
    }
    try {
        const PracticeSheet sheet(clips, request.options);
        if (request.output == kStandardOutput) {
            // The overload for a writer commits it as its last step; the one for a file name makes
            // and commits its own.
            FileWriter writer{ReplacingFile::StandardOutput()};
            WriteSheetPdf(sheet, writer);
        } else {
            WriteSheetPdf(sheet, request.output);
        }
    } catch (const FileWriteError &e) {
        // FileWriteError is itself an Exception, so its handler must stay first; after the general
        // one it would not be reached, and the English message would be lost.
        Tell(e.englishMessage());
        return kWriteFailed;
    } catch (const Exception &e) {
        Tell(e.message());
        return kWriteFailed;
    }
    return 0;
}

} // namespace

// The editions and papers come from their tables, but the count of kana, the size limits and the
// default size are typed into the text: a change to those in SheetOptions or the kana table must
// be made here too.
QString SheetUsage()
{
    const QList<SheetEdition> editions = SheetEditions();
    QStringList choices;
    QString editionLines;
    for (const SheetEdition &edition : editions) {
        choices.append(u"--"_qs + edition.name);
        // The width of -17 pads on the right, so "--hiragana" gets seven spaces and its
        // description starts in the same column as that of --all.
        editionLines += QStringLiteral("  %1the %2 edition%3\n")
                            .arg(u"--"_qs + edition.name, -17)
                            .arg(edition.englishName.toLower(),
                                 edition.program.isEmpty() ? u" (the default)"_qs : QString());
    }
    return QStringLiteral(
               "Usage: sumiro-sheet [%1] [--all] [--size MM] [--paper SIZE] [--romaji]\n"
               "                    [--vertical] [--output FILE.pdf] [KANA...]\n"
               "\n"
               "Writes a practice sheet (PDF) for the kana given, in the order given; each\n"
               "argument may hold several, e.g. アイウエオ. Each kana gets a row: its model with "
               "the\n"
               "stroke order, one square per stroke, three tracing squares that fade, empty "
               "squares.\n"
               "\n")
               .arg(choices.join(u'|')) +
           editionLines +
           QStringLiteral(
               "  --all            all 71 kana of the edition, in the list's order\n"
               "  --size MM        squares of MM millimetres, 12 to 40 (default 21)\n"
               "  --paper SIZE     the paper: %1 (default %2)\n"
               "  --romaji         the reading in romaji beside each model\n"
               "  --vertical       columns read from right to left, as in kokugo notebooks\n"
               "  --output FILE    the PDF to write (default sumiro-sheet.pdf in the current "
               "folder),\n"
               "                   or - for the standard output\n"
               "  --help           this text\n"
               "\n"
               "An option may be given with one dash as well (-all is --all); -o is --output.\n")
               .arg(PaperNames(), PaperName(SheetOptions().paper));
}

int RunSheetCommand(int argc, char *argv[])
{
    const QStringList arguments = ProgramArguments(argc, argv);
    const Request request = Parse(arguments);
    if (request.status)
        return *request.status;
    // Answered before any application object is made, so the help needs no display.
    if (request.help) {
        std::fputs(SheetUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (request.edition && !IsThisProgram(*request.edition)) {
        // sumiro-sheet runs the others; they write their own edition only.
        if (IsThisProgram(SheetEditions().first())) {
            // applicationDirPath needs an application object. This one ends with the block, and
            // both ways out of it return, so it does not meet the QGuiApplication made below.
            const QCoreApplication application(argc, argv);
            // The edition's program is found relative to this program's folder, not through PATH
            // or the current folder; cleanPath folds any ".." in it.
            const QString program = QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                                                    request.edition->program);
            QString error;
            // Gets the same argv, so the other program parses everything again, its own edition
            // option included. A negative result means it could not be run, with the reason in
            // error; any other is passed on as the exit status.
            const int status = RunInstead(program, argv, error);
            if (status < 0)
                Tell(QStringLiteral("cannot run %1: %2").arg(program, error));
            return status < 0 ? kWriteFailed : status;
        }
        Tell(QStringLiteral("this program writes %1 sheets: use sumiro-sheet --%2")
                 .arg(QString::fromLatin1(Edition().englishName).toLower(), request.edition->name));
        return kBadArgument;
    }
#ifndef Q_OS_WIN
    // Qt's platform looks into the session's runtime folder as it starts; where there is none (a
    // cron job, su, a container) it warns and makes /tmp/runtime-<user>. A private one for the
    // run says nothing and leaves nothing behind.
    std::optional<QTemporaryDir> runtime;
    // Must come before the QGuiApplication, which reads the variable as it starts. An empty value
    // counts as unset. If the folder cannot be made, the variable stays as it was and the sheet is
    // still written.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace();
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
#endif
    // Declared after runtime, so it is destroyed first and the temporary folder outlasts Qt's use
    // of it.
    const QGuiApplication application(argc, argv);
    return WriteSheet(request);
}
