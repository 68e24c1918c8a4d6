/*
 * Builds the configuration page: a stacked spinner and a scroll column with one settings card and
 * the audio card. Every control shows a value held in RemoteConfigManager, through
 * ConfigPageState. User input starts a detached coroutine and then calls redraw at once. Redraw
 * resets each control to the proxy's value under signal blockers, so a refused change snaps back.
 * A later `changed` signal draws the accepted value. Menu labels are read again on each language
 * switch.
 */
#include "app/settings/pages/config_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/language_change.h"
#include "app/settings/pages/audio_settings_widget.h"
#include "app/settings/pages/config_page_state.h"
#include "app/settings/pages/hotkey_config_page.h"
#include "app/settings/pages/hotkey_presets.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/remote_config_manager.h"
#include "app/settings/settings_navigator.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "platform/detached.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The log prefix for the first load.
const QString loadFailure = QStringLiteral("Error loading settings: ");

// A label with its hint above the control it explains.
void addSetting(QVBoxLayout *layout, QWidget *parent, std::function<QString()> label, std::function<QString()> hint,
                QWidget *control)
{
    // A translated heading, a translated hint, the control, and 8 px of space before the next
    // setting.
    QLabel *name = page_parts::heading(parent);
    setTranslatedText(name, std::move(label));
    layout->addWidget(name);
    QLabel *explanation = page_parts::hint(parent);
    setTranslatedText(explanation, std::move(hint));
    layout->addWidget(explanation);
    layout->addWidget(control);
    layout->addSpacing(8);
}

void selectData(QComboBox *menu, const QVariant &data)
{
    // findData gives -1 for unknown data, and setCurrentIndex(-1) leaves the menu with no current
    // item.
    const int index = menu->findData(data);
    menu->setCurrentIndex(index);
}

// Menu entries in the order the page added them, read again at a language switch.
template<typename Entry>
void followEntryLabels(QComboBox *menu, QList<Entry> (*entries)())
{
    // This depends on entries() returning the labels in the order the items were added. The loop
    // stops at the shorter of the two lists.
    followLanguage(menu, [menu, entries] {
        const QList<Entry> current = entries();
        for (int index = 0; index < current.size() && index < menu->count(); ++index)
            menu->setItemText(index, current[index].label);
    });
}

}

