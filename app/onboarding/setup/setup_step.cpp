/*
 * Builds the onboarding set-up step's widgets from a SetupStepState: a left column with the stage
 * title, description, the stage's control and back and next buttons, and a right card with the
 * matching picture. The stage's control is the microphone list, the hotkey presets or the language
 * chips. Every changed signal from the state throws the content away and builds it again from the
 * state's getters, so the widgets keep nothing between builds except the saved scroll position.
 * Level updates bypass the rebuild and go straight to the wave visualizer when one is shown.
 * Clicks call back into the state, and its coroutines are started detached under a name.
 */
#include "app/onboarding/setup/setup_step.h"

#include "app/i18n/current_translations.h"
#include "app/onboarding/setup/language_selection.h"
#include "app/onboarding/rich_sentence.h"
#include "app/onboarding/setup/setup_step_state.h"
#include "app/onboarding/step_look.h"
#include "app/settings/pages/page_parts.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/busy_ring.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "app/ui/widgets/keyboard/keyboard_visualizer.h"
#include "app/ui/widgets/symbol.h"
#include "app/ui/widgets/wave_audio_visualizer.h"
#include "platform/detached.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using platform::startDetached;

namespace {

const QColor green = QColor::fromRgba(0xFF4CAF50);
const QColor chipSurface = QColor::fromRgba(0xFFE9EEF0);

// Takes the colour by value and returns the copy, so shared colours stay opaque; alpha is a
// fraction, 0.4f giving 40 % opacity.
QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QColor outline()
{
    return QColor::fromRgba(0xFF79747E);
}

// The microphone list; a style sheet takes the arrow away, so it draws its own.
class DeviceList : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // The base paint draws the box, then a two-segment chevron goes over it 18 px from the right
    // edge at half height: in a 200×40 box its points are (177, 17.5), (182, 22.5) and (187,
    // 17.5).
    void paintEvent(QPaintEvent *event) override
    {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(step_look::secondaryText(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF middle(width() - 18, height() / 2.0);
        const QPointF arrow[] = {middle + QPointF(-5, -2.5), middle + QPointF(0, 2.5), middle + QPointF(5, -2.5)};
        painter.drawPolyline(arrow, 3);
    }
};

// A widget holding a column without margins or gaps, answered through `layout`.
QWidget *columnWidget(QWidget *parent, QVBoxLayout **layout)
{
    // The layout is created on the holder and handed back through the out-parameter, so callers
    // fill it and place the holder as one widget.
    auto *holder = new QWidget(parent);
    *layout = new QVBoxLayout(holder);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(0);
    return holder;
}

QWidget *progressIndicator(QWidget *parent)
{
    // Stands in for a control whose data is still loading.
    auto *ring = new BusyRing(32, 3, mloTheme().colors.primary, parent);
    ring->setObjectName(QStringLiteral("progress"));
    return ring;
}

// A chip: rounded, on the primary container colour while selected.
QPushButton *chip(const QString &text, bool selected, int fontSize, QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    // Selected chips get the primary container fill and a primary border, others the chip surface
    // with a 40 % outline border. The first arg call fills %1 to %3, the second %4 with the font
    // size.
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                         " padding: 4px 10px; font-size: %4px; }")
                              .arg(selected ? c.primaryContainer.name(QColor::HexArgb) : chipSurface.name(),
                                   c.onSurface.name(QColor::HexArgb),
                                   selected ? c.primary.name() : withAlpha(outline(), 0.4f).name(QColor::HexArgb))
                              .arg(fontSize));
    return button;
}

}

// Delegates to the state-taking constructor with a state built on the shared services; the
// callbacks go to that state, not to the step.
SetupStep::SetupStep(std::function<void()> onNext, std::function<void()> onBack, QWidget *parent)
    : SetupStep(new SetupStepState(std::move(onNext), std::move(onBack), SetupStepState::Services::shared()), parent)
{
}

SetupStep::SetupStep(SetupStepState *state, QWidget *parent)
    : OnboardingStep(parent), m_state(state), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("SetupStep"));
    // Owned here: leaving the step ends its level check and hotkey test.
    m_state->setParent(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Any change rebuilds the whole content; failures become a notice instead.
    connect(m_state, &SetupStepState::changed, this, &SetupStep::rebuild);
    connect(m_state, &SetupStepState::failed, this, &SetupStep::showNotice);
    // Levels skip the rebuild and only update the shown visualizer; m_visualizer is null in stages
    // that have none.
    connect(m_state, &SetupStepState::levelChanged, this, [this](double level) {
        if (m_visualizer)
            m_visualizer->setLevel(level);
    });
    // The first content is built at once, before start has run, so the step shows the state's
    // initial values.
    rebuild();
    // After the step that was left is gone: it may still hold the recorder
    // or the hotkey listener until then.
    QTimer::singleShot(0, m_state, &SetupStepState::start);
}

