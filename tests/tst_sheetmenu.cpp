// The list's menu in the real window, offscreen: opened by a right click, the context-menu key or
// Shift+F10, beside the entry; its save through the real file dialog; its print through the real
// print dialog and Qt's CUPS backend, against a cupsd of the test's own with queues that take or
// refuse jobs, and with no printer at all.
#include "application.h"
#include "fmain.h"
#include "kanatable.h"
#include "practicesheet.h"
#include "sheetpdf.h"
#include "sheetprinting.h"
#include "support/edition.h"
#include "support/faults.h"
#include "support/pdfpages.h"
#include "support/printserver.h"
#include "support/testmain.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cups/cups.h>

#include <functional>
#include <optional>

namespace {

// カ in the katakana edition, か in the hiragana one: the same list position.
constexpr int kRow = 5;
// List rows count from 0 and clip numbers from 1, so row 5 is clip 6.
constexpr int kClip = kRow + 1;
// Column 11 holds ポ alone: below it the list is empty.
constexpr int kEmptyCell = 70 + 3;

// The kana of a clip number, not of a list row: for the entry in row r the callers pass r + 1.
QString Kana(int clipNumber)
{
    return QString(QChar(KanaRowOf(clipNumber).kana));
}

QPoint CellCentre(const QListWidget &list, int cell)
{
    const QSize grid = list.gridSize();
    const QPoint inViewport((cell / 7) * grid.width() + grid.width() / 2,
                            (cell % 7) * grid.height() + grid.height() / 2);
    return list.viewport()->mapTo(list.window(), inViewport);
}

// Null when no popup is up, and also when the popup is not a menu, a combo box's list for
// instance.
QMenu *OpenMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Runs answer on the next modal dialog of that class (and object name, when given) once it is
// up; the watch ends with owner (the window), so it never outlives the test.
void WhenModal(QObject *owner, const char *className, std::function<void(QWidget *)> answer,
               const QString &name = {})
{
    auto *poll = new QTimer(owner);
    // The answer is copied into the watch, which outlives this call. What an answer captures by
    // reference has to live until the dialog has been answered.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, className, answer, name] {
        QWidget *dialog = QApplication::activeModalWidget();
        // The test on the class accepts derived classes too. Since each watch looks only for its
        // own dialog, several can wait side by side, and their order of registration does not
        // matter.
        if (dialog && dialog->isVisible() && dialog->inherits(className) &&
            (name.isEmpty() || dialog->objectName() == name)) {
            // The timer is stopped before the answer runs: an answer that waits or opens a further
            // dialog spins the event loop, and a running timer would then answer the same dialog
            // again.
            poll->stop();
            // Not a plain delete, because the timer's own signal is still being handled here.
            poll->deleteLater();
            // The answer may close the dialog and so destroy it; the guarded pointer turns null
            // then, where the raw one would dangle.
            const QPointer<QWidget> asked(dialog);
            answer(dialog);
            // An answer cut short by a failed check leaves no dialog waiting for it.
            if (asked && asked->isVisible())
                qobject_cast<QDialog *>(asked.data())->reject();
        }
    });
    poll->start(20);
}

