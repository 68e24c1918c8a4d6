#pragma once

#include <QString>

// The calls between the main window and the mode picker window. The main window
// calls the picker on the picker's own channel; the picker answers over
// "app/main_handler".
namespace mode_picker_protocol {

// The channel the picker window serves on its engine.
inline const QString channelName = QStringLiteral("mode_picker");
// The argument the multi-window facility starts the picker with.
inline const QString windowArgument = QStringLiteral(R"({"window":"Windows.modePicker"})");

// Main window to picker.
inline const QString showPicker = QStringLiteral("showPicker");
inline const QString updateSelectedIndex = QStringLiteral("updateSelectedIndex");
inline const QString hidePicker = QStringLiteral("hidePicker");
inline const QString closePicker = QStringLiteral("closePicker");

// Picker to main window.
inline const QString pickerReady = QStringLiteral("pickerReady");
inline const QString pickerIndexChanged = QStringLiteral("pickerIndexChanged");
inline const QString pickerModeSelected = QStringLiteral("pickerModeSelected");
inline const QString pickerDismissed = QStringLiteral("pickerDismissed");

}
