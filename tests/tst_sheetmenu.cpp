// The list's menu in the real window, offscreen: opened by a right click, the context-menu key or
// Shift+F10; its PDF the same as sumiro-sheet's, its printing on a QPrinter set to PDF.
#include "fmain.h"
#include "kanatable.h"
#include "sheetprinting.h"
#include "support/edition.h"
#include "support/faults.h"
#include "support/pdfpages.h"
#include "support/testmain.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// カ in the katakana edition, か in the hiragana one: the same list position.
constexpr int kRow = 5;
// Column 11 holds ポ alone: below it the list is empty.
constexpr int kEmptyCell = 70 + 3;

QPoint CellCentre(const QListWidget &list, int cell)
{
    const QSize grid = list.gridSize();
    const QPoint inViewport((cell / 7) * grid.width() + grid.width() / 2,
                            (cell % 7) * grid.height() + grid.height() / 2);
    return list.viewport()->mapTo(list.window(), inViewport);
}

QMenu *OpenMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Runs answer on the modal dialog the next step opens, once it is up; the watch ends with owner
// (the window), so it never outlives the test.
void WhenModal(QObject *owner, std::function<void(QWidget *)> answer)
{
    auto *poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(20);
}

QStringList ToolArguments(const QString &output)
{
    QStringList arguments{QString(QChar(KanaRowOf(kRow + 1).kana)), u"--output"_qs, output};
    if (TestEdition::kScript == TestEdition::Script::Hiragana)
        arguments.prepend(u"--hiragana"_qs);
    return arguments;
}

// The same pages: the same text and the same picture on each.
QString Difference(const QString &pdf, const QString &expected)
{
    if (PdfPages::PageCount(pdf) != PdfPages::PageCount(expected))
        return u"page counts differ"_qs;
    if (PdfPages::Text(pdf) != PdfPages::Text(expected))
        return u"texts differ:\n"_qs + PdfPages::Text(pdf);
    const QList<QImage> pages = PdfPages::Render(pdf, 72);
    const QList<QImage> expectedPages = PdfPages::Render(expected, 72);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (pages[p] != expectedPages[p])
            return QStringLiteral("page %1 differs").arg(p + 1);
    }
    return {};
}

} // namespace

class TestSheetMenu : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_window.start(); }
    void cleanup() { m_window.finish(); }

    void menuOpens_data();
    void menuOpens();
    void rightClickBesideTheEntriesOpensNone();
    void saveWritesTheToolsPdf();
    void saveThatFailsShowsTheErrorBox();
    void printOpensThePrintDialog();
    void printOnAPdfPrinterIsTheToolsPdf();

private:
    QListWidget &list() { return *m_window.form->lbKata; }
    QMenu *rightClick(int cell);
    void choose(QMenu *menu, int item);

    WindowFixture m_window;
};

QMenu *TestSheetMenu::rightClick(int cell)
{
    QTest::mouseClick(m_window.form->windowHandle(), Qt::RightButton, {}, CellCentre(list(), cell));
    const bool opened =
        QTest::qWaitFor([] { return OpenMenu() && OpenMenu()->isVisible(); }, 10000) &&
        QTest::qWaitForWindowExposed(OpenMenu());
    return opened ? OpenMenu() : nullptr;
}

// A click on the menu's item, as the user makes it.
void TestSheetMenu::choose(QMenu *menu, int item)
{
    QAction *action = menu->actions().at(item);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

enum class Opening
{
    RightClick,
    MenuKey,
    ShiftF10
};

void TestSheetMenu::menuOpens_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<int>("selected");
    QTest::addRow("right click on an entry") << Opening::RightClick << 40;
    QTest::addRow("right click on the selected entry") << Opening::RightClick << kRow;
    QTest::addRow("context-menu key") << Opening::MenuKey << kRow;
    QTest::addRow("Shift+F10") << Opening::ShiftF10 << kRow;
}

void TestSheetMenu::menuOpens()
{
    QFETCH(Opening, opening);
    QFETCH(int, selected);
    list().setCurrentRow(kRow);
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
    QCOMPARE(list().currentRow(), selected);
    QCOMPARE(list().selectedItems().size(), 1);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), u"練習シートを印刷..."_qs);
    QCOMPARE(menu->actions()[1]->text(), u"練習シートをPDFに保存..."_qs);
    // Near the entry it is for.
    const QRect entry(
        list().viewport()->mapToGlobal(list().visualItemRect(list().currentItem()).topLeft()),
        list().gridSize());
    QVERIFY(menu->geometry().intersects(entry.adjusted(-4, -4, 4, 4)) ||
            (menu->pos() - entry.center()).manhattanLength() < 40);
    menu->close();
}