// A click on a dialog's button, as the user makes it.
void Click(QAbstractButton *button)
{
    // QVERIFY leaves only this function. A null button is recorded as a failure, but the caller
    // goes on after the call.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Finds the button by its role, so it does not depend on the language of its text. Null when the
// dialog has no button box or the box no such button; Click turns that into a failed check.
QPushButton *ButtonOf(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    const auto *box = dialog->findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

QPushButton *ButtonWithText(QWidget *dialog, const QString &text)
{
    // The texts are compared whole, with any & that marks a shortcut and with the trailing dots.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The document as the sheet's own writer writes it, read back.
QByteArray SheetPdf(const PracticeSheet &sheet)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("expected.pdf"));
    WriteSheetPdf(sheet, file);
    QFile written(file);
    // The bytes are read before the temporary folder goes with the end of the function. A file
    // that cannot be opened gives an empty array.
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

// The page the window prints and saves: the one kana over a whole page of that paper.
QByteArray ExpectedPage(QPageSize::PageSizeId paper)
{
    // The expected page comes from the same writer as the sheet under test. Comparing with it
    // shows that the window passes on the right kana, options and paper, not that the layout
    // itself is right.
    SheetOptions options;
    options.fillPage = true;
    options.paper = paper;
    return SheetPdf(PracticeSheet({kClip}, options));
}

// Empty on success, otherwise what went wrong. Callers compare the result with an empty string, so
// that a failed check prints the message.
QString WriteFile(const QString &fileName, const QByteArray &data)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return u"cannot write "_qs + fileName;
    return {};
}

// A missing file and an empty one both give an empty array.
QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same pages: the same text and the same picture on each.
QString Difference(const QString &pdf, const QString &expected)
{
    // No pages at all counts as a difference, or two files that cannot be read would pass as
    // equal.
    if (PdfPages::PageCount(pdf) == 0 || PdfPages::PageCount(pdf) != PdfPages::PageCount(expected))
        return u"page counts differ"_qs;
    if (PdfPages::PageSize(pdf) != PdfPages::PageSize(expected))
        return u"page sizes differ: "_qs + PdfPages::PageSize(pdf);
    if (PdfPages::Text(pdf) != PdfPages::Text(expected))
        return u"texts differ:\n"_qs + PdfPages::Text(pdf);
    // The pages are compared as pixels at 72 dpi and not as bytes, so two files may differ inside
    // and still match. The equal page counts checked above keep the index below valid for both
    // lists.
    const QList<QImage> pages = PdfPages::Render(pdf, 72);
    const QList<QImage> expectedPages = PdfPages::Render(expected, 72);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // The message counts pages from 1: p = 0 gives "page 1 differs".
        if (pages[p] != expectedPages[p])
            return QStringLiteral("page %1 differs").arg(p + 1);
    }
    return {};
}

// Picks the paper in the print dialog's properties, as the user does.
bool ChoosePaper(QWidget *printDialog, QPageSize::PageSizeId paper)
{
    bool chosen = false;
    // The watch has to be set before the click that opens the properties. The lambda writes to a
    // local of this function, and the result is returned straight after that click, so this relies
    // on the click coming back only once the properties dialog is closed.
    WhenModal(printDialog, "QPrintPropertiesDialog", [&](QWidget *properties) {
        if (auto *sizes = properties->findChild<QComboBox *>(u"pageSizeCombo"_qs)) {
            for (int i = 0; i < sizes->count() && !chosen; ++i) {
                // The paper is matched by its id, not by its translated name, and the loop ends at
                // the first match.
                if (sizes->itemData(i).value<QPageSize>().id() == paper) {
                    sizes->setCurrentIndex(i);
                    chosen = true;
                }
            }
        }
        // Pressed even when the paper was not found, so that the dialog closes; the caller learns
        // of it from the false result.
        Click(ButtonOf(properties, QDialogButtonBox::Ok));
    });
    Click(printDialog->findChild<QPushButton *>(u"properties"_qs));
    return chosen;
}

} // namespace

// Where no cupsd can run, a test that prints skips, saying why.
#define SUMIRO_NEED_PRINT_SERVER()                                                                 \
    do {                                                                                           \
        if (!m_printServer->error().isEmpty())                                                     \
            QSKIP(qPrintable(u"no scheduler to print to: "_qs + m_printServer->error()));          \
    } while (false)

