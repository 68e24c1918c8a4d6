#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

class DownloadProgressDialogState;
class LocalTranscriptionService;
class QLabel;
class QProgressBar;
class QPushButton;
struct LocalModelInfo;
namespace platform {
class Clock;
}

// The modal dialog in which a local model is downloaded: it starts the
// download when shown and closes by itself a second after it completed. It
// stands over its page's window and goes with the page, ending the download.
class DownloadProgressDialog : public QDialog
{
    Q_OBJECT

public:
    // True only when the dialog closed after a completed download.
    static QCoro::Task<bool> show(QWidget *page, LocalTranscriptionService &service, LocalModelInfo model,
                                  QString modelKey);
    static QCoro::Task<bool> show(QWidget *page, LocalTranscriptionService &service, LocalModelInfo model,
                                  QString modelKey, platform::Clock &clock);

    DownloadProgressDialog(const LocalModelInfo &model, LocalTranscriptionService &service, platform::Clock &clock,
                           QWidget *parent = nullptr);

    DownloadProgressDialogState &state() const { return *m_state; }

protected:
    // Esc and the window's close button act as the button shown.
    void reject() override;

private:
    // Its page went: cancels a running download and closes without a result.
    void abandon();
    void redraw();
    // Grows the dialog to hold every shown line whole.
    void fitContent();

    DownloadProgressDialogState *m_state;
    QProgressBar *m_bar;
    QLabel *m_status;
    QLabel *m_remaining;
    QLabel *m_hint;
    QPushButton *m_cancel;
    QPushButton *m_close;
};
