/*
 * Drives the real main window with synthetic keys and clicks and compares its layout, fonts, texts
 * and focus with exact values. A new window in a new scratch directory is started and made active
 * before each test row, and a showing still playing is waited for before the window goes. The
 * program is also its own child: started with --report-scaled it skips the tests, plays one clip
 * and prints a line of sizes, which the last test compares.
 */
#include "fmain.h"
#include "mediaplayer.h"
#include "support/edition.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cstdio>

namespace {

// The same limit as the window fixture's, for the child, which has no fixture, and for the focus
// test.
constexpr int kPlayTimeoutMs = 15000;

// Run in a child process at a scale factor of 2: where the picture goes in the panel.
int reportScaledPicture()
{
    // The exit code tells the parent how far the child came: 1 when the window was not exposed, 2
    // when there was no surface or no frame was painted in time.
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    form.Button1->click();
    const QWidget *surface = form.Panel1->findChild<QWidget *>(QStringLiteral("VideoSurface"));
    // The geometry is read only after a frame has been painted, so that it is the place of a real
    // picture.
    if (!surface ||
        !QTest::qWaitFor([&] { return form.MediaPlayer1->PaintedFrameTime() > 0; }, kPlayTimeoutMs))
        return 2;
    const QRect r = surface->geometry();
    // The scale, the panel's width and height, then the picture's x, y, width and height, in
    // logical units. "2 512 360 0 0 520 360" is a picture 8 units wider than its panel, starting
    // at the panel's left edge.
    std::printf("%g %d %d %d %d %d %d\n", form.devicePixelRatioF(), form.Panel1->width(),
                form.Panel1->height(), r.x(), r.y(), r.width(), r.height());
    form.close();
    return 0;
}

} // namespace

// Qt Test runs init() and cleanup() around each row of a _data table, not once per function, so
// rows cannot pass focus, selection or clip files on to one another.
class AppearanceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowSettings();
    void controlGeometry_data();
    void controlGeometry();
    void controlSettings();
    void textIsDrawnInTahoma_data();
    void textIsDrawnInTahoma();
    void listFillsElevenColumnsOfSeven_data();
    void listFillsElevenColumnsOfSeven();
    void arrowKeysMoveThroughTheGrid_data();
    void arrowKeysMoveThroughTheGrid();
    void tabVisitsTheButtonsAndTheList();
    void escapeDoesNothing();
    void enterPressesOnlyTheFocusedButton_data();
    void enterPressesOnlyTheFocusedButton();
    void focusReturnsToTheShowButtonOnlyWhenLeftAlone_data();
    void focusReturnsToTheShowButtonOnlyWhenLeftAlone();
    void everyControlHasAnAccessibleName();
    void pictureFillsThePanelAtEveryScale();

private:
    WindowFixture m_window;
};

void AppearanceTest::init()
{
    m_window.start();
    // A failed QVERIFY returns only from start() itself, so the failure is asked for here before
    // the form, which may not exist, is used.
    if (QTest::currentTestFailed())
        return;
    m_window.form->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and the
    // keyboard tests rely on it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.form.get()));
}

// Runs after a failed init() too, hence the check that there is a form. A disabled show button
// means that a clip is playing.
void AppearanceTest::cleanup()
{
    // A showing the test started plays to its end before the window goes.
    if (m_window.form && !m_window.form->Button1->isEnabled())
        m_window.waitForCompletion();
    m_window.finish();
}

