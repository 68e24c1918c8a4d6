/*
 * Draws the microphone and volume card from an AudioSettingsState. A stacked layout shows a
 * spinner until the state finishes loading, and then shows the card. Each `changed` signal and
 * each language switch rebuilds the menu and the switch from the state. User actions start
 * detached coroutines on the state or the config manager. Their results come back through
 * `changed`.
 */
#include "app/settings/pages/audio_settings_widget.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/language_change.h"
#include "app/settings/pages/audio_settings_state.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/remote_config_manager.h"
#include "app/settings/remote_device_manager.h"
#include "platform/detached.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// The same log prefix serves the first load and the refresh button.
const QString loadFailure = QStringLiteral("Error loading input devices: ");
}

AudioSettingsWidget::AudioSettingsWidget(QWidget *parent)
    : QWidget(parent),
      m_state(new AudioSettingsState(RemoteDeviceManager::instance(), RemoteConfigManager::instance(), this)),
      m_layers(new QStackedLayout(this)), m_devices(new QComboBox(this)), m_autoMaximize(new QCheckBox(this))
{
    setObjectName(QStringLiteral("AudioSettingsWidget"));
    // The spinner is index 0 and the card is index 1, which redraw relies on.
    m_layers->addWidget(page_parts::spinner(this));

    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(this, &layout);
    QLabel *title = page_parts::heading(card);
    setTranslatedText(title, [] { return t.audio.audioSettings(); });
    layout->addWidget(title);
    auto *deviceLabel = new QLabel(card);
    setTranslatedText(deviceLabel, [] { return t.audio.inputDevice(); });
    layout->addWidget(deviceLabel);
    m_devices->setObjectName(QStringLiteral("inputDeviceMenu"));

    m_devices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    layout->addWidget(m_devices);
    auto *refresh = new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh")), QString(), card);
    setTranslatedText(refresh, [] { return t.audio.refreshDevices(); });
    refresh->setObjectName(QStringLiteral("refreshDevicesButton"));
    layout->addWidget(refresh, 0, Qt::AlignLeft);
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    layout->addWidget(divider);
    m_autoMaximize->setObjectName(QStringLiteral("autoMaximizeSwitch"));
    setTranslatedText(m_autoMaximize, [] { return t.audio.autoMaximizeVolume(); });
    layout->addWidget(m_autoMaximize);
    QLabel *hint = page_parts::hint(card);
    setTranslatedText(hint, [] { return t.audio.autoMaximizeVolumeHint(); });
    layout->addWidget(hint);
    m_layers->addWidget(card);

    connect(m_state, &AudioSettingsState::changed, this, &AudioSettingsWidget::redraw);
    // The device entries hold the translated "Auto" entry.
    followLanguage(this, [this] { redraw(); });
    // Reloading does not set the loading flag again, so the card stays visible during a refresh.
    connect(refresh, &QPushButton::clicked, this,
            [this] { platform::startDetached(m_state->loadDevices(), loadFailure); });
    // `activated` fires only on a user choice, not on setCurrentIndex in redraw. An item with null
    // data means Default.
    connect(m_devices, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_devices->itemData(index);
        platform::startDetached(m_state->chooseDevice(id.isNull() ? std::nullopt : std::optional(id.toString())),
                                QStringLiteral("Error choosing input device: "));
    });
    // `toggled` also fires on setChecked, which is why redraw blocks this box's signals.
    connect(m_autoMaximize, &QCheckBox::toggled, this, [](bool enabled) {
        platform::startDetached(RemoteConfigManager::instance().setAutoMaximizeVolumeSetting(enabled),
                                QStringLiteral("Error setting auto maximize volume: "));
    });

    platform::startDetached(m_state->loadDevices(), loadFailure);
    platform::startDetached(m_state->configManager().loadAutoMaximizeVolumeSetting(),
                            QStringLiteral("Error loading auto maximize volume setting: "));
    // The first redraw shows the spinner, because loading is still running.
    redraw();
}

void AudioSettingsWidget::redraw()
{
    m_layers->setCurrentIndex(m_state->isLoading() ? 0 : 1);
    // The placeholder shows when no item is current, for example after clear.
    m_devices->setPlaceholderText(t.audio.auto_());
    // The blockers stop the clear and refill from sending choices back to the state.
    const QSignalBlocker blockDevices(m_devices);
    const QSignalBlocker blockSwitch(m_autoMaximize);
    m_devices->clear();
    const std::optional<QString> selected = m_state->selectedEntry();
    for (const AudioSettingsState::DeviceEntry &entry : m_state->deviceEntries()) {
        m_devices->addItem(entry.label, entry.id ? QVariant(*entry.id) : QVariant());
        // Two empty optionals compare equal, so with no selection the Default entry becomes
        // current.
        if (entry.id == selected)
            m_devices->setCurrentIndex(m_devices->count() - 1);
    }
    m_autoMaximize->setChecked(m_state->configManager().autoMaximizeVolume);
}
