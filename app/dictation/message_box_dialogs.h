#pragma once

#include "app/dictation/confirm_dialogs.h"

#include <QPointer>

class QWidget;

// The questions as window-modal message boxes over the main window, with the
// catalogue's titles, texts and button labels.
class MessageBoxDialogs final : public ConfirmDialogs
{
public:
    explicit MessageBoxDialogs(QWidget *parent);
    QCoro::Task<bool> confirm(Question question) override;

private:
    QPointer<QWidget> m_parent;
};