ConfigPage::ConfigPage(const SettingsPageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_state(new ConfigPageState(RemoteConfigManager::instance(), this)),
      m_layers(new QStackedLayout(this)), m_autoStart(new QCheckBox(this)), m_language(new QComboBox(this)),
      m_hotkeyRow(nullptr), m_closeBehavior(new QComboBox(this)), m_unloadTimeout(new QComboBox(this))
{
    setObjectName(QStringLiteral("ConfigPage"));
    // The spinner is index 0 and the scroll column is index 1, matching redraw.
    m_layers->addWidget(page_parts::spinner(this));

    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = page_parts::scrollColumn(this, &column);
    QWidget *inner = scroll->widget();
    QLabel *title = page_parts::title(inner);
    setTranslatedText(title, [] { return t.configuration(); });
    column->addWidget(title);

    QVBoxLayout *settings = nullptr;
    QFrame *card = page_parts::card(inner, &settings);
    m_autoStart->setObjectName(QStringLiteral("autoStartSwitch"));
    setTranslatedText(m_autoStart, [] { return t.autoStart(); });
    addSetting(settings, card, [] { return t.autoStart(); }, [] { return t.autoStartHint(); }, m_autoStart);
    m_language->setObjectName(QStringLiteral("languageMenu"));
    for (const ConfigPageState::LanguageEntry &entry : ConfigPageState::languageEntries())
        m_language->addItem(entry.label, entry.code ? QVariant(*entry.code) : QVariant());
    followEntryLabels(m_language, &ConfigPageState::languageEntries);
    addSetting(settings, card, [] { return t.appLanguage(); }, [] { return t.selectAppLanguage(); }, m_language);
    auto *hotkeyRow = new QWidget(card);
    m_hotkeyRow = new QHBoxLayout(hotkeyRow);
    m_hotkeyRow->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first, so hotkey caps added later sit at the right end of the row.
    m_hotkeyRow->addStretch();
    addSetting(settings, card, [] { return t.hotkey(); }, [] { return t.selectHotkey(); }, hotkeyRow);
    m_closeBehavior->setObjectName(QStringLiteral("closeBehaviorMenu"));
    for (const ConfigPageState::CloseBehaviorEntry &entry : ConfigPageState::closeBehaviorEntries())
        m_closeBehavior->addItem(entry.label, int(entry.behavior));
    followEntryLabels(m_closeBehavior, &ConfigPageState::closeBehaviorEntries);
    addSetting(settings, card, [] { return t.recordingWindowBehavior(); },
               [] { return t.recordingWindowBehaviorHint(); }, m_closeBehavior);
    m_unloadTimeout->setObjectName(QStringLiteral("unloadTimeoutMenu"));
    for (const ConfigPageState::UnloadEntry &entry : ConfigPageState::unloadEntries())
        m_unloadTimeout->addItem(entry.label, entry.minutes);
    followEntryLabels(m_unloadTimeout, &ConfigPageState::unloadEntries);
    addSetting(settings, card, [] { return t.modelUnloadTimeout(); }, [] { return t.modelUnloadTimeoutHint(); },
               m_unloadTimeout);
    column->addWidget(card);
    column->addWidget(new AudioSettingsWidget(inner));
    column->addStretch();
    m_layers->addWidget(scroll);

    connect(m_state, &ConfigPageState::changed, this, &ConfigPage::redraw);
    connect(m_state, &ConfigPageState::failed, this,
            [this](const QString &text) { page_parts::showNotice(this, text, true); });
    // The proxy has not changed yet when redraw runs, so the box shows the stored value until the
    // save succeeds and `changed` redraws it.
    connect(m_autoStart, &QCheckBox::toggled, this, [this](bool enabled) {
        platform::startDetached(m_state->setAutoStart(enabled), QStringLiteral("Error setting auto-start: "));
        // The switch follows the proxy: a refused change snaps back.
        redraw();
    });
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QVariant code = m_language->itemData(index);
        platform::startDetached(
            m_state->setInterfaceLanguage(code.isNull() ? std::nullopt : std::optional(code.toString())),
            QStringLiteral("Error setting language: "));
        redraw();
    });
    connect(m_closeBehavior, &QComboBox::activated, this, [this](int index) {
        // The behaviour was stored as an int item, so it is cast back here.
        const auto behavior = RecordingWindowCloseBehavior(m_closeBehavior->itemData(index).toInt());
        platform::startDetached(m_state->setCloseBehavior(behavior), QStringLiteral("Error setting window behavior: "));
        redraw();
    });
    connect(m_unloadTimeout, &QComboBox::activated, this, [this](int index) {
        platform::startDetached(m_state->setUnloadTimeout(m_unloadTimeout->itemData(index).toInt()),
                                QStringLiteral("Error saving model unload timeout: "));
        redraw();
    });

    platform::startDetached(m_state->loadSettings(), loadFailure);
    redraw();
}

void ConfigPage::redraw()
{
    m_layers->setCurrentIndex(m_state->isLoading() ? 0 : 1);
    const RemoteConfigManager &config = m_state->configManager();
    const QSignalBlocker blockAutoStart(m_autoStart);
    m_autoStart->setChecked(config.autoStartEnabled);
    // A preference with no value selects the system-default item with null data.
    selectData(m_language, config.languagePreference ? QVariant(*config.languagePreference) : QVariant());
    const HotkeyPreset preset = hotkey_presets::presetOf(m_state->currentHotkeyPreset());
    // The caps are rebuilt only when their key labels differ from the preset's, so redraws from
    // other settings keep the same widget.
    if (!m_hotkey || m_hotkey->labels() != HotkeyDisplay::keyLabels(HotkeyDisplay::presetText(preset))) {
        delete m_hotkey;
        m_hotkey = HotkeyDisplay::fromPreset(preset, 12, 32, true, [this] { openHotkeyPage(); },
                                             m_hotkeyRow->parentWidget());
        m_hotkey->setObjectName(QStringLiteral("hotkeyCaps"));
        m_hotkeyRow->addWidget(m_hotkey);
    }
    selectData(m_closeBehavior, int(config.recordingWindowCloseBehavior));
    selectData(m_unloadTimeout, m_state->selectedUnloadTimeout());
}

void ConfigPage::openHotkeyPage()
{
    if (!m_context.navigator)
        return;
    platform::startDetached(
        [](QPointer<ConfigPage> self, SettingsNavigator *navigator) -> QCoro::Task<> {
            auto closed = navigator->push(new HotkeyConfigPage(navigator));
            co_await closed;
            if (self) {
                auto reload = self->m_state->loadSettings();
                co_await reload;
            }
        }(this, m_context.navigator),
        QStringLiteral("Error showing the hotkey page: "));
}