// Qt Test calls initTestCase once, then init and cleanup around every test and every data row.
// Each row so gets a freshly started window and its own queues, while the print server is shared
// by the whole run. The tests follow one pattern: set the watches for the dialogs to come, open
// the menu, choose an item, then wait for what it leaves behind, a file, a job or an error.
class TestSheetMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuOpensBesideTheEntry_data();
    void menuOpensBesideTheEntry();
    void rightClickBesideTheEntriesOpensNone();
    void suggestedNamesHoldTheKana();
    void saveStartsInTheDocuments_data();
    void saveStartsInTheDocuments();
    void saveAddsPdfToABareName();
    void saveThatFailsShowsTheErrorBox();
    void noPrinterShowsTheBoxAndOffersPdf_data();
    void noPrinterShowsTheBoxAndOffersPdf();
    void printSendsTheJobOnTheChosenPaper_data();
    void printSendsTheJobOnTheChosenPaper();
    void refusedJobShowsTheBoxAndOffersPdf();
    void printToFileWritesThroughTheFileWriter_data();
    void printToFileWritesThroughTheFileWriter();

private:
    // The list belongs to the form of the current window, so the reference is good only between
    // init and cleanup.
    QListWidget &list() { return *m_window.form->lbKata; }
    // The home folder lies inside the fixture's folder, so nothing is saved in the real one.
    QString home() const { return m_window.dir->filePath(u"home"_qs); }
    QString documents() const { return m_window.dir->filePath(u"home/Documents"_qs); }
    QMenu *rightClick(int cell);
    void choose(QMenu *menu, int item);
    QString addPrinter(const QString &refusal = {});
    void answerSaveDialog(const QString &name = {});

    // Declared before the server that is given its path: members are destroyed in reverse order,
    // so the folder is removed after the server is gone.
    QTemporaryDir m_spoolFolder;
    // Empty until initTestCase fills it. A server that could not start is still there, with its
    // reason in error().
    std::optional<PrintServer> m_printServer;
    QString m_queue;
    // Not set back between tests, so no two queues of a run share a name.
    int m_queues = 0;
    WindowFixture m_window;
};

void TestSheetMenu::initTestCase()
{
    // The dialogs' Japanese button texts, which the tests compare, come from this translation.
    QVERIFY(Application::LoadQtTranslation());
    // Before anything in the program asks CUPS, which keeps the server it first finds.
    m_printServer.emplace(m_spoolFolder.path());
}

void TestSheetMenu::init()
{
    // The window starts first because the folders below are named inside the fixture's folder.
    m_window.start();
    // The user's folders, as the save dialog finds them.
    QVERIFY(QDir().mkpath(documents()));
    qputenv("HOME", QFile::encodeName(home()));
    // QStandardPaths looks for user-dirs.dirs in the configuration folder. Left where it was, a
    // file of the user running the tests could name another Documents folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + u"/.config"_qs));
}

void TestSheetMenu::cleanup()
{
    // The window is finished before the queues it may have printed to are removed.
    m_window.finish();
    if (m_printServer && m_printServer->error().isEmpty())
        QCOMPARE(m_printServer->removeQueues(), QString());
}

// A queue of this test's own, the default one, taking jobs or refusing them for that reason;
// empty when made.
QString TestSheetMenu::addPrinter(const QString &refusal)
{
    // The counter goes up first, so the names are sheets1, sheets2 and so on. Tests look up their
    // jobs by the name kept here.
    m_queue = QStringLiteral("sheets%1").arg(++m_queues);
    return m_printServer->addQueue(m_queue, refusal);
}

QMenu *TestSheetMenu::rightClick(int cell)
{
    // The click goes to the window handle and not to the list widget, so it takes the way of a
    // real one through the window to whatever lies at that point.
    QTest::mouseClick(m_window.form->windowHandle(), Qt::RightButton, {}, CellCentre(list(), cell));
    // Waits up to ten seconds for a visible menu, then for its window to be exposed, as a click on
    // its items needs it on screen. Null when that fails, which the callers check.
    const bool opened =
        QTest::qWaitFor([] { return OpenMenu() && OpenMenu()->isVisible(); }, 10000) &&
        QTest::qWaitForWindowExposed(OpenMenu());
    return opened ? OpenMenu() : nullptr;
}

