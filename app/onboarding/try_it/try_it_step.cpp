/*
 * Renders the try-it step from a TryItStepState: either a testing stage with numbered
 * instructions, buttons and a status card, or an instructions stage with the usage guide and Get
 * Started. The view keeps no state of its own; every changed signal from the state triggers
 * rebuild, which throws away the whole content and builds it again from the state's getters.
 * Buttons call the state's slots, which change its flags and emit changed, so each click ends in a
 * fresh rebuild. Only Back in the testing stage and Get Started leave the step, through the
 * callbacks given at construction.
 */
#include "app/onboarding/try_it/try_it_step.h"

#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/i18n/current_translations.h"
#include "app/onboarding/rich_sentence.h"
#include "app/onboarding/step_look.h"
#include "app/onboarding/try_it/try_it_step_state.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/busy_ring.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "app/ui/widgets/symbol.h"
#include "app/ui/widgets/usage_instructions_card.h"
#include "app/ui/widgets/wave_animation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The theme has no error roles; these are the usual light-scheme ones.
const QColor errorColor = QColor::fromRgba(0xFFBA1A1A);
const QColor errorContainer = QColor::fromRgba(0xFFFFDAD6);
const QColor onErrorContainer = QColor::fromRgba(0xFF410002);
// Green marks success, the orange pair the no-voice outcome and the seed colour the numbered
// badges.
const QColor green = QColor::fromRgba(0xFF4CAF50);
const QColor orange = QColor::fromRgba(0xFFFF9800);
const QColor darkOrange = QColor::fromRgba(0xFFE65100);
const QColor seedColor = QColor::fromRgba(0xFF61D7E2);

// Wraps content in a row led by a round numbered badge; the content gets stretch 1 and so takes
// the rest of the width. Each row is named after its number, so the second one is instruction2.
QWidget *numberedLine(int number, QWidget *content, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("instruction%1").arg(number));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    QLabel *badge = step_look::text(QString::number(number), 12, line, step_look::Weight::bold, Qt::white);
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    // Appended after step_look::text's own rule, so this background overrides its transparent one;
    // radius 12 on the fixed 24 by 24 box makes the badge a circle.
    badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background: %1; border-radius: 12px;").arg(seedColor.name()));
    row->addWidget(badge, 0, Qt::AlignVCenter);
    content->setParent(line);
    row->addWidget(content, 1, Qt::AlignVCenter);
    return line;
}

