#include "support/editions.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 20000;

// A window property of 32-bit items, empty where the window has none.
std::vector<unsigned long> Property(Display *display, Window window, const char *name)
{
    const Atom atom = XInternAtom(display, name, False);
    std::vector<unsigned long> items;
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, atom, offset, 1 << 16, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) != Success)
            return {};
        if (format == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto *longs = reinterpret_cast<const unsigned long *>(data);
            items.insert(items.end(), longs, longs + count);
        }
        XFree(data);
        if (format != 32 || after == 0)
            return items;
        offset += long(count);
    }
}

// The top-level window of the process, on a server without a window manager.
std::optional<Window> WindowOf(Display *display, qint64 pid)
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        const auto owner = Property(display, children[i], "_NET_WM_PID");
        if (owner.size() == 1 && qint64(owner[0]) == pid)
            found = children[i];
    }
    XFree(children);
    return found;
}

// The first picture of a _NET_WM_ICON property (width, height, then its pixels as ARGB).
QImage FirstIcon(const std::vector<unsigned long> &items)
{
    if (items.size() < 2)
        return {};
    const auto width = int(items[0]), height = int(items[1]);
    if (width <= 0 || height <= 0 || items.size() < 2 + std::size_t(width) * std::size_t(height))
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, QRgb(items[2 + std::size_t(y) * std::size_t(width) + x]));
    }
    return image;
}

int Difference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = qMax(most, qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))),
                                   qMax(qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q)))));
        }
    }
    return most;
}

} // namespace

// Each edition's program as the user starts it, on a real X server.
class X11ProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowCarriesTheEditionsIcon_data();
    void windowCarriesTheEditionsIcon();
    void cleanupTestCase();

private:
    // Open throughout: the server starts afresh when its last client goes, and refuses
    // connections meanwhile.
    Display *m_display = nullptr;
};

void X11ProgramTest::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    QVERIFY2(m_display, "cannot reach the X server");
}

void X11ProgramTest::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void X11ProgramTest::windowCarriesTheEditionsIcon_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("desktopId");
    for (const BuiltEdition &edition : BuiltEditions())
        QTest::newRow(qPrintable(edition.program)) << edition.program << edition.desktopId;
}

// The icon the window manager shows: the edition's design, whenever the program sets it.
void X11ProgramTest::windowCarriesTheEditionsIcon()
{
    QFETCH(QString, program);
    QFETCH(QString, desktopId);
    const QImage design =
        QImage(QStringLiteral(SUMIRO_IDENTITY_SOURCE_DIR "/") + desktopId + u".png"_qs)
            .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!design.isNull());

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QProcess child;
    child.setWorkingDirectory(scratch.path());
    child.start(QStringLiteral(SUMIRO_PROGRAMS_DIR "/") + program, {});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    const auto stop = qScopeGuard([&child] {
        child.kill();
        child.waitForFinished(30000);
    });
    QImage icon;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (const auto window = WindowOf(m_display, child.processId()))
                icon = FirstIcon(Property(m_display, *window, "_NET_WM_ICON"));
            return !icon.isNull() || child.state() == QProcess::NotRunning;
        }(),
        kStartTimeoutMs);
    QVERIFY2(child.state() == QProcess::Running,
             qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
    QCOMPARE(icon.size(), design.size());
    // The pixels go through Qt's premultiplied pixmap on their way.
    QVERIFY2(Difference(icon, design) <= 2, qPrintable(QString::number(Difference(icon, design))));
}

QTEST_GUILESS_MAIN(X11ProgramTest)
#include "tst_x11program.moc"