void AppearanceTest::windowSettings()
{
    QCOMPARE(m_window.form->windowTitle(), TestEdition::Text(u"caption"_qs));
    QCOMPARE(m_window.form->size(), QSize(643, 567));
    // With the minimum and the maximum both equal to the size, the window cannot be resized.
    QCOMPARE(m_window.form->minimumSize(), QSize(643, 567));
    QCOMPARE(m_window.form->maximumSize(), QSize(643, 567));
    const Qt::WindowFlags flags = m_window.form->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_window.form->windowType(), Qt::Dialog);
    QCOMPARE(m_window.form->backgroundRole(), QPalette::Button);
    QCOMPARE(m_window.form->font().family(), u"Tahoma"_qs);
    QCOMPARE(m_window.form->font().pixelSize(), 11);
    // The virtual geometry spans all the screens of the desktop, so the window is expected at the
    // centre of the whole, not of one screen.
    const QRect desktop = m_window.form->screen()->virtualGeometry();
    QVERIFY(m_window.form->frameGeometry().left() >= desktop.left());
    QVERIFY(m_window.form->frameGeometry().top() >= desktop.top());
    // The centres are whole pixels, and 643 is odd, so a small difference is allowed.
    QVERIFY(qAbs(m_window.form->frameGeometry().center().x() - desktop.center().x()) <= 2);
}

void AppearanceTest::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The rectangles fit the 643 by 567 window without touching: the panel ends at y 36 + 360 =
    // 396, above the list at 402, and the list ends at x 8 + 620 = 628 and y 402 + 147 = 549.
    QTest::addRow("Button1") << "Button1" << QRect(8, 52, 84, 45);
    QTest::addRow("Panel1") << "Panel1" << QRect(98, 36, 512, 360);
    QTest::addRow("lbKata") << "lbKata" << QRect(8, 402, 620, 147);
    QTest::addRow("BitBtn1") << "BitBtn1" << QRect(550, 5, 75, 25);
}

void AppearanceTest::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // Looked up by object name, so the names in the table must be those the form gives its
    // children.
    const auto *control = m_window.form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QVERIFY(control->isVisible());
    // The list is checked against Tahoma by name, the other controls against whatever the form
    // uses.
    QCOMPARE(control->font().family(),
             name == u"lbKata" ? u"Tahoma"_qs : m_window.form->font().family());
}

void AppearanceTest::controlSettings()
{
    QCOMPARE(m_window.form->Button1->text(), u"筆順を見る"_qs);
    QCOMPARE(m_window.form->BitBtn1->text(), u"閉じる(&C)"_qs);
    QVERIFY(!m_window.form->BitBtn1->icon().isNull());
    QVERIFY(!m_window.form->BitBtn1->icon().pixmap(16, QIcon::Disabled).isNull());
    QCOMPARE(m_window.form->Panel1->frameShadow(), QFrame::Raised);
    // Without a focus policy the panel stays out of the tab order tested below.
    QCOMPARE(m_window.form->Panel1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_window.form->lbKata->font().pixelSize(), 16);
    QCOMPARE(m_window.form->lbKata->palette().color(QPalette::Base), QColor(166, 202, 240));
    QCOMPARE(m_window.form->lbKata->selectionMode(), QAbstractItemView::SingleSelection);
    // The title line: one line at its place, clear of the close button.
    QCOMPARE(m_window.form->Label1->pos(), QPoint(189, 8));
    QCOMPARE(m_window.form->Label1->text(),
             TestEdition::Text(u"english name"_qs) +
                 u" Stroke Order  Ver.0.01  (C) 2026 The Sumiro authors"_qs);
    // Less than two line heights shows that the text has not wrapped.
    QVERIFY(m_window.form->Label1->height() < 2 * m_window.form->Label1->fontMetrics().height());
    // right() is the last pixel inside the label, so with the button at 550 the label may reach
    // 549 at most.
    QVERIFY(m_window.form->Label1->geometry().right() < m_window.form->BitBtn1->x());
    // Never visible: the player is no widget at all.
    QVERIFY(!qobject_cast<QWidget *>(m_window.form->MediaPlayer1));
}

void AppearanceTest::textIsDrawnInTahoma_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("title line") << "Label1";
    QTest::addRow("show button") << "Button1";
    QTest::addRow("close button") << "BitBtn1";
    QTest::addRow("list") << "lbKata";
}