// The box's colours go through an object-name selector so they stay on the frame, and the result
// text can be selected with the mouse to copy it. HexArgb keeps the alpha of translucent tints
// such as the 0.2 orange of the no-voice box.
QFrame *tintedBox(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("resultBox"));
    box->setStyleSheet(QStringLiteral("#resultBox { background: %1; border-radius: 12px; }").arg(background.name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    QLabel *label = step_look::text(text, 16, box, step_look::Weight::medium, foreground);
    label->setObjectName(QStringLiteral("resultText"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    return box;
}

// Returns the same label so it can wrap a step_look::text call.
QLabel *centred(QLabel *label)
{
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}

// Gives the step its own state, built with the default transcriber.
TryItStep::TryItStep(std::function<void()> onComplete, std::function<void()> onBack, QWidget *parent)
    : TryItStep(std::move(onComplete), std::move(onBack), new TryItStepState, parent)
{
}

TryItStep::TryItStep(std::function<void()> onComplete, std::function<void()> onBack, TryItStepState *state,
                     QWidget *parent)
    : OnboardingStep(parent),
      m_onComplete(std::move(onComplete)),
      m_onBack(std::move(onBack)),
      m_state(state),
      m_layout(new QHBoxLayout(this))
{
    // Owned here: leaving the step releases the hotkey and the recorder.
    m_state->setParent(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Connected before initState, so a changed signal from the loads it starts already reaches
    // rebuild.
    connect(m_state, &TryItStepState::changed, this, &TryItStep::rebuild);
    m_state->initState();
    // Builds the first content from the state as it is now; the hotkey name may still be the
    // default preset's until the stored one loads.
    rebuild();
}

// Replaces the content wholesale; stage() decides which builder runs.
void TryItStep::rebuild()
{
    retire(m_content);
    m_content = m_state->stage() == TryItStage::testing ? buildTestingStage() : buildInstructionsStage();
    present(m_layout, m_content);
}

// A new display per call, since one widget can sit in only one layout; each sentence that shows
// the keys asks for its own.
QWidget *TryItStep::hotkeyCaps(int keySize, QWidget *parent) const
{
    return new HotkeyDisplay(m_state->hotkeyDisplayName(), keySize, 10, false, {}, {}, parent);
}

QWidget *TryItStep::buildTestingStage()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("testing"));
    auto *panels = new QHBoxLayout(content);
    panels->setContentsMargins(32, 32, 32, 32);
    panels->setSpacing(32);

    auto *left = new QWidget(content);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addWidget(step_look::text(t.onboarding.tryItOut(), 28, left, step_look::Weight::bold));
    column->addSpacing(8);
    column->addWidget(step_look::text(t.onboarding.youAreAllSet(), 16, left, step_look::Weight::regular,
                                      step_look::secondaryText()));
    column->addSpacing(24);
    const QString keys = m_state->hotkeyDisplayName();
    column->addWidget(numberedLine(
        1, richSentence(t.onboarding.step4InstructionStep1Rich(InlineSpan{hotkeyCaps(26, left), keys}), 14,
                        step_look::Weight::regular, {}, false, left),
        left));
    column->addWidget(numberedLine(2, step_look::text(t.onboarding.step4InstructionStep2(), 14, left), left));
    column->addWidget(numberedLine(
        3, richSentence(t.onboarding.step4InstructionStep3Rich(InlineSpan{hotkeyCaps(26, left), keys}), 14,
                        step_look::Weight::regular, {}, false, left),
        left));
    column->addSpacing(32);
    column->addWidget(buildTestingButtons(left));
    column->addStretch();
    panels->addWidget(left, 1);
    // Both panels get stretch 1, so they share the width evenly.
    panels->addWidget(buildStatusCard(content), 1);
    return content;
}

QWidget *TryItStep::buildTestingButtons(QWidget *parent)
{
    auto *buttons = new QWidget(parent);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton *back = step_look::textButton(t.back(), buttons);
    back->setObjectName(QStringLiteral("back"));
    // Back here leaves the step through the onBack callback.
    connect(back, &QPushButton::clicked, this, [this] { m_onBack(); });
    row->addWidget(back);
    row->addSpacing(16);
    // Before any outcome the row is Back and the main button. Once a result text exists it is
    // Back, then Retry only after a failure or no speech, then Continue; after a successful
    // transcript, for example, only Back and Continue show.
    if (!m_state->showsOutcomeButtons()) {
        QPushButton *main = step_look::primaryButton(m_state->mainButtonLabel(), buttons);
        main->setObjectName(QStringLiteral("mainButton"));
        // Disabled while transcribing or while the hotkey already listens, so a click only ever
        // starts listening once.
        main->setEnabled(m_state->mainButtonEnabled());
        connect(main, &QPushButton::clicked, m_state, &TryItStepState::startHotkeyListening);
        row->addWidget(main);
    } else {
        if (m_state->showsRetry()) {
            QPushButton *retry = step_look::primaryButton(t.retry(), buttons);
            retry->setObjectName(QStringLiteral("retry"));
            // Recoloured by swapping the primary colour's name for the secondary's in
            // primaryButton's stylesheet, which matches because primaryButton writes that colour
            // with the same name() call.
            retry->setStyleSheet(retry->styleSheet().replace(mloTheme().colors.primary.name(),
                                                             mloTheme().colors.secondary.name()));
            connect(retry, &QPushButton::clicked, m_state, &TryItStepState::retryTranscription);
            row->addWidget(retry);
            row->addSpacing(16);
        }
        QPushButton *next = step_look::primaryButton(t.continueLabel(), buttons);
        next->setObjectName(QStringLiteral("continue"));
        connect(next, &QPushButton::clicked, m_state, &TryItStepState::proceedToInstructions);
        row->addWidget(next);
    }
    row->addStretch();
    return buttons;
}

QWidget *TryItStep::buildStatusCard(QWidget *parent)
{
    const ColorScheme &c = mloTheme().colors;
    QFrame *card = step_look::outlinedCard(parent);
    // Stores the status as a dynamic property on the card, readable through QObject::property.
    card->setProperty("status", int(m_state->status()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    column->addStretch();
    const QString keys = m_state->hotkeyDisplayName();
    // A default colour stays invalid, so step_look::text falls back to the theme's on-surface
    // colour.
    const auto heading = [card](const QString &text, QColor color = {}) {
        QLabel *label = centred(step_look::text(text, 22, card, step_look::Weight::bold, color));
        label->setObjectName(QStringLiteral("statusHeading"));
        return label;
    };
    const auto hint = [card](const QString &text) {
        return centred(step_look::text(text, 14, card, step_look::Weight::regular, step_look::secondaryText()));
    };
    // One branch per Status; status() has already chosen the case by its priority order.
    switch (m_state->status()) {
    case TryItStepState::Status::recording: {
        column->addWidget(new Symbol(Symbol::Shape::microphone, 64, errorColor, card), 0, Qt::AlignHCenter);
        column->addWidget(heading(t.onboarding.recording(), errorColor));
        auto *band = new QWidget(card);
        band->setFixedHeight(64);
        auto *bandLayout = new QHBoxLayout(band);
        bandLayout->setContentsMargins(0, 0, 0, 0);
        auto *wave = new WaveAnimation(band);
        bandLayout->addWidget(wave, 0, Qt::AlignCenter);
        // The level stream can be absent, and then the wave is not driven; the connection ends
        // with the wave when the next rebuild destroys it.
        if (LevelStream *levels = RecordingService::instance().amplitudeStream())
            connect(levels, &LevelStream::value, wave, qOverload<>(&QWidget::update));
        column->addWidget(band);
        column->addWidget(richSentence(t.onboarding.saySomethingRich(InlineSpan{hotkeyCaps(24, card), keys}), 14,
                                       step_look::Weight::regular, step_look::secondaryText(), true, card));
        break;
    }
    case TryItStepState::Status::transcribing: {
        column->addWidget(new BusyRing(40, 4, c.primary, card), 0, Qt::AlignHCenter);
        column->addWidget(heading(t.onboarding.transcribingAudio()));
        column->addWidget(hint(t.onboarding.pleaseWait()));
        break;
    }
    case TryItStepState::Status::noVoice: {
        column->addWidget(new Symbol(Symbol::Shape::microphoneOff, 64, orange, card), 0, Qt::AlignHCenter);
        column->addWidget(heading(t.onboarding.noVoiceDetectedHeading()));
        // The no-voice box uses the orange at 20 percent opacity with dark orange text.
        QColor tint = orange;
        tint.setAlphaF(0.2f);
        column->addWidget(tintedBox(m_state->resultText(), tint, darkOrange, card));
        column->addWidget(hint(t.onboarding.noVoiceHint()));
        break;
    }
    // Failure and no-voice are the two outcomes that also offer Retry among the buttons.
    case TryItStepState::Status::failure: {
        column->addWidget(new Symbol(Symbol::Shape::errorSign, 64, errorColor, card), 0, Qt::AlignHCenter);
        column->addWidget(heading(t.onboarding.transcriptionFailedHeading()));
        column->addWidget(tintedBox(m_state->resultText(), errorContainer, onErrorContainer, card));
        column->addWidget(hint(t.onboarding.trFailedSkip()));
        break;
    }
    case TryItStepState::Status::text: {
        column->addWidget(new Symbol(Symbol::Shape::tickCircle, 64, green, card), 0, Qt::AlignHCenter);
        column->addWidget(heading(t.onboarding.transcribedTextHeading()));
        // A successful transcript sits on the primary container colour.
        column->addWidget(tintedBox(m_state->resultText(), c.primaryContainer, c.onSurface, card));
        column->addWidget(hint(t.onboarding.trOkGetStarted()));
        break;
    }
    // Shown while the hotkey listens with no recording, transcription or outcome.
    case TryItStepState::Status::hotkeyActive: {
        column->addWidget(new Symbol(Symbol::Shape::keyboard, 64, c.secondary, card), 0, Qt::AlignHCenter);
        column->addWidget(heading(t.onboarding.hotkeyEnabled()));
        column->addWidget(richSentence(t.onboarding.pressHotkeyOrClickRich(InlineSpan{hotkeyCaps(24, card), keys}),
                                       14, step_look::Weight::bold, {}, true, card));
        break;
    }
    // The starting status: nothing listens yet and the main button can start the hotkey.
    case TryItStepState::Status::ready: {
        column->addWidget(new Symbol(Symbol::Shape::personSpeaking, 64, c.primary, card), 0, Qt::AlignHCenter);
        column->addWidget(heading(t.onboarding.readyToTry()));
        column->addWidget(richSentence(t.onboarding.clickStartToActivateHotkeyRich(InlineSpan{hotkeyCaps(24, card), keys}),
                                       14, step_look::Weight::bold, {}, true, card));
        break;
    }
    }
    column->addStretch();
    return card;
}

// Built when the state's stage is instructions; its Back returns to the testing stage through the
// state instead of leaving the step.
QWidget *TryItStep::buildInstructionsStage()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("instructions"));
    auto *panels = new QHBoxLayout(content);
    panels->setContentsMargins(32, 24, 32, 24);
    panels->setSpacing(32);

    auto *left = new QWidget(content);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(step_look::text(t.home.title(), 24, left, step_look::Weight::bold));
    column->addSpacing(8);
    auto *scroll = new QScrollArea(left);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Opaque in the card's colour: the card's shadow is drawn over it.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #guideHolder { background: %1; }")
                              .arg(mloTheme().colors.surface.name()));
    // Made without a parent; setWidget hands it to the scroll area.
    auto *cardHolder = new QWidget;
    cardHolder->setObjectName(QStringLiteral("guideHolder"));
    auto *holderLayout = new QVBoxLayout(cardHolder);
    holderLayout->setContentsMargins(4, 4, 12, 4);
    // The guide is built for the state's current preset.
    holderLayout->addWidget(new UsageInstructionsCard(m_state->preset(), cardHolder));
    scroll->setWidget(cardHolder);
    column->addWidget(scroll, 1);
    column->addSpacing(16);
    auto *buttons = new QHBoxLayout;
    QPushButton *back = step_look::textButton(t.back(), left);
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QPushButton::clicked, m_state, &TryItStepState::goBackToTesting);
    QPushButton *done = step_look::primaryButton(t.onboarding.getStarted(), left);
    done->setObjectName(QStringLiteral("getStarted"));
    // Get Started is the only button that completes the onboarding.
    connect(done, &QPushButton::clicked, this, [this] { m_onComplete(); });
    buttons->addWidget(back);
    buttons->addSpacing(16);
    buttons->addWidget(done);
    buttons->addStretch();
    column->addLayout(buttons);
    panels->addWidget(left, 1);

    // The right-hand card is fixed text and does not depend on the state.
    QFrame *card = step_look::outlinedCard(content);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(32, 32, 32, 32);
    cardColumn->setSpacing(16);
    cardColumn->addStretch();
    cardColumn->addWidget(new Symbol(Symbol::Shape::tickCircle, 96, green, card), 0, Qt::AlignHCenter);
    cardColumn->addWidget(centred(step_look::text(t.onboarding.youAreAllSet(), 22, card, step_look::Weight::bold)));
    cardColumn->addWidget(centred(step_look::text(t.onboarding.reviewGuideAndStart(), 16, card,
                                                  step_look::Weight::regular, step_look::secondaryText())));
    cardColumn->addStretch();
    panels->addWidget(card, 1);
    return content;
}
