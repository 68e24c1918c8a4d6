/*
 * Shows the permissions step as two panels. The left panel lists the microphone and accessibility
 * rows with Back and a main button, and the right panel shows an illustration for the current
 * stage. PermissionsStepState owns the stage and the grant flags, and every changed signal
 * rebuilds the whole content from it. The main button starts the current stage's request detached
 * or, once the stage is completed, calls onNext.
 */
#include "app/onboarding/permissions_step.h"

#include "app/i18n/current_translations.h"
#include "app/onboarding/permissions_step_state.h"
#include "app/onboarding/step_look.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/success_indicator.h"
#include "app/ui/widgets/symbol.h"
#include "platform/clock.h"
#include "platform/detached.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor green = QColor::fromRgba(0xFF4CAF50);

// The colour is taken by value, so setting its alpha leaves the caller's colour unchanged; the
// result is a CSS rgba() string for style sheets.
QString rgba(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

// The three row looks: a stage not yet reached, the stage being asked for, and a granted
// permission.
enum class RowLook { waiting, active, granted };

QWidget *permissionItem(const QString &title, const QString &description, Symbol::Shape shape, RowLook look,
                        const QString &objectName, QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    auto *row = new QWidget(parent);
    row->setObjectName(objectName);
    // The look is stored as an int property so it can be read back from the row widget.
    row->setProperty("look", int(look));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(16);

    auto *iconBox = new QFrame(row);
    iconBox->setObjectName(QStringLiteral("iconBox"));
    iconBox->setFixedSize(48, 48);
    QString boxStyle;
    QColor symbolColor;
    // Each look sets the icon box style and the symbol colour, and the granted look also replaces
    // the given shape with a tick.
    switch (look) {
    case RowLook::waiting:
        boxStyle = QStringLiteral("background: %1; border: none;").arg(rgba(QColor::fromRgba(0xFFE6E0E9), 0.3f));
        symbolColor = step_look::secondaryText();
        break;
    case RowLook::active:
        boxStyle = QStringLiteral("background: %1; border: 2px solid %2;").arg(c.primaryContainer.name(), c.primary.name());
        symbolColor = c.primary;
        break;
    case RowLook::granted:
        boxStyle = QStringLiteral("background: %1; border: none;").arg(rgba(green, 0.2f));
        symbolColor = green;
        shape = Symbol::Shape::tickCircle;
        break;
    }
    // The id selector limits the style to the box itself rather than cascading to the symbol
    // inside it.
    iconBox->setStyleSheet(QStringLiteral("#iconBox { %1 border-radius: 12px; }").arg(boxStyle));
    auto *iconLayout = new QVBoxLayout(iconBox);
    iconLayout->addWidget(new Symbol(shape, 24, symbolColor, iconBox), 0, Qt::AlignCenter);
    layout->addWidget(iconBox, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    // Only the active row's title uses the on-surface colour; waiting and granted titles use the
    // secondary text colour.
    QLabel *titleLabel = step_look::text(title, 16, row, step_look::Weight::bold,
                                         look == RowLook::active ? c.onSurface : step_look::secondaryText());
    titleLabel->setWordWrap(false);
    titleRow->addWidget(titleLabel);
    // The badge appends its background and padding to the style that step_look::text set, rather
    // than replacing it.
    if (look == RowLook::granted) {
        QLabel *badge = step_look::text(t.onboarding.granted(), 12, row, step_look::Weight::semibold, QColor::fromRgba(0xFF388E3C));
        badge->setObjectName(QStringLiteral("grantedBadge"));
        badge->setWordWrap(false);
        badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;").arg(rgba(green, 0.2f)));
        titleRow->addWidget(badge);
    }
    titleRow->addStretch();
    texts->addLayout(titleRow);
    texts->addWidget(step_look::text(description, 14, row, step_look::Weight::regular, step_look::secondaryText()));
    layout->addLayout(texts, 1);
    return row;
}

// Granted takes precedence over active: with active true and granted true, the row shows as
// granted.
RowLook lookFor(bool active, bool granted)
{
    if (granted)
        return RowLook::granted;
    return active ? RowLook::active : RowLook::waiting;
}

}

// Uses a state on the system clock; the second constructor accepts any state.
PermissionsStep::PermissionsStep(std::function<void()> onNext, std::function<void()> onBack, QWidget *parent)
    : PermissionsStep(std::move(onNext), std::move(onBack), new PermissionsStepState(platform::Clock::system()), parent)
{
}

PermissionsStep::PermissionsStep(std::function<void()> onNext, std::function<void()> onBack, PermissionsStepState *state,
                                 QWidget *parent)
    : OnboardingStep(parent),
      m_onNext(std::move(onNext)),
      m_onBack(std::move(onBack)),
      m_state(state),
      m_layout(new QHBoxLayout(this))
{
    // Owned here: leaving the step ends its poll.
    m_state->setParent(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Any state change rebuilds both panels from scratch, so the screen always matches the state
    // after changed.
    connect(m_state, &PermissionsStepState::changed, this, &PermissionsStep::rebuild);
    rebuild();
}

void PermissionsStep::pressMainButton()
{
    // The request stages start their coroutine detached and return at once; the screen updates
    // only when the state emits changed.
    switch (m_state->currentStage()) {
    case PermissionStage::microphone:
        platform::startDetached(m_state->requestMicrophonePermission(), QStringLiteral("Microphone check"));
        break;
    case PermissionStage::accessibility:
        platform::startDetached(m_state->requestAccessibilityPermission(), QStringLiteral("Key posting check"));
        break;
    case PermissionStage::completed:
        m_onNext();
        break;
    }
}

void PermissionsStep::rebuild()
{
    retire(m_content);
    m_content = new QWidget(this);
    auto *panels = new QHBoxLayout(m_content);
    panels->setContentsMargins(32, 32, 32, 32);
    panels->setSpacing(32);
    // Stretch factors 4 and 6 give the left panel two fifths of the spare width and the right
    // panel three fifths.
    panels->addWidget(buildLeftPanel(m_content), 4);
    panels->addWidget(buildRightPanel(m_content), 6);
    present(m_layout, m_content);
}

QWidget *PermissionsStep::buildLeftPanel(QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    const PermissionStage stage = m_state->currentStage();
    auto *left = new QWidget(parent);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addWidget(step_look::text(t.onboarding.grantPermissions(), 28, left, step_look::Weight::bold));
    column->addSpacing(8);
    auto *sentence = new QHBoxLayout;
    sentence->setSpacing(0);
    // The coloured logo and the description read as one sentence, and the description takes the
    // remaining width.
    sentence->addWidget(textLogoColored(left), 0, Qt::AlignTop);
    sentence->addWidget(step_look::text(t.onboarding.step2PermDescription(), 16, left, step_look::Weight::regular,
                                        step_look::secondaryText()), 1, Qt::AlignTop);
    column->addLayout(sentence);
    column->addSpacing(24);
    // Each row's look depends on whether its stage is current and whether it is granted. In the
    // accessibility stage with the microphone granted, for example, the microphone row shows
    // granted and the accessibility row shows active.
    column->addWidget(permissionItem(t.onboarding.microphoneAccessTitle(), t.onboarding.microphoneAccessDescription(),
                                     Symbol::Shape::microphone,
                                     lookFor(stage == PermissionStage::microphone, m_state->microphoneGranted()),
                                     QStringLiteral("microphoneRow"), left));
    column->addWidget(permissionItem(t.onboarding.accessibilityPermission(), t.onboarding.accessibilityPermissionDescription(),
                                     Symbol::Shape::accessibility,
                                     lookFor(stage == PermissionStage::accessibility, m_state->accessibilityGranted()),
                                     QStringLiteral("accessibilityRow"), left));
    // The instruction box appears only in the accessibility stage, indented by 8 pixels; the other
    // stages show the instruction text on the right panel instead.
    if (stage == PermissionStage::accessibility) {
        auto *box = new QFrame(left);
        box->setObjectName(QStringLiteral("instructionBox"));
        box->setStyleSheet(QStringLiteral("#instructionBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(rgba(c.primaryContainer, 0.3f), rgba(c.primary, 0.3f)));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(step_look::text(m_state->getInstructionText(), 13, box, step_look::Weight::medium));
        column->addSpacing(8);
        auto *indent = new QHBoxLayout;
        indent->addSpacing(8);
        indent->addWidget(box);
        column->addLayout(indent);
    }
    column->addSpacing(24);
    auto *buttons = new QHBoxLayout;
    QPushButton *back = step_look::textButton(t.back(), left);
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QPushButton::clicked, this, [this] { m_onBack(); });
    // The label and enabled flag come from the state at each rebuild, and this one button serves
    // all three stages through pressMainButton.
    QPushButton *main = step_look::primaryButton(m_state->mainButtonLabel(), left);
    main->setObjectName(QStringLiteral("mainButton"));
    main->setEnabled(m_state->mainButtonEnabled());
    connect(main, &QPushButton::clicked, this, &PermissionsStep::pressMainButton);
    buttons->addWidget(back);
    buttons->addSpacing(16);
    buttons->addWidget(main);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
    return left;
}

QWidget *PermissionsStep::buildRightPanel(QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    QFrame *card = step_look::outlinedCard(parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch();
    // The accessibility stage shows only the symbol here, because its instructions sit in the left
    // panel's box.
    switch (m_state->currentStage()) {
    case PermissionStage::microphone: {
        column->addWidget(new Symbol(Symbol::Shape::microphone, 160, c.primary, card), 0, Qt::AlignHCenter);
        column->addSpacing(24);
        QLabel *text = step_look::text(m_state->getInstructionText(), 14, card, step_look::Weight::regular, step_look::secondaryText());
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
        break;
    }
    case PermissionStage::accessibility: {
        column->addWidget(new Symbol(Symbol::Shape::accessibility, 160, c.primary, card), 0, Qt::AlignHCenter);
        break;
    }
    case PermissionStage::completed: {
        // When the stage is completed, a success indicator takes the symbol's place above the
        // state's instruction text.
        column->addWidget(new SuccessIndicator(card), 0, Qt::AlignHCenter);
        column->addSpacing(24);
        QLabel *text = step_look::text(m_state->getInstructionText(), 14, card, step_look::Weight::regular, step_look::secondaryText());
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
        break;
    }
    }
    column->addStretch();
    return card;
}