// The font that is really drawn, not the one asked for: without a Tahoma on the system the
// program brings fonts-wine's.
void AppearanceTest::textIsDrawnInTahoma()
{
    QFETCH(QString, name);
    const auto *control = m_window.form->findChild<QWidget *>(name);
    QVERIFY(control);
    QVERIFY2(control->fontInfo().family() == u"Tahoma",
             qPrintable(control->fontInfo().family() + u" (is fonts-wine installed?)"_qs));
    // Catches a font that matches by name but cannot be had at the size asked for.
    QCOMPARE(control->fontInfo().pixelSize(), control->font().pixelSize());
}

// Item n belongs in column n / 7 and row n % 7: 13 is column 1, row 6, and 69 is column 9, row 6.
// The rows take the first and last items of columns, where a wrong column length would show, and
// 70, which stands alone in the eleventh.
void AppearanceTest::listFillsElevenColumnsOfSeven_data()
{
    using TestEdition::Kana;
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("kana");
    QTest::addRow("a") << 0 << 0 << 0 << Kana(0);
    QTest::addRow("ki") << 6 << 0 << 6 << Kana(6);
    QTest::addRow("ku") << 7 << 1 << 0 << Kana(7);
    QTest::addRow("se") << 13 << 1 << 6 << Kana(13);
    QTest::addRow("pe") << 69 << 9 << 6 << Kana(69);
    QTest::addRow("po") << 70 << 10 << 0 << Kana(70);
}

void AppearanceTest::listFillsElevenColumnsOfSeven()
{
    QFETCH(int, item);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, kana);
    QListWidget *list = m_window.form->lbKata;
    // Each entry is its kana after two ideographic spaces.
    QCOMPARE(list->item(item)->text(), u"\u3000\u3000"_qs + kana);
    // The width is exactly 11 columns of 56. The height holds 7 rows of 19, which is 133, and the
    // 10 left over are too few for an eighth.
    QCOMPARE(list->viewport()->size(), QSize(616, 143));
    const QRect rect = list->visualItemRect(list->item(item));
    // Item 69 is expected at 56 * 9 = 504 and 19 * 6 = 114.
    QCOMPARE(rect.topLeft(), QPoint(56 * column, 19 * row));
    QCOMPARE(rect.size(), QSize(56, 19));
    QVERIFY(list->viewport()->rect().contains(rect));
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QVERIFY(!list->verticalScrollBar()->isVisible());
    // A hidden scroll bar can still let the list scroll, so its range must be zero as well.
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
}

// Up and Down move by one item, Left and Right by a column of seven: 2 goes to 9 and back, and 63
// to 70. Item 3 has no column to its left and stays where it is.
void AppearanceTest::arrowKeysMoveThroughTheGrid_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::addRow("down") << 0 << int(Qt::Key_Down) << 1;
    QTest::addRow("up") << 1 << int(Qt::Key_Up) << 0;
    QTest::addRow("right") << 2 << int(Qt::Key_Right) << 9;
    QTest::addRow("left") << 9 << int(Qt::Key_Left) << 2;
    QTest::addRow("right into the last column") << 63 << int(Qt::Key_Right) << 70;
    QTest::addRow("left at the first column") << 3 << int(Qt::Key_Left) << 3;
    QTest::addRow("home") << 40 << int(Qt::Key_Home) << 0;
    QTest::addRow("end") << 40 << int(Qt::Key_End) << 70;
}

void AppearanceTest::arrowKeysMoveThroughTheGrid()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    QListWidget *list = m_window.form->lbKata;
    list->setFocus();
    list->setCurrentRow(from);
    QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(list->currentRow(), to);
    // The selection has to follow the current item, leaving nothing selected at the old place.
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first(), list->item(to));
}

void AppearanceTest::tabVisitsTheButtonsAndTheList()
{
    // The show button has the focus in a new window; the order below starts from there.
    QCOMPARE(QApplication::focusWidget(), m_window.form->Button1);
    // The list comes twice to show that Tab wraps round after the show button.
    const QList<QWidget *> order = {m_window.form->lbKata, m_window.form->BitBtn1,
                                    m_window.form->Button1, m_window.form->lbKata};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // One step back from the list must reach the show button again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), m_window.form->Button1);
}

