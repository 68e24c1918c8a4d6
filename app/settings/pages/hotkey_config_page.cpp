/*
 * Builds the hotkey sub-page and keeps it in step with a HotkeyConfigPageState, which holds every
 * rule. Two stacks depend on their insertion order: the page's layers put a spinner at index 0 and
 * the body at index 1, and the keyboard holder puts a spinner at 0 and the visualizer at 1. Each
 * `changed` from the state runs redraw, which reads the state again. Chip clicks go to `choose`,
 * and the save button goes to the state's `save`. The page is popped only when that save reports
 * success.
 */
#include "app/settings/pages/hotkey_config_page.h"

#include "app/i18n/current_translations.h"
#include "app/settings/pages/hotkey_config_page_state.h"
#include "app/settings/pages/hotkey_presets.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/settings_navigator.h"
#include "app/ui/widgets/keyboard/keyboard_visualizer.h"
#include "platform/clock.h"
#include "platform/detached.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

// The state is a child of the page, so it lives as long as the page. It gets the main window
// access from its singleton and the system clock.
HotkeyConfigPage::HotkeyConfigPage(SettingsNavigator *navigator, QWidget *parent)
    : QWidget(parent), m_navigator(navigator),
      m_state(new HotkeyConfigPageState(MainWindowAccess::instance(), platform::Clock::system(), this)),
      m_layers(new QStackedLayout(this)), m_chips(new QButtonGroup(this)), m_save(new QPushButton(t.save(), this)),
      m_keyboardHolder(new QStackedWidget(this)), m_keyboard(new KeyboardVisualizer(this))
{
    setObjectName(QStringLiteral("HotkeyConfigPage"));
    setAutoFillBackground(true);
    // The spinner goes in first so it sits at index 0. redraw shows index 0 while loading and
    // index 1 afterwards.
    m_layers->addWidget(page_parts::spinner(this));

    auto *body = new QWidget(this);
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(24, 16, 24, 24);
    QLabel *title = page_parts::title(body);
    title->setText(t.hotkey());
    outer->addWidget(title);
    auto *row = new QHBoxLayout;
    outer->addLayout(row, 1);

    auto *left = new QWidget(body);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The chips are built once, from the presets known at construction. With no main window
    // access, presets() is empty and no chip appears. Each chip's objectName is its preset name,
    // which maps a click back to `choose` and lets redraw find the checked chip.
    for (const HotkeyPresetEntry &entry : m_state->presets()) {
        auto *chip = new QPushButton(hotkey_presets::keysLabel(entry), left);
        chip->setObjectName(entry.preset);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #bdbdbd; border-radius: 14px; padding: 6px 14px; "
                                           "text-align: left; background: white; } QPushButton:checked { background: #f3e5f5; "
                                           "border-color: #ab47bc; font-weight: bold; }"));
        m_chips->addButton(chip);
        leftLayout->addWidget(chip);
    }
    // Exclusive mode leaves at most one chip checked. redraw sets the checked chip by name anyway.
    m_chips->setExclusive(true);
    leftLayout->addStretch();
    auto *buttons = new QHBoxLayout;
    auto *back = new QPushButton(t.back(), left);
    back->setObjectName(QStringLiteral("backButton"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(back);
    buttons->addWidget(m_save);
    leftLayout->addLayout(buttons);
    row->addWidget(left, 4);

    auto *frame = new QFrame(body);
    frame->setObjectName(QStringLiteral("keyboardFrame"));
    frame->setStyleSheet(QStringLiteral("QFrame#keyboardFrame { background: white; border-radius: 16px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    frame->setGraphicsEffect(shadow);
    auto *frameLayout = new QVBoxLayout(frame);
    // The order must match redraw's `showKeyboard() ? 1 : 0`.
    m_keyboardHolder->addWidget(page_parts::spinner(frame));
    m_keyboardHolder->addWidget(m_keyboard);
    frameLayout->addWidget(m_keyboardHolder);
    row->addWidget(frame, 6);
    // The body is added second, which makes it index 1 of the layers.
    m_layers->addWidget(body);

    connect(m_state, &HotkeyConfigPageState::changed, this, &HotkeyConfigPage::redraw);
    // choose ignores the preset that is already selected, so clicking the checked chip causes no
    // redraw.
    connect(m_chips, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton *chip) { m_state->choose(chip->objectName()); });
    connect(back, &QPushButton::clicked, this, [this] {
        // The navigator may be null; in that case Back does nothing.
        if (m_navigator)
            m_navigator->pop();
    });
    connect(m_save, &QPushButton::clicked, this, &HotkeyConfigPage::save);
    // The page closes after a save: its notice belongs to the view below.
    connect(m_state, &HotkeyConfigPageState::saved, this, [this](const QString &text) {
        // The notice goes on the parent because a successful save pops this page. Without a
        // parent, no notice is shown.
        if (QWidget *below = parentWidget())
            page_parts::showNotice(below, text, false);
    });
    connect(m_state, &HotkeyConfigPageState::failed, this,
            [this](const QString &text) { page_parts::showNotice(this, text, true); });

    // The load runs detached, and the constructor does not wait for it. The redraw right after
    // shows the spinner, because isLoading starts true.
    platform::startDetached(m_state->open(), QStringLiteral("Error loading hotkey preset: "));
    redraw();
}

void HotkeyConfigPage::redraw()
{
    m_layers->setCurrentIndex(m_state->isLoading() ? 0 : 1);
    // Chips are checked by name. If the selected preset has no chip, for example fnCtrl while it
    // is missing from the presets, every chip is unchecked.
    for (QAbstractButton *chip : m_chips->buttons())
        chip->setChecked(chip->objectName() == m_state->selectedPreset());
    // Save is enabled only while the selection differs from the saved preset. Saved fnCtrl plus a
    // click on another chip enables it; clicking fnCtrl again disables it.
    m_save->setEnabled(m_state->hasChanges());
    m_keyboard->setPreset(m_state->selectedPreset());
    // The visualizer gets the preset even while the spinner still covers it. The picture is
    // revealed only once the state's delay has passed.
    m_keyboardHolder->setCurrentIndex(m_state->showKeyboard() ? 1 : 0);
}

void HotkeyConfigPage::save()
{
    platform::startDetached(
        [](QPointer<HotkeyConfigPage> self) -> QCoro::Task<> {
            auto saving = self->m_state->save();
            // `false` means the state already emitted `failed`, and its notice is on this page.
            const bool saved = co_await saving;
            // On failure the page stays open so the user can try again.
            if (self && saved && self->m_navigator)
                self->m_navigator->pop();
        }(this),
        QStringLiteral("Error saving hotkey preset: "));
}