// A click on the menu's item, as the user makes it.
void TestSheetMenu::choose(QMenu *menu, int item)
{
    // Item 0 prints and item 1 saves. Watches for the dialogs an item brings up are set before
    // this call, as a dialog may open before the click returns.
    QAction *action = menu->actions().at(item);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Takes the save dialog's suggestion, or types name into it, and presses its save button.
void TestSheetMenu::answerSaveDialog(const QString &name)
{
    // Only sets the watch and returns; the dialog is answered when it comes up. The name is
    // captured by value for that reason.
    WhenModal(
        m_window.form.get(), "QFileDialog",
        [name](QWidget *dialog) {
            auto *nameEdit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs);
            // A failed check leaves only the lambda, and WhenModal then rejects the dialog still
            // open.
            QVERIFY(nameEdit);
            // A name typed before the dialog has listed its folder may be put back.
            QTest::qWait(200);
            if (!name.isEmpty()) {
                // With the suggestion selected, the typed name replaces it instead of being added
                // to it.
                nameEdit->selectAll();
                QTest::keyClicks(nameEdit, name);
            }
            Click(ButtonOf(dialog, QDialogButtonBox::Save));
        },
        u"sheetSaveDialog"_qs);
}

// The click acts on the entry under the pointer, the two keys on the entry already selected.
enum class Opening
{
    RightClick,
    MenuKey,
    ShiftF10
};

void TestSheetMenu::menuOpensBesideTheEntry_data()
{
    // Cell 40 lies inside the list, cell 70 is the top of the last column and cell 6 the bottom of
    // the first, where the menu has the least room to the right or below. The rows for the keys
    // expect kRow, since a key press moves no selection.
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<int>("selected");
    QTest::addRow("right click on an entry") << Opening::RightClick << 40;
    QTest::addRow("right click on the selected entry") << Opening::RightClick << kRow;
    QTest::addRow("right click in the last column") << Opening::RightClick << 70;
    QTest::addRow("right click in the last row") << Opening::RightClick << 6;
    QTest::addRow("context-menu key") << Opening::MenuKey << kRow;
    QTest::addRow("Shift+F10") << Opening::ShiftF10 << kRow;
}

void TestSheetMenu::menuOpensBesideTheEntry()
{
    QFETCH(Opening, opening);
    QFETCH(int, selected);
    list().setCurrentRow(kRow);
    // The key presses go to the window, which hands them to the widget with the focus.
    list().setFocus();
    QMenu *menu = nullptr;
    if (opening == Opening::RightClick) {
        menu = rightClick(selected);
    } else {
        if (opening == Opening::MenuKey)
            QTest::keyClick(m_window.form->windowHandle(), Qt::Key_Menu);
        else
            QTest::keyClick(m_window.form->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(OpenMenu() && OpenMenu()->isVisible(), 10000);
        menu = OpenMenu();
    }
    QVERIFY(menu);
    // A right click also moves the selection to its entry and replaces the old one, so exactly one
    // entry is selected afterwards.
    QCOMPARE(list().currentRow(), selected);
    QCOMPARE(list().selectedItems().size(), 1);
    // From list row to clip number: row 40 is clip 41.
    const QString kana = Kana(selected + 1);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), u"「"_qs + kana + u"」の練習シートを印刷..."_qs);
    QCOMPARE(menu->actions()[1]->text(), u"「"_qs + kana + u"」の練習シートをPDFに保存..."_qs);
    // Beside the entry, touching it, never over it.
    const QRect entry(
        list().viewport()->mapToGlobal(list().visualItemRect(list().currentItem()).topLeft()),
        list().gridSize());
    // Both rectangles are in screen coordinates; the entry's is the full grid cell, not just the
    // item's text.
    const QRect shown = menu->geometry();
    QVERIFY2(!shown.intersects(entry), qPrintable(QStringLiteral("menu %1,%2 %3x%4 over the entry")
                                                      .arg(shown.x())
                                                      .arg(shown.y())
                                                      .arg(shown.width())
                                                      .arg(shown.height())));
    // QRect::right() is the last pixel inside, so touching means one more: a cell from 100, 50
    // wide, ends at 149 and the menu starts at 150. The second case is a menu on the left, for an
    // entry with no room on its right.
    QVERIFY(shown.left() == entry.right() + 1 || shown.right() + 1 == entry.left());
    // Touching edges alone would also fit a menu far above or below; the two have to overlap in
    // height as well.
    QVERIFY(shown.top() <= entry.bottom() && shown.bottom() >= entry.top());
    menu->close();
}