// Escape closes a QDialog by default, and this window has the dialog type. It must stay open, and
// the show button must stay enabled, which means that no showing has begun.
void AppearanceTest::escapeDoesNothing()
{
    for (QWidget *focus : {static_cast<QWidget *>(m_window.form->Button1),
                           static_cast<QWidget *>(m_window.form->lbKata)}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(m_window.form->isVisible());
        QVERIFY(m_window.form->Button1->isEnabled());
    }
}

void AppearanceTest::enterPressesOnlyTheFocusedButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Return and the keypad's Enter are different key codes, so each has a row.
    QTest::addRow("show button, Return") << "Button1" << int(Qt::Key_Return);
    QTest::addRow("show button, keypad Enter") << "Button1" << int(Qt::Key_Enter);
    QTest::addRow("list") << "lbKata" << int(Qt::Key_Return);
    QTest::addRow("close button") << "BitBtn1" << int(Qt::Key_Return);
}

void AppearanceTest::enterPressesOnlyTheFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    auto *widget = m_window.form->findChild<QWidget *>(focus);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key(key));
    // The clip file shows that a showing has begun. The path is relative to the scratch directory,
    // which is new for each row, so a file cannot be left from an earlier one.
    QCOMPARE(QFile::exists(QStringLiteral("temp2.wmv")), focus == u"Button1");
    // Only the close button's row may end with the window hidden.
    QCOMPARE(m_window.form->isVisible(), focus != u"BitBtn1");
}

// Each row is how the showing starts, what the user does while it plays, and where the focus must
// be at its end. It goes back to the show button only when that button started the showing and the
// user did nothing; a showing started from the list leaves the focus in the list.
void AppearanceTest::focusReturnsToTheShowButtonOnlyWhenLeftAlone_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("during");
    QTest::addColumn<QString>("focusAfter");
    QTest::addRow("button by keyboard, nothing") << "keyboard"
                                                 << "nothing"
                                                 << "Button1";
    QTest::addRow("button by keyboard, arrow keys") << "keyboard"
                                                    << "arrows"
                                                    << "lbKata";
    QTest::addRow("button by keyboard, tab") << "keyboard"
                                             << "tab"
                                             << "BitBtn1";
    QTest::addRow("button by keyboard, click in the list") << "keyboard"
                                                           << "click"
                                                           << "lbKata";
    QTest::addRow("button by keyboard, focus moved") << "keyboard"
                                                     << "moved"
                                                     << "BitBtn1";
    QTest::addRow("button by mouse, nothing") << "mouse"
                                              << "nothing"
                                              << "Button1";
    QTest::addRow("button by mouse, arrow keys") << "mouse"
                                                 << "arrows"
                                                 << "lbKata";
    QTest::addRow("button by mouse, tab") << "mouse"
                                          << "tab"
                                          << "BitBtn1";
    QTest::addRow("button by mouse, click in the list") << "mouse"
                                                        << "click"
                                                        << "lbKata";
    QTest::addRow("list, nothing") << "list"
                                   << "nothing"
                                   << "lbKata";
    QTest::addRow("list, arrow keys") << "list"
                                      << "arrows"
                                      << "lbKata";
    QTest::addRow("list, tab") << "list"
                               << "tab"
                               << "BitBtn1";
    QTest::addRow("list, click in the list") << "list"
                                             << "click"
                                             << "lbKata";
}

