#include "host/permission_dialog.h"

#include <QCheckBox>
#include <QMessageBox>

namespace host {

PermissionPrompt::Choice PermissionDialog::ask()
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    alert.setWindowTitle(QStringLiteral("Murmelo"));
    alert.setText(QStringLiteral("Murmelo cannot paste on this display"));
    alert.setInformativeText(QStringLiteral(
        "This X server has no XTest extension, which Murmelo needs to press Ctrl+V for you.\n\n"
        "Your dictated text still lands on the clipboard: paste it yourself with Ctrl+V.\n\n"
        "Murmelo can paste once the session runs on an X server with XTest (most desktops have it)."));
    // Nothing on the desktop grants this: no button that pretends to.
    alert.setStandardButtons(QMessageBox::Ok);
    auto *dontShow = new QCheckBox(QStringLiteral("Don't show again"));
    alert.setCheckBox(dontShow);
    alert.exec();
    // The dialog only informs: closing it goes on, as its text promises.
    return {false, dontShow->isChecked(), true};
}

}
