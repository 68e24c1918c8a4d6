/*
 * Builds the recording panel's widgets and keeps them in step with a RecordingFormState that it
 * makes as its own child. Clicks become calls on the state, and start, stop, retry and mode
 * switches run as detached coroutines so the click handler returns at once. The state's changed
 * signal triggers a full redraw, and its notice signal shows a coloured banner that hides after a
 * set time. The middle of the panel is a stack of four pages, and redraw picks one in priority
 * order: text, error, progress, level meter. The first show tells the state that a frame has been
 * drawn, and every later show and hide is passed on as a window event.
 */
#include "app/dictation/recording_form.h"

#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/dictation/recording_form_format.h"
#include "app/dictation/recording_form_state.h"
#include "app/i18n/current_translations.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/amplitude_visualizer.h"
#include "app/ui/widgets/busy_ring.h"
#include "platform/detached.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The open list shows the longer cut kept in the user role; the closed field
// shows the item text, the shorter cut.
class ModeListDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base fills the option first, and only its text is replaced, so font, icon and selection
    // drawing stay as the base set them.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = index.data(Qt::UserRole).toString();
    }
};

// Green for success and orange for a refusal; failure, and any value outside the enum, falls
// through to red.
QString noticeBackground(RecordingFormState::NoticeOutcome outcome)
{
    switch (outcome) {
    case RecordingFormState::NoticeOutcome::success:
        return QStringLiteral("#2e7d32");
    case RecordingFormState::NoticeOutcome::refusal:
        return QStringLiteral("#ef6c00");
    case RecordingFormState::NoticeOutcome::failure:
        break;
    }
    return QStringLiteral("#c62828");
}

}