void SetupStep::rebuild()
{
    // The language list is about to be replaced, so its scroll position is saved for
    // buildLanguageSelector to restore.
    if (m_languageList)
        m_languageScroll = m_languageList->verticalScrollBar()->value();
    retire(m_content);
    m_content = new QWidget(this);
    auto *columns = new QHBoxLayout(m_content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // Stretch factors 2 and 3 give the left column two fifths of the width and the right card
    // three fifths.
    columns->addWidget(buildLeftColumn(m_content), 2);
    columns->addWidget(buildRightColumn(m_content), 3);
    present(m_layout, m_content);
}

QWidget *SetupStep::buildLeftColumn(QWidget *parent)
{
    auto *left = new QWidget(parent);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch();
    QLabel *title = step_look::text(m_state->getStageTitle(), 28, left, step_look::Weight::bold);
    title->setObjectName(QStringLiteral("stageTitle"));
    column->addWidget(title);
    column->addSpacing(24);
    // Only stages with a subline show this row: the text logo and the subline side by side, both
    // top-aligned so they start on one line.
    if (const std::optional<QString> subline = m_state->stageSubline()) {
        auto *sentence = new QHBoxLayout;
        sentence->setSpacing(0);
        sentence->addWidget(textLogoColored(left), 0, Qt::AlignTop);
        sentence->addWidget(step_look::text(*subline, 18, left, step_look::Weight::regular, step_look::secondaryText()), 1,
                            Qt::AlignTop);
        column->addLayout(sentence);
        column->addSpacing(24);
    }
    column->addWidget(buildDescription(left));
    column->addSpacing(32);
    // The stage picks the one control under the description; buildRightColumn switches on the same
    // stage for its picture.
    switch (m_state->stage()) {
    case SetupStage::audioDevice:
        column->addWidget(buildAudioDeviceSelector(left));
        break;
    case SetupStage::hotkey:
        column->addWidget(buildHotkeyTester(left));
        break;
    case SetupStage::languages:
        column->addWidget(buildLanguageSelector(left));
        break;
    }
    column->addSpacing(32);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    QPushButton *back = step_look::textButton(t.back(), left);
    back->setObjectName(QStringLiteral("back"));
    // Going back is a plain slot call, while going forward is a coroutine started detached. Both
    // use the state as context, so a click after the state is gone runs nothing.
    connect(back, &QPushButton::clicked, m_state, &SetupStepState::previousStage);
    QPushButton *next = step_look::primaryButton(m_state->getButtonText(), left);
    next->setObjectName(QStringLiteral("next"));
    // Read once per build, so the button's enabled state only changes through a rebuild.
    next->setEnabled(m_state->isNextEnabled());
    SetupStepState *state = m_state;
    connect(next, &QPushButton::clicked, state, [state] { startDetached(state->nextStage(), QStringLiteral("Next set-up stage")); });
    buttons->addWidget(back);
    buttons->addWidget(next);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
    return left;
}

QWidget *SetupStep::buildDescription(QWidget *parent)
{
    const QColor color = step_look::secondaryText();
    QWidget *description = nullptr;
    switch (m_state->stage()) {
    case SetupStage::audioDevice:
        description = step_look::text(t.onboarding.step3AudioDeviceSubtitle(), 16, parent, step_look::Weight::regular, color);
        break;
    case SetupStage::hotkey: {
        // Created without a parent: richSentence reparents each inline span widget to its sentence
        // holder.
        auto *caps = new HotkeyDisplay(m_state->hotkeyName(), 20, 9, false);
        caps->setObjectName(QStringLiteral("descriptionHotkey"));
        // Size 16, regular, in the secondary colour like the other stages' descriptions, with rows
        // left-aligned since centred is false.
        description = richSentence(t.onboarding.step3HotkeySubtitleRich(InlineSpan{caps, m_state->hotkeyName()}), 16,
                                   step_look::Weight::regular, color, false, parent);
        break;
    }
    case SetupStage::languages:
        description = step_look::text(t.onboarding.step3LanguagesSubtitle(), 16, parent, step_look::Weight::regular, color);
        break;
    }
    description->setObjectName(QStringLiteral("stageDescription"));
    return description;
}

QWidget *SetupStep::buildAudioDeviceSelector(QWidget *parent)
{
    // While devices load, a busy ring stands in for the whole selector.
    if (m_state->isLoadingDevices())
        return progressIndicator(parent);
    const ColorScheme &c = mloTheme().colors;
    QVBoxLayout *column = nullptr;
    QWidget *selector = columnWidget(parent, &column);
    column->addWidget(step_look::text(t.onboarding.audioInputDevice(), 16, selector, step_look::Weight::semibold));
    column->addSpacing(12);
    auto *devices = new DeviceList(selector);
    devices->setObjectName(QStringLiteral("devices"));
    devices->setPlaceholderText(t.audio.auto_());
    devices->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid %1; border-radius: 8px; padding: 8px 12px;"
                                          " font-size: 14px; background: %2; color: %3; }"
                                          " QComboBox::drop-down { border: none; width: 32px; }"
                                          " QComboBox::down-arrow { image: none; }")
                               .arg(c.primary.name(), c.surface.name(), c.onSurface.name(QColor::HexArgb)));
    // An entry with an id stores it as item data, and one without stores an invalid QVariant. The
    // entry equal to shownDeviceId is made current; two empty optionals compare equal, so a
    // nullopt shown id selects the id-less entry.
    const std::optional<QString> shown = m_state->shownDeviceId();
    for (const SetupStepState::DeviceEntry &entry : m_state->deviceEntries()) {
        devices->addItem(entry.label, entry.id ? QVariant(*entry.id) : QVariant());
        if (entry.id == shown)
            devices->setCurrentIndex(devices->count() - 1);
    }
    SetupStepState *state = m_state;
    // activated fires only on a user's choice, not on the setCurrentIndex above, so building the
    // list never calls chooseDevice; invalid item data maps back to nullopt.
    connect(devices, &QComboBox::activated, state, [state, devices](int index) {
        const QVariant id = devices->itemData(index);
        startDetached(state->chooseDevice(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt),
                      QStringLiteral("Choosing an input device"));
    });
    column->addWidget(devices);
    column->addSpacing(16);
    auto *refresh = new QPushButton(t.audio.refreshDevices(), selector);
    refresh->setObjectName(QStringLiteral("refreshDevices"));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setIcon(Symbol::pixmap(Symbol::Shape::refresh, 16, step_look::secondaryText()));
    refresh->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                          " padding: 8px 14px; font-size: 14px; }")
                               .arg(chipSurface.name(), step_look::secondaryText().name(QColor::HexArgb)));
    // Started detached with the state as context, like the other coroutine clicks.
    connect(refresh, &QPushButton::clicked, state,
            [state] { startDetached(state->refreshDevices(), QStringLiteral("Refreshing input devices")); });
    column->addWidget(refresh, 0, Qt::AlignLeft);
    return selector;
}