void AppearanceTest::focusReturnsToTheShowButtonOnlyWhenLeftAlone()
{
    QFETCH(QString, start);
    QFETCH(QString, during);
    QFETCH(QString, focusAfter);
    QListWidget *list = m_window.form->lbKata;
    if (start == u"keyboard") {
        // Relies on the focus a new window gives the show button.
        QCOMPARE(QApplication::focusWidget(), m_window.form->Button1);
        QTest::keyClick(m_window.form->Button1, Qt::Key_Return);
    } else if (start == u"mouse") {
        // The focus is moved away first, so that the result cannot come from the button having had
        // it since the window opened.
        list->setFocus();
        QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    } else {
        // visualItemRect() is in the viewport's coordinates, so the clicks are sent to the
        // viewport and not to the list. The single click selects the entry and the double click
        // starts its showing.
        const QPoint entry = list->visualItemRect(list->currentItem()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, entry);
    }
    // Disabled means that the showing has begun, whichever way it was started.
    QVERIFY(!m_window.form->Button1->isEnabled());
    // Disabled, the button has passed the focus on to the list.
    QCOMPARE(QApplication::focusWidget(), list);

    if (during == u"arrows") {
        list->setCurrentRow(20);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Right);
        // Down goes from 20 to 21 and Right a column on, 21 + 7 = 28, so the list stays usable
        // during a showing.
        QCOMPARE(list->currentRow(), 28);
    } else if (during == u"tab") {
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_window.form->BitBtn1);
    } else if (during == u"click") {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(40)).center());
        QCOMPARE(list->currentRow(), 40);
    } else if (during == u"moved") {
        // Here the focus moves without a key or a click, so noticing input alone would not be
        // enough to pass.
        m_window.form->BitBtn1->setFocus();
    }
    // All of it while the clip still plays.
    QVERIFY(!m_window.form->Button1->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(m_window.form->Button1->isEnabled(), kPlayTimeoutMs);
    // Checked with no further wait: the focus must be in place by the time the button is seen
    // enabled.
    QCOMPARE(QApplication::focusWidget(), m_window.form->findChild<QWidget *>(focusAfter));
    if (focusAfter == u"Button1") {
        // Enter replays.
        QTest::keyClick(m_window.form->Button1, Qt::Key_Return);
        // The second showing is expected in temp1.wmv, where the first one from the button used
        // temp2.wmv. cleanup() then waits for it to end.
        QVERIFY(QFile::exists(QStringLiteral("temp1.wmv")));
    }
}

void AppearanceTest::everyControlHasAnAccessibleName()
{
    // The casts give the braces one element type, without which the loop could not deduce the
    // list.
    for (QWidget *control : {static_cast<QWidget *>(m_window.form->Button1),
                             static_cast<QWidget *>(m_window.form->Panel1),
                             static_cast<QWidget *>(m_window.form->lbKata),
                             static_cast<QWidget *>(m_window.form->Label1),
                             static_cast<QWidget *>(m_window.form->BitBtn1)})
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    // The spoken name leaves out the shortcut that the button's text carries, "(&C)".
    QCOMPARE(m_window.form->BitBtn1->accessibleName(), u"閉じる"_qs);
    QCOMPARE(m_window.form->lbKata->accessibleName(), TestEdition::Text(u"script name"_qs));
}

void AppearanceTest::pictureFillsThePanelAtEveryScale()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt reads the scale factor when the application object is made, so a running program cannot
    // switch to it and a child is needed.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    // The child shares the scratch directory, so the clip files it writes go when that is removed.
    child.setWorkingDirectory(m_window.dir->path());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--report-scaled")});
    // Longer than the child's own 15 second wait for a frame, so that a child without a picture
    // can still exit with its code.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // Twice the device pixels, the same logical rectangle: the picture fills the panel's height.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
             u"2 512 360 0 0 520 360"_qs);
}

int main(int argc, char *argv[])
{
    // Made before the arguments are examined: Qt takes its own options out of argc and argv, and
    // the child's mode needs a QApplication as well.
    QApplication app(argc, argv);
    // Handled before qExec(), which would refuse an option it does not know.
    if (argc == 2 && qstrcmp(argv[1], "--report-scaled") == 0)
        return reportScaledPicture();
    AppearanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appearance.moc"
