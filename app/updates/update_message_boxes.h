#pragma once

#include "app/updates/updater.h"

// The update checker's own dialogs: non-modal message boxes; an available
// update offers to open its download page in the browser.
class UpdateMessageBoxes final : public UpdateDialogs
{
public:
    void showUpdateAvailable(const AppcastItem &item, const QString &currentVersion) override;
    void showUpToDate(const QString &currentVersion) override;
    void showCheckFailed(const QString &reason) override;
};