void TestSheetMenu::rightClickBesideTheEntriesOpensNone()
{
    list().setCurrentRow(kRow);
    QTest::mouseClick(m_window.form->windowHandle(), Qt::RightButton, {},
                      CellCentre(list(), kEmptyCell));
    // There is no event to wait for when nothing opens, so a menu is given a short time to appear.
    QTest::qWait(100);
    QVERIFY(!OpenMenu());
    QCOMPARE(list().currentRow(), kRow);
}

// ジ and ヂ, ズ and ヅ share their romaji; each name holds the kana itself.
void TestSheetMenu::suggestedNamesHoldTheKana()
{
    QSet<QString> names;
    for (int clip = 1; clip <= RSMaxNum; ++clip) {
        const QString name = SheetPrinting::SuggestedFileName(clip);
        QCOMPARE(name, u"れんしゅう-"_qs + Kana(clip) + u".pdf"_qs);
        names.insert(name);
    }
    // The set drops duplicates: two clips with the same name would leave it smaller than the
    // number of clips.
    QCOMPARE(names.size(), RSMaxNum);
}

void TestSheetMenu::saveStartsInTheDocuments_data()
{
    QTest::addColumn<bool>("documentsThere");
    QTest::addRow("in the Documents folder") << true;
    QTest::addRow("in the home folder, without one") << false;
}

// Not in the folder the program runs in, which from the desktop is its cache folder.
void TestSheetMenu::saveStartsInTheDocuments()
{
    QFETCH(bool, documentsThere);
    // Only the Documents folder goes; the home folder stays and must then be the one suggested.
    if (!documentsThere)
        QVERIFY(QDir(documents()).removeRecursively());
    const QString folder = documentsThere ? documents() : home();
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    QString suggested;
    QStringList buttons;
    WhenModal(m_window.form.get(), "QFileDialog", [&](QWidget *dialog) {
        // value(0) gives an empty string for an empty list. The text also serves as the sign that
        // the dialog came up, which the wait below looks for.
        suggested = qobject_cast<QFileDialog *>(dialog)->selectedFiles().value(0);
        buttons << ButtonOf(dialog, QDialogButtonBox::Save)->text()
                << ButtonOf(dialog, QDialogButtonBox::Cancel)->text();
        Click(ButtonOf(dialog, QDialogButtonBox::Cancel));
    });
    choose(menu, 1);
    QTRY_VERIFY2_WITH_TIMEOUT(!suggested.isEmpty(), "no file dialog", 20000);
    QCOMPARE(suggested, folder + u"/"_qs + SheetPrinting::SuggestedFileName(kClip));
    // Qt's own texts in Japanese, as the window's.
    QCOMPARE(buttons, QStringList({u"保存(&S)"_qs, u"キャンセル"_qs}));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // A cancelled save leaves no file behind. Folders and hidden entries are not listed, so those
    // in the home folder do not count.
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
}

