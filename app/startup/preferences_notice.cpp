#include "app/startup/preferences_notice.h"

#include "app/i18n/current_translations.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

PreferencesNotice::PreferencesNotice(QWidget *window) : QObject(window), m_window(window)
{
    QPointer self(this);
    platform::Preferences::instance().setWriteFailureHandler([self](QString reason) {
        if (self)
            self->reportWriteFailure(reason);
    });
}

void PreferencesNotice::reportOpeningProblem(const platform::Preferences::OpeningProblem &problem)
{
    using Kind = platform::Preferences::OpeningProblem::Kind;
    switch (problem.kind) {
    case Kind::unreadable:
        show(t.settingsUnreadable(problem.path));
        break;
    case Kind::empty:
        show(t.settingsEmpty(problem.path));
        break;
    case Kind::folder:
        show(t.settingsFolder(problem.path));
        break;
    }
}

void PreferencesNotice::reportWriteFailure(const QString &reason)
{
    show(t.settingNotSaved(reason));
}

void PreferencesNotice::show(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Murmelo"), text, QMessageBox::Ok, m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A modal message over a window that is not shown yet ends up beneath it
    // once that window shows, and would still hold the input.
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The user may be typing in another program; the message waits for a click.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    // Over a hidden window it would be placed by where that window once was:
    // the middle of the screen is where the first-run window comes, and where a
    // message is seen while Murmelo sits in the tray.
    if ((!m_window || !m_window->isVisible()) && QGuiApplication::primaryScreen()) {
        box->adjustSize();
        QRect frame = box->frameGeometry();
        frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        box->move(frame.topLeft());
    }
    box->show();
    m_message = box;
}
