#pragma once

#include "platform/preferences.h"

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

// Tells the user what the preference store could not do: read the settings at
// the start, or save a change later. Each message is a window of its own that
// stays above the others, so the first-run window shown after it cannot cover
// it, and that holds no input: every other window still answers.
class PreferencesNotice : public QObject
{
    Q_OBJECT

public:
    // Listens to the shared store's write failures; the messages belong to
    // `window` and go with it.
    explicit PreferencesNotice(QWidget *window);

    void reportOpeningProblem(const platform::Preferences::OpeningProblem &problem);
    void reportWriteFailure(const QString &reason);

    // The message shown last, while it is open.
    QMessageBox *message() const { return m_message; }

private:
    void show(const QString &text);

    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_message;
};