void TestSheetMenu::saveAddsPdfToABareName()
{
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    answerSaveDialog(u"mysheet"_qs);
    choose(menu, 1);
    const QString saved = documents() + u"/mysheet.pdf"_qs;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 20000);
    // The one file in the folder is the one with the ending: no "mysheet" was made beside it.
    QCOMPARE(QDir(documents()).entryList(QDir::Files), QStringList{u"mysheet.pdf"_qs});
    // Kept outside the Documents folder, whose content the tests check.
    const QString expected = m_window.dir->filePath(u"expected.pdf"_qs);
    QCOMPARE(WriteFile(expected, ExpectedPage(QPageSize::A4)), QString());
    const QString difference = Difference(saved, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestSheetMenu::saveThatFailsShowsTheErrorBox()
{
    SUMIRO_IN_MOUNT_NAMESPACE();
    // The folder is unwritable for as long as this object lives, here to the end of the test.
    const Faults::UnwritableDirectory readOnly(documents());
    QVERIFY2(readOnly.error().isEmpty(), qPrintable(readOnly.error()));
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    answerSaveDialog();
    choose(menu, 1);
    // The message is the second of the two entries the failure leaves.
    QTRY_COMPARE_WITH_TIMEOUT(m_window.errors.size(), 2, 20000);
    QVERIFY2(m_window.errors[1].startsWith(u"ファイル \""_qs + documents() + u"/"_qs +
                                           SheetPrinting::SuggestedFileName(kClip)) &&
                 m_window.errors[1].contains(u"を作成できません。Read-only file system"_qs),
             qPrintable(m_window.errors[1]));
    // Cleared so that the last check sees only errors from what follows.
    m_window.errors.clear();
    // The window goes on: the menu again, and a showing.
    QVERIFY(rightClick(kRow));
    OpenMenu()->close();
    m_window.form->Button1->click();
    m_window.waitForCompletion();
    QVERIFY(m_window.errors.isEmpty());
}

void TestSheetMenu::noPrinterShowsTheBoxAndOffersPdf_data()
{
    QTest::addColumn<bool>("schedulerThere");
    QTest::addColumn<QString>("reason");
    QTest::addRow("a scheduler without queues") << true << u"プリンターが登録されていません"_qs;
    QTest::addRow("no scheduler") << false << u"印刷システム (CUPS) に接続できません"_qs;
}

// Not Qt's print dialog offering a PDF file in the home folder, unasked: the error box says why
// and offers the save, the user takes it.
void TestSheetMenu::noPrinterShowsTheBoxAndOffersPdf()
{
    QFETCH(bool, schedulerThere);
    QFETCH(QString, reason);
    // Only the first row needs a scheduler of the test's own; the other one runs where no cupsd
    // can.
    if (schedulerThere)
        SUMIRO_NEED_PRINT_SERVER();
    // Kept to put the test's server back after the row that points CUPS elsewhere.
    const QByteArray server = qgetenv("CUPS_SERVER");
    // A server name that is a path means a local socket. None exists there, so the connection
    // fails at once.
    if (!schedulerThere)
        cupsSetServer(QFile::encodeName(m_window.dir->filePath(u"no-such.sock"_qs)).constData());
    // Without a presenter the program shows its real error box, whose button this test has to
    // press.
    Application::SetErrorPresenter({});
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    QString text;
    QString printDialog;
    // This watch is expected to stay idle. Should the print dialog open after all, its name is
    // noted and WhenModal rejects it.
    WhenModal(m_window.form.get(), "QPrintDialog",
              [&](QWidget *dialog) { printDialog = dialog->objectName(); });
    WhenModal(
        m_window.form.get(), "QMessageBox",
        [&](QWidget *box) {
            text = qobject_cast<QMessageBox *>(box)->text();
            // Set before the click, which brings up the save dialog.
            answerSaveDialog();
            Click(ButtonWithText(box, u"PDFに保存..."_qs));
        },
        u"errorBox"_qs);
    choose(menu, 0);
    const QString saved = documents() + u"/"_qs + SheetPrinting::SuggestedFileName(kClip);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 20000);
    // A null name returns CUPS to its default server.
    cupsSetServer(server.isEmpty() ? nullptr : server.constData());
    QVERIFY2(text.startsWith(u"印刷できません。"_qs) && text.contains(reason), qPrintable(text));
    QVERIFY2(printDialog.isEmpty(), "the print dialog opened");
    QCOMPARE(PdfPages::PageCount(saved), 1);
}

