#include "app/updates/update_message_boxes.h"

#include "platform/exception.h"
#include "platform/log.h"
#include "platform/url_opener.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox *messageBox(QMessageBox::Icon icon, const QString &text)
{
    auto *box = new QMessageBox(icon, QStringLiteral("Software Update"), text, QMessageBox::NoButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    return box;
}

}

void UpdateMessageBoxes::showUpdateAvailable(const AppcastItem &item, const QString &currentVersion)
{
    QMessageBox *box = messageBox(QMessageBox::Information,
                                  QStringLiteral("A new version of Murmelo is available: %1 (you have %2).")
                                      .arg(item.shortVersionString, currentVersion));
    const QUrl page = item.releaseNotesUrl.isValid() ? item.releaseNotesUrl : item.downloadUrl;
    if (page.isValid()) {
        QPushButton *download = box->addButton(QStringLiteral("Download…"), QMessageBox::AcceptRole);
        QObject::connect(download, &QPushButton::clicked, [page] {
            try {
                platform::openUrl(page.toString());
            } catch (const Exception &error) {
                platform::debugLog(QStringLiteral("Could not open the download page: ") + error.text());
            }
        });
    }
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->show();
}

void UpdateMessageBoxes::showUpToDate(const QString &currentVersion)
{
    QMessageBox *box = messageBox(QMessageBox::Information,
                                  QStringLiteral("You're up to date: Murmelo %1 is the newest version.").arg(currentVersion));
    box->addButton(QMessageBox::Ok);
    box->show();
}

void UpdateMessageBoxes::showCheckFailed(const QString &reason)
{
    QMessageBox *box = messageBox(QMessageBox::Warning, QStringLiteral("Could not check for updates."));
    box->setDetailedText(reason);
    box->addButton(QMessageBox::Ok);
    box->show();
}