// The state is created first, parented to this form, so the connections below can target it. The
// widgets are then laid out top to bottom: time line, middle stack, bar, notice.
RecordingForm::RecordingForm(platform::WindowControl *window, QWidget *parent)
    : QWidget(parent), m_state(new RecordingFormState(window, this))
{
    setObjectName(QStringLiteral("RecordingForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 8);

    m_timeLine = new QLabel(this);
    m_timeLine->setObjectName(QStringLiteral("timeLine"));
    m_timeLine->setAlignment(Qt::AlignCenter);
    // A fixed height means an empty time line still holds its 20 px row whenever it is visible.
    m_timeLine->setFixedHeight(20);
    m_timeLine->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
    column->addWidget(m_timeLine);

    auto *middle = new QWidget(this);
    // The four pages share the middle, and the stack shows only the one that redraw makes current.
    m_middle = new QStackedLayout(middle);

    m_textPage = new QWidget(middle);
    auto *textRow = new QHBoxLayout(m_textPage);
    textRow->setContentsMargins(0, 0, 0, 0);
    m_text = new QPlainTextEdit(m_textPage);
    m_text->setObjectName(QStringLiteral("transcription"));
    m_text->setAccessibleName(t.onboarding.transcribedText());
    m_text->setReadOnly(true);
    m_text->setFixedHeight(middleHeight);
    QFont textFont = m_text->font();
    textFont.setPointSize(16);
    m_text->setFont(textFont);
    m_copyButton = new QToolButton(m_textPage);
    m_copyButton->setObjectName(QStringLiteral("copyText"));
    // Uses the theme's copy icon where the platform has one, and a generic file icon otherwise.
    m_copyButton->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy"), style()->standardIcon(QStyle::SP_FileIcon)));
    m_copyButton->setToolTip(t.recording.copyText());
    m_copyButton->setAccessibleName(t.recording.copyText());
    textRow->addWidget(m_text, 1);
    textRow->addWidget(m_copyButton, 0, Qt::AlignTop);
    m_middle->addWidget(m_textPage);

    m_errorPage = new QWidget(middle);
    auto *errorColumn = new QVBoxLayout(m_errorPage);
    m_errorIcon = new QLabel(m_errorPage);
    m_errorIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(24, 24));
    m_errorIcon->setAlignment(Qt::AlignCenter);
    m_errorText = new QLabel(m_errorPage);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    // Its label and visibility are set in redraw from the retry count.
    m_retryButton = new QPushButton(m_errorPage);
    m_retryButton->setObjectName(QStringLiteral("retry"));
    m_retryButton->setStyleSheet(QStringLiteral("background-color: #FF9800; color: white; padding: 4px 12px;"));
    errorColumn->addStretch();
    errorColumn->addWidget(m_errorIcon);
    errorColumn->addWidget(m_errorText);
    errorColumn->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    m_middle->addWidget(m_errorPage);

    m_transcribingPage = new QWidget(middle);
    auto *transcribingColumn = new QVBoxLayout(m_transcribingPage);
    auto *transcribingLabel = new QLabel(m_transcribingPage);
    // Looked up again by this object name in redraw, which sets its text.
    transcribingLabel->setObjectName(QStringLiteral("transcribing"));
    transcribingLabel->setAlignment(Qt::AlignCenter);
    transcribingColumn->addStretch();
    transcribingColumn->addWidget(new BusyRing(28, 3, ThemeColors::purple, m_transcribingPage), 0, Qt::AlignHCenter);
    transcribingColumn->addWidget(transcribingLabel);
    transcribingColumn->addStretch();
    m_middle->addWidget(m_transcribingPage);

    // The fourth page, shown while recording or idle when there is neither text, error nor
    // progress to show.
    m_meter = new AmplitudeVisualizer(middle);
    m_meter->setFixedHeight(middleHeight);
    m_middle->addWidget(m_meter);
    column->addWidget(middle, 1);

    auto *bar = new QHBoxLayout;
    m_modeMenu = new QComboBox(this);
    m_modeMenu->setObjectName(QStringLiteral("modeMenu"));
    m_modeMenu->setMinimumWidth(180);
    // The delegate is parented to the menu, so it lives exactly as long as the menu.
    m_modeMenu->setItemDelegate(new ModeListDelegate(m_modeMenu));
    // White through the palette, set once: a sheet's background gives the menu
    // a new palette at every paint, each cached anew by the style.
    m_modeMenu->setStyleSheet(
        QStringLiteral("QComboBox { border: 1px solid #D0D0D0; border-radius: 6px; padding: 2px 8px; }"));
    QPalette menuColours = m_modeMenu->palette();
    menuColours.setColor(QPalette::Button, Qt::white);
    menuColours.setColor(QPalette::Base, Qt::white);
    m_modeMenu->setPalette(menuColours);
    m_modeSpinner = new BusyRing(16, 2, ThemeColors::purple, this);
    // Shown only while the state reports that a local model is initialising.
    m_modeSpinner->setObjectName(QStringLiteral("modeSpinner"));
    // One button per state, each coloured once through its palette: the style
    // caches its button drawings per palette, and a style sheet colour or a
    // restyle makes a new palette at every paint or every start and stop, so
    // memory grew with every dictation.
    m_startButton = new QPushButton(this);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setStyleSheet(QStringLiteral("padding: 4px 12px;"));
    m_stopButton = new QPushButton(this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setStyleSheet(QStringLiteral("padding: 4px 12px;"));
    QPalette stopColours = m_stopButton->palette();
    stopColours.setColor(QPalette::Button, QColor(0xF4, 0x43, 0x36));
    stopColours.setColor(QPalette::ButtonText, Qt::white);
    m_stopButton->setPalette(stopColours);
    m_escButton = new QPushButton(this);
    m_escButton->setObjectName(QStringLiteral("escButton"));
    bar->addWidget(m_modeMenu);
    bar->addWidget(m_modeSpinner);
    bar->addStretch();
    bar->addWidget(m_startButton);
    bar->addWidget(m_stopButton);
    bar->addWidget(m_escButton);
    column->addLayout(bar);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    // Plain text, so a notice containing markup characters is shown literally.
    m_notice->setTextFormat(Qt::PlainText);
    // Starts hidden; placeTimeLine reads this visibility to decide whether the time line keeps its
    // row.
    m_notice->hide();
    column->addWidget(m_notice);

    // Each connection takes the state as its context, so it is dropped when the state is
    // destroyed. The label given to startDetached names where the coroutine came from.
    RecordingFormState *state = m_state;
    connect(m_copyButton, &QToolButton::clicked, state, &RecordingFormState::copyTranscription);
    connect(m_retryButton, &QPushButton::clicked, state, [state] {
        platform::startDetached(state->retryTranscription(), QStringLiteral("Retry"));
    });
    connect(m_startButton, &QPushButton::clicked, state, [state] {
        platform::startDetached(state->start(), QStringLiteral("Start button"));
    });
    connect(m_stopButton, &QPushButton::clicked, state, [state] {
        platform::startDetached(state->stop(), QStringLiteral("Stop button"));
    });
    connect(m_escButton, &QPushButton::clicked, state, &RecordingFormState::escAction);
    // The index is checked against the state's current list, which rules out -1 and any entry
    // beyond a list that has since shrunk.
    connect(m_modeMenu, &QComboBox::activated, state, [this, state](int index) {
        if (index >= 0 && index < state->modes().size())
            platform::startDetached(state->switchMode(state->modes().at(index)), QStringLiteral("Mode menu"));
    });
    // Connected before initialize, so any change or notice it emits already reaches the form.
    connect(state, &RecordingFormState::changed, this, &RecordingForm::redraw);
    connect(state, &RecordingFormState::notice, this, &RecordingForm::showNotice);

    // The explicit redraw draws the initial state even if initialize emits no change.
    state->initialize();
    redraw();
}

RecordingForm::~RecordingForm() = default;

void RecordingForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show is reported as a first frame. The call is queued with a zero timer, so
    // it runs from the event loop after this event is handled, not inside it.
    if (!m_firstFrameDrawn) {
        m_firstFrameDrawn = true;
        QTimer::singleShot(0, m_state, &RecordingFormState::onFirstFrame);
    } else {
        // Every later show is passed on as a plain window event.
        m_state->onWindowEvent(QStringLiteral("show"));
    }
}

void RecordingForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Each hide is reported, including those that precede a later show.
    m_state->onWindowEvent(QStringLiteral("hide"));
}

