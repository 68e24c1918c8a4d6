#include "host/permission_dialog.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace host {

PermissionPrompt::Choice PermissionDialog::ask()
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    alert.setWindowTitle(QStringLiteral("Murmelo"));
    alert.setText(QStringLiteral("Accessibility Permission Required"));
    alert.setInformativeText(QStringLiteral("To paste text anywhere, this app needs Accessibility permission.\n\n"
                                            "1. Click 'Open System Preferences'\n"
                                            "2. Click the lock icon to make changes\n"
                                            "3. Click the '+' button\n"
                                            "4. Navigate to and select this app\n"
                                            "5. Check the checkbox next to the app"));
    QPushButton *open = alert.addButton(QStringLiteral("Open System Preferences"), QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(open);
    auto *dontShow = new QCheckBox(QStringLiteral("Don't show again"));
    alert.setCheckBox(dontShow);
    alert.exec();
    return {alert.clickedButton() == open, dontShow->isChecked()};
}

}
