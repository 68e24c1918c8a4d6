#pragma once

#include "app/modes/mode.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

// The dictation modes for the modes page and the mode editor. Works on the mode
// store itself, then brings the tray menu and the recording panel up to date.
class RemoteModeManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static RemoteModeManager &instance();

    // In stored order.
    QList<Mode> modes;

    QCoro::Task<> loadModes();
    QCoro::Task<> saveMode(Mode mode);
    QCoro::Task<> updateMode(Mode mode);
    QCoro::Task<> deleteMode(QString modeId);
    // The list view's convention: newIndex counts the dragged item's old place.
    QCoro::Task<> reorderModes(int oldIndex, int newIndex);

signals:
    void changed();

private:
    QCoro::Task<> afterChange(QCoro::Task<> storeChange, QString failurePrefix);
};