void RecordingForm::redraw()
{
    const RecordingFormState &state = *m_state;
    // While recording, the time line shows elapsed over maximum, for example 75 s of 300 s as
    // "01:15/05:00"; otherwise it is empty.
    m_timeLine->setText(state.isRecording()
                            ? formatDuration(state.elapsed()) + QLatin1Char('/') + formatDuration(state.maxDuration())
                            : QString());
    // The text may have just appeared or gone, which changes whether the row is kept.
    placeTimeLine();

    // Text wins over an error, an error over progress, and progress over the meter.
    if (state.transcription()) {
        // The text is compared first, so repeated redraws with the same transcription do not reset
        // the box's text.
        if (m_text->toPlainText() != *state.transcription())
            m_text->setPlainText(*state.transcription());
        m_middle->setCurrentWidget(m_textPage);
    } else if (state.hasError()) {
        // At the credit limit the icon is hidden, the message turns orange and no retry is
        // offered.
        if (state.creditLimitReached()) {
            m_errorIcon->hide();
            m_errorText->setText(t.recording.creditLimitReached());
            m_errorText->setStyleSheet(QStringLiteral("color: #FF9800; font-weight: 600;"));
        } else {
            m_errorIcon->show();
            // Uses the generic error text when the state carries no message.
            m_errorText->setText(state.errorMessage().value_or(t.recording.errorOccurred()));
            m_errorText->setStyleSheet(QStringLiteral("color: #F44336;"));
        }
        m_retryButton->setVisible(state.canRetry() && !state.creditLimitReached());
        // The label shows the retries left; for instance, a maximum of 3 with one already used
        // gives 2.
        m_retryButton->setText(t.recording.retry(RecordingFormState::maxRetries - state.retryCount()));
        m_middle->setCurrentWidget(m_errorPage);
    } else if (state.isTranscribing()) {
        // The label's text is set on each redraw while this page is current.
        m_transcribingPage->findChild<QLabel *>(QStringLiteral("transcribing"))->setText(t.recording.transcribing());
        m_middle->setCurrentWidget(m_transcribingPage);
    } else {
        // The stream is taken again on every redraw while recording: the
        // recorder makes a new one after each dispose.
        m_meter->setStream(state.isRecording() ? RecordingService::instance().amplitudeStream() : nullptr);
        m_middle->setCurrentWidget(m_meter);
    }

    m_startButton->setText(t.recording.start());
    m_stopButton->setText(t.recording.stop());
    // Exactly one of start and stop is visible, following whether a recording runs.
    m_startButton->setVisible(!state.isRecording());
    m_stopButton->setVisible(state.isRecording());
    // While transcribing, the start, stop and Esc buttons and the mode menu are disabled.
    m_startButton->setEnabled(!state.isTranscribing());
    m_stopButton->setEnabled(!state.isTranscribing());
    // Esc cancels a running recording and otherwise closes the panel.
    m_escButton->setText(state.isRecording() ? t.recording.cancelEsc() : t.recording.closeEsc());
    m_escButton->setEnabled(!state.isTranscribing());
    redrawModeMenu();
}

