/*
 * Plays the main window's controller for tests. Each operation appends a readable line to calls
 * and only then throws if failing is set, so a failed call is still recorded. loadHotkeyPreset and
 * saveHotkeyPreset work on savedPreset. invokeHostChannel logs the channel, the method and the
 * policy argument, then answers hostAnswer. hasController and availableHotkeyPresets only report
 * fields; they neither record nor fail.
 */
#pragma once

#include "app/main_handler/main_window_access.h"
#include "platform/exception.h"

#include <QStringList>

namespace fakes {

// The main window's controller side as a recorder: every call is written to
// `calls`; `failing` makes the controller's operations throw.
class FakeMainWindowAccess final : public MainWindowAccess
{
public:
    // When false, hasController reports no controller, but the other operations still record calls
    // and answer.
    bool controllerPresent = true;
    bool failing = false;
    QStringList calls;
    QString savedPreset = QStringLiteral("fnCtrl");
    // The first entry's id matches the starting value of savedPreset.
    QList<HotkeyPresetEntry> presets{{QStringLiteral("fnCtrl"), QStringLiteral("Fn+Ctrl")},
                                     {QStringLiteral("ctrlShift"), QStringLiteral("Ctrl+Shift")},
                                     {QStringLiteral("optionSpace"), QStringLiteral("Option+Space")}};
    // Returned by every invokeHostChannel call that does not throw.
    platform::Value hostAnswer = true;

    bool hasController() const override { return controllerPresent; }
    QCoro::Task<> showLoginWindow() override { return record(QStringLiteral("showLoginWindow")); }
    QCoro::Task<> restartHotkeyListener() override { return record(QStringLiteral("restartHotkeyListener")); }
    QCoro::Task<> dismissPicker() override { return record(QStringLiteral("dismissPicker")); }
    QCoro::Task<> onPickerReady() override { return record(QStringLiteral("onPickerReady")); }
    QCoro::Task<> updatePickerIndex(qint64 index) override
    {
        // The index goes into the recorded line, so index 2 records updatePickerIndex 2.
        return record(QStringLiteral("updatePickerIndex %1").arg(index));
    }
    QCoro::Task<> selectPickerModeAndHide(qint64 index) override
    {
        return record(QStringLiteral("selectPickerModeAndHide %1").arg(index));
    }
    QCoro::Task<> refreshModes() override { return record(QStringLiteral("refreshModes")); }
    QCoro::Task<> rebuildTrayMenu() override { return record(QStringLiteral("rebuildTrayMenu")); }

    QCoro::Task<QString> loadHotkeyPreset() override
    {
        calls.append(QStringLiteral("loadHotkeyPreset"));
        throwIfFailing();
        // A copy: `co_return` of a member would move it out of the fake.
        const QString preset = savedPreset;
        co_return preset;
    }
    QCoro::Task<> saveHotkeyPreset(QString preset) override
    {
        calls.append(QStringLiteral("saveHotkeyPreset ") + preset);
        throwIfFailing();
        // Stored only after the failing check passes, so a failed save leaves the previous preset
        // in place.
        savedPreset = preset;
        co_return;
    }
    QList<HotkeyPresetEntry> availableHotkeyPresets() const override { return presets; }

    QCoro::Task<platform::Value> invokeHostChannel(QString channel, QString method, platform::Value arguments) override
    {
        // Only the policy entry of the arguments is logged. Without one, channel c and method m
        // are recorded as c m followed by a trailing space.
        calls.append(channel + QLatin1Char(' ') + method + QLatin1Char(' ')
                     + arguments.toMap().value(QStringLiteral("policy")).toString());
        throwIfFailing();
        const platform::Value answer = hostAnswer;
        co_return answer;
    }

private:
    QCoro::Task<> record(QString call)
    {
        // Shared by the operations that return nothing. Like the others, it records before the
        // failing check, so calls lists attempts as well as successes.
        calls.append(call);
        throwIfFailing();
        co_return;
    }

    void throwIfFailing() const
    {
        if (failing)
            throw Exception(QStringLiteral("The controller failed"));
    }
};

}
