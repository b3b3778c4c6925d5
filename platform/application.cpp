/*
 * Turns an error into the caption and text of a box. The message is drawn from the exception or
 * given by the caller, gets its closing period, and goes to the presenter when one is set,
 * otherwise to a modal box, which alone can report that an offer was taken. Loading Qt's Japanese
 * texts stands apart from this path.
 */
#include "application.h"

#include "exception.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace {

Application::ErrorPresenter &presenter()
{
    static Application::ErrorPresenter p;
    return p;
}

QString messageOf(std::exception_ptr error)
{
    // The pointer must not be null, as rethrowing a null one is undefined. Exception is caught
    // first so that its own message is preferred to what().
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("原因不明のエラー");
    }
}

// True when the user chose the offer, a second button beside OK where there is one.
bool showBox(const QString &caption, const QString &text, const QString &offer = {})
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("errorBox"));
    // Messages hold file paths, and a folder may be named like markup.
    box.setTextFormat(Qt::PlainText);
    const QAbstractButton *instead =
        offer.isEmpty() ? nullptr : box.addButton(offer, QMessageBox::AcceptRole);
    box.exec();
    return instead && box.clickedButton() == instead;
}

} // namespace

namespace Application {

QString TitleFromExecutable(const QString &executablePath)
{
    const QString name = QFileInfo(executablePath).fileName();
    // Without a "." indexOf gives -1, and left(-1) keeps the whole name. "PLAYER.1.exe" is cut to
    // "PLAYER" and becomes "Player".
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    if (stem.isEmpty())
        return stem;
    return stem.left(1) + stem.mid(1).toLower();
}

QString Title()
{
    return TitleFromExecutable(QCoreApplication::applicationFilePath());
}

QString ErrorBoxText(const QString &message)
{
    // A final "d" or "?" gets the period; ".", "!" and ")" do not sort after it and stay as they
    // are.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void SetErrorPresenter(ErrorPresenter p)
{
    presenter() = std::move(p);
}

void ShowException(std::exception_ptr error)
{
    const QString message = messageOf(error);
    // An exception without a message tells the user nothing.
    if (message.isEmpty())
        return;
    const QString text = ErrorBoxText(message);
    if (presenter())
        presenter()(Title(), text);
    else
        showBox(Title(), text);
}

bool ShowErrorOffering(const QString &message, const QString &offer)
{
    const QString text = ErrorBoxText(message);
    if (presenter()) {
        presenter()(Title(), text);
        return false;
    }
    return showBox(Title(), text, offer);
}

bool LoadQtTranslation()
{
    // The application owns the translator, as installing it does not pass ownership, so the
    // application object must exist before this call.
    auto *translator = new QTranslator(QCoreApplication::instance());
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath()}) {
        if (translator->load(QStringLiteral("qtbase_ja"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

} // namespace Application