QWidget *SetupStep::buildHotkeyTester(QWidget *parent)
{
    QVBoxLayout *column = nullptr;
    QWidget *tester = columnWidget(parent, &column);
    column->addWidget(step_look::text(t.onboarding.availableCombinations(), 16, tester, step_look::Weight::semibold));
    column->addSpacing(12);
    auto *chips = new QWidget(tester);
    auto *flow = new FlowLayout(8, 8, chips);
    SetupStepState *state = m_state;
    // One chip per available preset, highlighted when it is the state's selected preset; the
    // preset is copied into each lambda, so each chip chooses its own.
    for (const HotkeyConfig &config : constants::availableHotkeyPresets()) {
        const HotkeyPreset preset = config.preset;
        QPushButton *button = chip(SetupStepState::presetName(preset), preset == m_state->selectedPreset(), 14, chips);
        button->setObjectName(QStringLiteral("preset_") + constants::hotkeyPresetName(preset));
        connect(button, &QPushButton::clicked, state, [state, preset] {
            startDetached(state->choosePreset(preset), QStringLiteral("Choosing a hotkey"));
        });
        flow->addWidget(button);
    }
    column->addWidget(chips);
    return tester;
}

QWidget *SetupStep::buildLanguageSelector(QWidget *parent)
{
    const LanguageSelection &languages = m_state->languages();
    // The same busy ring as the device list, while the languages load.
    if (languages.isLoadingLanguages())
        return progressIndicator(parent);
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("languageBox"));
    // The fixed 200 px height makes the chips scroll inside the box instead of growing the column.
    box->setFixedHeight(200);
    box->setStyleSheet(QStringLiteral("#languageBox { border: 1px solid %1; border-radius: 8px; }")
                           .arg(withAlpha(outline(), 0.3f).name(QColor::HexArgb)));
    auto *boxLayout = new QVBoxLayout(box);
    // The 1 px margin keeps the scroll area inside the box's 1 px border.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    auto *list = new QScrollArea(box);
    list->setObjectName(QStringLiteral("languageList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    // Always shown, so the chips' width stays the same whether or not the list overflows.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"
                                       " QScrollBar:vertical { width: 8px; background: transparent; margin: 4px 2px 4px 0; }"
                                       " QScrollBar::handle:vertical { background: #40000000; border-radius: 3px; min-height: 24px; }"
                                       " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                       " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    auto *chips = new QWidget(list);
    auto *flow = new FlowLayout(6, 6, chips);
    flow->setContentsMargins(12, 12, 12, 12);
    SetupStepState *state = m_state;
    for (const QString &code : languages.availableLanguages()) {
        const bool selected = languages.isSelected(code);
        const QString name = LanguageSelection::displayName(code);
        // Selected chips get a check mark before the name as well as the selected colours.
        QPushButton *button = chip(selected ? QStringLiteral("\u2713 ") + name : name, selected, 12, chips);
        button->setObjectName(QStringLiteral("language_") + code);
        // A blocked chip stays clickable and only gains a tooltip naming the limit; toggle itself
        // refuses a fifth language.
        if (languages.isBlocked(code))
            button->setToolTip(t.onboarding.maxLangsAllowed(LanguageSelection::maxSelectedLangs));
        // selected is the chip's state at build time: a click on a chosen chip asks to remove it,
        // and a click on any other asks to add it.
        connect(button, &QPushButton::clicked, state, [state, code, selected] { state->toggleLanguage(code, !selected); });
        flow->addWidget(button);
    }
    list->setWidget(chips);
    boxLayout->addWidget(list);
    // Kept so the next rebuild can read its scroll position before the list is retired.
    m_languageList = list;
    const int scroll = m_languageScroll;
    // Restored on the next event-loop turn, once the scroll area has laid out its chips; set now,
    // the value would be clamped to a range not yet computed. Using the list as context drops the
    // call if the list is gone.
    QTimer::singleShot(0, list, [list, scroll] { list->verticalScrollBar()->setValue(scroll); });
    return box;
}

QWidget *SetupStep::buildRightColumn(QWidget *parent)
{
    auto *right = new QWidget(parent);
    auto *margin = new QVBoxLayout(right);
    margin->setContentsMargins(32, 32, 32, 32);
    QFrame *card = step_look::outlinedCard(right);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->addStretch();
    // Cleared on every build; only the audio stage sets it again, so levels reach no widget in the
    // other stages.
    m_visualizer = nullptr;
    switch (m_state->stage()) {
    case SetupStage::audioDevice:
        column->addWidget(buildAudioVisualizer(card), 0, Qt::AlignHCenter);
        break;
    case SetupStage::hotkey:
        column->addWidget(buildHotkeyVisual(card), 0, Qt::AlignHCenter);
        break;
    case SetupStage::languages:
        column->addWidget(buildLanguageVisual(card), 0, Qt::AlignHCenter);
        break;
    }
    column->addStretch();
    margin->addWidget(card);
    return right;
}

QWidget *SetupStep::buildAudioVisualizer(QWidget *parent)
{
    // The status reads listening once the level check runs, and setting up before that.
    const QString status = m_state->isListening() ? t.onboarding.listening() : t.onboarding.settingUpMicrophone();
    auto *visualizer = new WaveAudioVisualizer(350, 180, status, t.onboarding.speakToTest(), 35, 4, parent);
    visualizer->setObjectName(QStringLiteral("levelPicture"));
    // Starts from the state's last level, so a rebuild does not drop the meter to zero.
    visualizer->setLevel(m_state->level());
    m_visualizer = visualizer;
    return visualizer;
}

QWidget *SetupStep::buildHotkeyVisual(QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    QVBoxLayout *column = nullptr;
    QWidget *picture = columnWidget(parent, &column);
    auto *keyboard = new KeyboardVisualizer(picture, m_state->selectedPreset());
    keyboard->setObjectName(QStringLiteral("keyboard"));
    column->addWidget(keyboard, 0, Qt::AlignHCenter);
    column->addSpacing(32);
    QWidget *sign = nullptr;
    QString status;
    QString subline;
    QColor statusColor = c.onSurface;
    // Pressed is tested first, so a hotkey that worked shows the green tick even if the state
    // still waits. Otherwise a busy ring shows while waiting, or else a keyboard symbol with the
    // hotkey's name.
    if (m_state->hotkeyPressed()) {
        sign = new Symbol(Symbol::Shape::tickCircle, 48, green, picture);
        status = t.onboarding.hotkeyWorksStatus();
        subline = t.onboarding.hotkeyWorksSubtitle();
        statusColor = green;
    } else if (m_state->isWaitingForHotkey()) {
        sign = new BusyRing(48, 4, c.primary, picture);
        status = t.onboarding.waitingHotkeyStatus(m_state->hotkeyName());
        subline = t.onboarding.waitingHotkeySubtitle();
    } else {
        sign = new Symbol(Symbol::Shape::keyboard, 48, c.primary, picture);
        status = m_state->hotkeyName();
        subline = t.onboarding.yourHotkeySubtitle();
    }
    sign->setObjectName(QStringLiteral("hotkeySign"));
    column->addWidget(sign, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    QLabel *statusLine = step_look::text(status, 20, picture, step_look::Weight::bold, statusColor);
    statusLine->setObjectName(QStringLiteral("hotkeyStatus"));
    statusLine->setAlignment(Qt::AlignHCenter);
    column->addWidget(statusLine);
    column->addSpacing(8);
    QLabel *sub = step_look::text(subline, 14, picture, step_look::Weight::regular, step_look::secondaryText());
    sub->setObjectName(QStringLiteral("hotkeySubline"));
    sub->setAlignment(Qt::AlignHCenter);
    column->addWidget(sub);
    return picture;
}

QWidget *SetupStep::buildLanguageVisual(QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    QVBoxLayout *column = nullptr;
    QWidget *picture = columnWidget(parent, &column);
    auto *circle = new QFrame(picture);
    circle->setObjectName(QStringLiteral("globeCircle"));
    // The circle fill is the primary container at 30 % alpha, or the primary colour when the
    // theme's container colour is invalid.
    const QColor fill = withAlpha(c.primaryContainer.isValid() ? c.primaryContainer : c.primary, 0.3f);
    // A radius of 72, half the 144 px size, rounds the frame into a circle.
    circle->setFixedSize(144, 144);
    circle->setStyleSheet(QStringLiteral("#globeCircle { background: %1; border: 2px solid %2; border-radius: 72px; }")
                              .arg(fill.name(QColor::HexArgb), c.primary.name()));
    auto *circleLayout = new QVBoxLayout(circle);
    // Margins of 32 on each side leave 144 − 64 = 80 px, the symbol's size.
    circleLayout->setContentsMargins(32, 32, 32, 32);
    circleLayout->addWidget(new Symbol(Symbol::Shape::language, 80, c.primary, circle), 0, Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    const QStringList &selected = m_state->languages().selectedLanguages();
    // The heading gets the count and the limit, e.g. 2 and 4 with two languages chosen.
    QLabel *heading = step_look::text(t.onboarding.yourSelectedLanguages(selected.size(), LanguageSelection::maxSelectedLangs),
                                      20, picture, step_look::Weight::bold);
    heading->setObjectName(QStringLiteral("selectedHeading"));
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(false);
    column->addWidget(heading);
    column->addSpacing(8);
    // The names follow the order the languages were chosen; displayName gives the table name, or
    // the code when the table has none.
    for (const QString &code : selected) {
        QLabel *name = step_look::text(LanguageSelection::displayName(code), 16, picture, step_look::Weight::semibold, c.primary);
        name->setObjectName(QStringLiteral("selectedLanguage"));
        name->setAlignment(Qt::AlignHCenter);
        name->setContentsMargins(0, 2, 0, 2);
        column->addWidget(name);
    }
    return picture;
}

void SetupStep::showNotice(const QString &text)
{
    // On the window: the step may go away right after a failure.
    page_parts::showNotice(window(), text, true);
}
