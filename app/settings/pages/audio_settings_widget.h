#pragma once

#include <QWidget>

class AudioSettingsState;
class QCheckBox;
class QComboBox;
class QStackedLayout;

// The configuration page's card for the microphone and the input volume.
class AudioSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AudioSettingsWidget(QWidget *parent = nullptr);

    AudioSettingsState &state() const { return *m_state; }

private:
    void redraw();

    AudioSettingsState *m_state;
    QStackedLayout *m_layers;
    QComboBox *m_devices;
    QCheckBox *m_autoMaximize;
};