void RecordingForm::redrawModeMenu()
{
    const RecordingFormState &state = *m_state;
    // The spinner beside the menu follows local model initialisation independently of the enabled
    // state.
    m_modeMenu->setEnabled(!state.isTranscribing());
    m_modeSpinner->setVisible(state.isInitializingLocalModel());
    QStringList shown;
    // Stays -1 when there is no current mode or its id is not in the list.
    int selected = -1;
    for (int i = 0; i < state.modes().size(); ++i) {
        const Mode &mode = state.modes().at(i);
        // Each entry pairs the id with the name, so a rename, reorder, addition or removal all
        // count as a change.
        shown.append(mode.id + QLatin1Char('\n') + mode.name);
        if (state.currentMode() && state.currentMode()->id == mode.id)
            selected = i;
    }
    // Rebuilt only when the list or the choice changed, so the tick's redraws
    // leave an open list alone.
    if (shown == m_shownModes && selected == m_modeMenu->currentIndex())
        return;
    m_shownModes = shown;
    // The blocker keeps clearing, adding and selecting from emitting the combo's signals during
    // the rebuild.
    const QSignalBlocker blocker(m_modeMenu);
    m_modeMenu->clear();
    for (int i = 0; i < state.modes().size(); ++i) {
        const QString &name = state.modes().at(i).name;
        // The closed field gets the shorter cut, and the user role gets the longer one for the
        // open list's delegate.
        m_modeMenu->addItem(shortenModeName(name, modeFieldNameLength));
        m_modeMenu->setItemData(i, shortenModeName(name, modeListNameLength), Qt::UserRole);
    }
    m_modeMenu->setPlaceholderText(t.selectMode());
    // An index of -1 leaves the field empty, showing the placeholder.
    m_modeMenu->setCurrentIndex(selected);
}

// The time line is visible when it has text or when no notice is shown, so only an empty time line
// beside a visible notice gives up its row.
void RecordingForm::placeTimeLine()
{
    // The window's height holds the 100-high middle and the bar; a notice of a
    // few lines finds its room where the empty time line stood.
    m_timeLine->setVisible(!m_timeLine->text().isEmpty() || m_notice->isHidden());
}

void RecordingForm::showNotice(const QString &text, int durationMs, RecordingFormState::NoticeOutcome outcome)
{
    // The background colour follows the outcome; the rest of the style is the same for every
    // notice.
    m_notice->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 4px; padding: 3px; font-size: 11px;")
                                .arg(noticeBackground(outcome)));
    m_notice->setText(text);
    m_notice->show();
    placeTimeLine();
    // Each notice takes a new generation, and only the timer of the latest one hides the banner.
    // For example, if notice A is shown for 3000 ms at 0 and notice B for 3000 ms at 1000, A's
    // timer at 3000 finds a newer generation and leaves B showing until 4000.
    const quint64 generation = ++m_noticeGeneration;
    // The timer uses the form as its context, so it never fires after the form is destroyed.
    QTimer::singleShot(durationMs, this, [this, generation] {
        if (generation != m_noticeGeneration)
            return;
        m_notice->hide();
        placeTimeLine();
    });
}