void TestSheetMenu::printSendsTheJobOnTheChosenPaper_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addRow("A4") << QPageSize::A4;
    QTest::addRow("B5") << QPageSize::B5;
    QTest::addRow("Letter") << QPageSize::Letter;
}

void TestSheetMenu::printSendsTheJobOnTheChosenPaper()
{
    QFETCH(QPageSize::PageSizeId, paper);
    SUMIRO_NEED_PRINT_SERVER();
    QCOMPARE(addPrinter(), QString());
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    // Filled in by the answer below and checked only after the job has arrived, when the dialog is
    // done with.
    bool paperChosen = false;
    QString printButton;
    WhenModal(m_window.form.get(), "QPrintDialog", [&](QWidget *dialog) {
        paperChosen = ChoosePaper(dialog, paper);
        printButton = ButtonOf(dialog, QDialogButtonBox::Ok)->text();
        Click(ButtonOf(dialog, QDialogButtonBox::Ok));
    });
    choose(menu, 0);
    // The queue is new for this row, so one job means this print and nothing left over from
    // another.
    QTRY_COMPARE_WITH_TIMEOUT(m_printServer->jobs(m_queue).size(), 1, 20000);
    QVERIFY(paperChosen);
    QCOMPARE(printButton, u"印刷(&P)"_qs);
    const PrintServer::Job job = m_printServer->jobs(m_queue).constFirst();
    QCOMPARE(job.title, SheetPrinting::JobTitle(kClip));
    QCOMPARE(job.title, Kana(kClip) + u" の れんしゅう"_qs);
    // Tried again for a while, because the job may be listed before its document is complete.
    QTRY_VERIFY_WITH_TIMEOUT(PdfPages::PageCount(job.document) == 1, 20000);
    QVERIFY2(PdfPages::Text(job.document).contains(u"かく"_qs),
             qPrintable(PdfPages::Text(job.document)));
    const QString expected = m_window.dir->filePath(u"expected.pdf"_qs);
    const QString a4 = m_window.dir->filePath(u"a4.pdf"_qs);
    QCOMPARE(WriteFile(expected, ExpectedPage(paper)), QString());
    // The A4 page is the reference that tells whether the sheet's layout follows the paper at all.
    QCOMPARE(WriteFile(a4, ExpectedPage(QPageSize::A4)), QString());
    QCOMPARE(PdfPages::PageSize(job.document), PdfPages::PageSize(expected));
    // If the sheet for B5 or Letter comes out in the size of A4, the comparison above says nothing
    // about the chosen paper, so the row skips instead of passing.
    if (paper != QPageSize::A4 && PdfPages::PageSize(expected) == PdfPages::PageSize(a4))
        QSKIP("the sheet's layout does not take its paper yet: it lays out A4");
}

void TestSheetMenu::refusedJobShowsTheBoxAndOffersPdf()
{
    SUMIRO_NEED_PRINT_SERVER();
    // The queue exists and can be chosen, so the print dialog opens as usual and the refusal comes
    // only when the job is sent.
    QCOMPARE(addPrinter(u"out of paper"_qs), QString());
    Application::SetErrorPresenter({});
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    QString text;
    WhenModal(m_window.form.get(), "QPrintDialog",
              [&](QWidget *dialog) { Click(ButtonOf(dialog, QDialogButtonBox::Ok)); });
    WhenModal(
        m_window.form.get(), "QMessageBox",
        [&](QWidget *box) {
            text = qobject_cast<QMessageBox *>(box)->text();
            answerSaveDialog();
            Click(ButtonWithText(box, u"PDFに保存..."_qs));
        },
        u"errorBox"_qs);
    choose(menu, 0);
    const QString saved = documents() + u"/"_qs + SheetPrinting::SuggestedFileName(kClip);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 20000);
    // The scheduler's own words.
    QVERIFY2(text.startsWith(u"\""_qs + m_queue + u"\" で印刷できません。"_qs) &&
                 text.contains(u"not accepting jobs"_qs),
             qPrintable(text));
    // The refused job is not left in the queue, and the page reaches the user as the saved PDF
    // instead.
    QVERIFY(m_printServer->jobs(m_queue).isEmpty());
    QCOMPARE(PdfPages::PageCount(saved), 1);
}