void TestSheetMenu::rightClickBesideTheEntriesOpensNone()
{
    list().setCurrentRow(kRow);
    QTest::mouseClick(m_window.form->windowHandle(), Qt::RightButton, {},
                      CellCentre(list(), kEmptyCell));
    QTest::qWait(100);
    QVERIFY(!OpenMenu());
    QCOMPARE(list().currentRow(), kRow);
}

void TestSheetMenu::saveWritesTheToolsPdf()
{
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    const QString reading = QString::fromLatin1(KanaRowOf(kRow + 1).reading);
    // The dialog suggests the kana's sheet in the current folder; the user takes it. (A name
    // chosen before the dialog has listed its folder may be put back to the suggestion.)
    const QString saved = m_window.dir->filePath(u"sumiro-sheet-"_qs + reading + u".pdf"_qs);
    QString suggested;
    WhenModal(m_window.form.get(), [&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        suggested = files->selectedFiles().value(0);
        static_cast<QDialog *>(files)->done(QDialog::Accepted);
    });
    choose(menu, 1);
    QTRY_VERIFY2_WITH_TIMEOUT(!suggested.isEmpty(), "no file dialog", 20000);
    QCOMPARE(suggested, saved);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 20000);

    const QString tool = m_window.dir->filePath(u"from-the-tool.pdf"_qs);
    QCOMPARE(PdfPages::Run(QStringLiteral(SUMIRO_SHEET), ToolArguments(tool)).status, 0);
    const QString difference = Difference(saved, tool);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestSheetMenu::saveThatFailsShowsTheErrorBox()
{
    SUMIRO_IN_MOUNT_NAMESPACE();
    const QString folder = m_window.dir->filePath(u"shared"_qs);
    QVERIFY(QDir().mkpath(folder));
    const Faults::UnwritableDirectory readOnly(folder);
    QVERIFY2(readOnly.error().isEmpty(), qPrintable(readOnly.error()));
    // The suggestion lies in the current folder: a read-only one, for this save.
    QVERIFY(QDir::setCurrent(folder));
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    WhenModal(m_window.form.get(), [&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        static_cast<QDialog *>(files)->done(QDialog::Accepted);
    });
    choose(menu, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_window.errors.size(), 2, 20000);
    QVERIFY(QDir::setCurrent(m_window.dir->path()));
    QVERIFY2(m_window.errors[1].startsWith(u"ファイル \""_qs + folder + u"/sumiro-sheet-"_qs) &&
                 m_window.errors[1].contains(u"を作成できません。Read-only file system"_qs),
             qPrintable(m_window.errors[1]));
    m_window.errors.clear();
    // The window goes on: the menu again, and a showing.
    QVERIFY(rightClick(kRow));
    OpenMenu()->close();
    m_window.form->Button1->click();
    m_window.waitForCompletion();
    QVERIFY(m_window.errors.isEmpty());
}

void TestSheetMenu::printOpensThePrintDialog()
{
    QMenu *menu = rightClick(kRow);
    QVERIFY(menu);
    bool asked = false;
    WhenModal(m_window.form.get(), [&](QWidget *dialog) {
        asked = qobject_cast<QPrintDialog *>(dialog) != nullptr;
        dialog->close();
    });
    choose(menu, 0);
    QTRY_VERIFY_WITH_TIMEOUT(asked, 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_window.errors.isEmpty());
}

void TestSheetMenu::printOnAPdfPrinterIsTheToolsPdf()
{
    const QString printed = m_window.dir->filePath(u"printed.pdf"_qs);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        SheetPrinting::PrintOn(printer, kRow + 1);
    }
    const QString tool = m_window.dir->filePath(u"from-the-tool.pdf"_qs);
    QCOMPARE(PdfPages::Run(QStringLiteral(SUMIRO_SHEET), ToolArguments(tool)).status, 0);
    QVERIFY2(PdfPages::PageSize(printed).endsWith(u"(A4)"),
             qPrintable(PdfPages::PageSize(printed)));
    const QString difference = Difference(printed, tool);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

SUMIRO_TEST_MAIN(TestSheetMenu, QApplication)

#include "tst_sheetmenu.moc"
