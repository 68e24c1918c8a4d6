/*
 * Builds and shows the update checker's message boxes. Each box comes from messageBox, which makes
 * a parentless, non-modal box that deletes itself when closed. The show methods therefore return
 * right after show() and keep no pointer to the box.
 */
#include "app/updates/update_message_boxes.h"

#include "app/i18n/current_translations.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/url_opener.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox *messageBox(QMessageBox::Icon icon, const QString &text)
{
    auto *box = new QMessageBox(icon, t.updateTitle(), text, QMessageBox::NoButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    return box;
}

}

void UpdateMessageBoxes::showUpdateAvailable(const AppcastItem &item, const QString &currentVersion)
{
    QMessageBox *box = messageBox(QMessageBox::Information,
                                  t.updateAvailable(item.shortVersionString, currentVersion));
    // The release notes page is preferred over the download URL. When neither is valid, the box
    // offers only the Later button.
    const QUrl page = item.releaseNotesUrl.isValid() ? item.releaseNotesUrl : item.downloadUrl;
    if (page.isValid()) {
        QPushButton *download = box->addButton(t.updateDownload(), QMessageBox::AcceptRole);
        // The page is captured by value because the click can come long after this call has
        // returned. A failure to open it is only logged.
        QObject::connect(download, &QPushButton::clicked, [page] {
            try {
                platform::openUrl(page.toString());
            } catch (const Exception &error) {
                platform::debugLog(QStringLiteral("Could not open the download page: ") + error.text());
            }
        });
    }
    box->addButton(t.updateLater(), QMessageBox::RejectRole);
    box->show();
}

void UpdateMessageBoxes::showUpToDate(const QString &currentVersion)
{
    QMessageBox *box = messageBox(QMessageBox::Information,
                                  t.updateUpToDate(currentVersion));
    box->addButton(QMessageBox::Ok);
    box->show();
}

void UpdateMessageBoxes::showCheckFailed(const QString &reason)
{
    QMessageBox *box = messageBox(QMessageBox::Warning, t.updateCheckFailed());
    box->setDetailedText(reason);
    box->addButton(QMessageBox::Ok);
    box->show();
}
