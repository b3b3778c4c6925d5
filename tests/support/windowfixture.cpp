/*
 * Gives a test the main window in a scratch directory, with its error boxes collected in a list
 * that must be empty at the end.
 */
#include "windowfixture.h"

#include "application.h"
#include "fmain.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

void WindowFixture::start()
{
    dir.emplace();
    QVERIFY(dir->isValid());
    QVERIFY(QDir::setCurrent(dir->path()));
    errors.clear();
    Application::SetErrorPresenter(
        [this](const QString &caption, const QString &text) { errors << caption << text; });
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void WindowFixture::waitForCompletion()
{
    QTRY_VERIFY_WITH_TIMEOUT(form->Button1->isEnabled(), kPlayTimeoutMs);
}

void WindowFixture::finish()
{
    if (form)
        form->close();
    // Destroyed before the presenter is reset, so errors raised while closing are still collected.
    form.reset();
    Application::SetErrorPresenter({});
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u" | ")));
}