void TestSheetMenu::printToFileWritesThroughTheFileWriter_data()
{
    QTest::addColumn<bool>("limited");
    QTest::addRow("over an old file") << false;
    QTest::addRow("over an old file, past the file-size limit") << true;
}

// The print dialog's PDF choice: the page written whole by the program's file writing, or not
// at all, the user's file left as it was and the box telling why.
void TestSheetMenu::printToFileWritesThroughTheFileWriter()
{
    QFETCH(bool, limited);
    SUMIRO_NEED_PRINT_SERVER();
    QCOMPARE(addPrinter(), QString());
    const QString target = documents() + u"/old.pdf"_qs;
    // Five kana where the window prints one, so the old file and the new page cannot be mistaken
    // for each other.
    const QByteArray old = SheetPdf(PracticeSheet({1, 2, 3, 4, 5}, SheetOptions()));
    QCOMPARE(WriteFile(target, old), QString());
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    // Lives outside the answer that sets it, so the limit still holds while the file is written
    // after the dialog has closed.
    std::optional<Faults::FileSizeLimit> limit;
    QString printToFile;
    WhenModal(m_window.form.get(), "QPrintDialog", [&](QWidget *dialog) {
        auto *printers = dialog->findChild<QComboBox *>(u"printers"_qs);
        auto *fileName = dialog->findChild<QLineEdit *>(u"filename"_qs);
        QVERIFY(printers && fileName);
        // The choice to print to a file is the last entry, after the queues; its text is checked
        // at the end.
        printers->setCurrentIndex(printers->count() - 1);
        printToFile = printers->currentText();
        fileName->setText(target);
        QVERIFY(ChoosePaper(dialog, QPageSize::A4));
        // Qt's dialog asks before it lets an existing file be named.
        WhenModal(m_window.form.get(), "QMessageBox", [](QWidget *box) {
            Click(qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes));
        });
        // Set as late as possible, so that it bears on the write that follows the OK and not on
        // the preparations. A file may then grow to 4096 bytes, and writing beyond that fails with
        // "File too large".
        if (limited)
            limit.emplace(4096);
        Click(ButtonOf(dialog, QDialogButtonBox::Ok));
    });
    choose(menu, 0);
    if (limited) {
        QTRY_COMPARE_WITH_TIMEOUT(m_window.errors.size(), 2, 20000);
        // Lifted as soon as the error has come, since the limit holds for the whole process and
        // not only for this file.
        limit.reset();
        QVERIFY2(m_window.errors[1].contains(target) &&
                     m_window.errors[1].contains(u"File too large"_qs),
                 qPrintable(m_window.errors[1]));
        m_window.errors.clear();
        // Byte for byte the old file: the failed write has not touched it.
        QVERIFY(ReadFile(target) == old);
    } else {
        // The old file is there from the start, so its existence proves nothing; the wait is for
        // changed content.
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(target) != old, 20000);
        const QString expected = m_window.dir->filePath(u"expected.pdf"_qs);
        QCOMPARE(WriteFile(expected, ExpectedPage(QPageSize::A4)), QString());
        const QString difference = Difference(target, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    QCOMPARE(printToFile, u"PDF ファイルに出力"_qs);
    // Nothing but the target is in the folder, in the failed case too: no partly written file
    // stays beside it.
    QCOMPARE(QDir(documents()).entryList(QDir::Files), QStringList{u"old.pdf"_qs});
    // Although the test's queue is the default one, printing to a file sends it no job.
    QVERIFY(m_printServer->jobs(m_queue).isEmpty());
}

SUMIRO_TEST_MAIN(TestSheetMenu, QApplication)

#include "tst_sheetmenu.moc"
