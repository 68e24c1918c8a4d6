/*
 * Builds the main window's widgets and keeps them in step with a RecordingWindowState that it
 * creates and owns. A top-level stacked layout switches between two roles: the framed role, with a
 * title bar and a rounded body, and a settings page that fills the whole window. An inner stacked
 * layout inside the body shows the spinner, the keyring notice, the login page or the recording
 * form. Each `changed` signal from the state runs rebuild, which reads the state's flags and
 * AppState::isLoggedIn and then creates or deletes the login page, form and settings page as the
 * role requires. The state is started only after the first rebuild, so every signal it emits finds
 * the widgets already built.
 */
#include "app/dictation/recording_window.h"

#include "app/dictation/message_box_dialogs.h"
#include "app/dictation/recording_form.h"
#include "app/dictation/recording_form_state.h"
#include "app/dictation/recording_window_state.h"
#include "app/i18n/current_translations.h"
#include "app/login/login_page.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/settings_navigator.h"
#include "app/settings/settings_page.h"
#include "app/startup/app_state.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/app_title.h"
#include "platform/detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

RecordingWindow::RecordingWindow(platform::WindowControl *window, std::unique_ptr<ConfirmDialogs> dialogs,
                                 QWidget *parent)
    : QWidget(parent),
      m_window(window),
      m_state(new RecordingWindowState(window, dialogs ? std::move(dialogs) : std::make_unique<MessageBoxDialogs>(this),
                                       this)),
      m_roles(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("RecordingApp"));
    setAutoFillBackground(true);
    setPalette(mloTheme().palette());

    // The framed role holds the title bar and the body panel. It is the first page of m_roles and
    // is shown whenever settings are closed.
    m_framed = new QWidget(this);
    auto *column = new QVBoxLayout(m_framed);
    column->setContentsMargins(8, 4, 8, 8);
    auto *titleBar = new QHBoxLayout;
    titleBar->addStretch();
    titleBar->addWidget(new AppTitle(m_framed));
    titleBar->addStretch();
    m_settingsButton = new QToolButton(m_framed);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setIcon(
        QIcon::fromTheme(QStringLiteral("preferences-system"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    m_settingsButton->setAutoRaise(true);
    titleBar->addWidget(m_settingsButton);
    column->addLayout(titleBar);

    auto *panel = new QWidget(m_framed);
    panel->setObjectName(QStringLiteral("body"));
    // A plain QWidget paints a stylesheet background only with WA_StyledBackground set. The
    // `#body` selector keeps the surface colour and rounded corners off the panel's children.
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#body { background: %1; border-radius: 12px; }")
                             .arg(mloTheme().colors.surface.name()));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    auto *bodyHolder = new QWidget(panel);
    // The spinner and keyring pages stay in this stack for the window's lifetime. The login page
    // and the form are added and removed by rebuild.
    m_body = new QStackedLayout(bodyHolder);
    m_spinnerPage = page_parts::spinner(bodyHolder);
    m_body->addWidget(m_spinnerPage);
    m_keyringPage = new QLabel(bodyHolder);
    m_keyringPage->setObjectName(QStringLiteral("keyringUnavailable"));
    m_keyringPage->setWordWrap(true);
    m_keyringPage->setAlignment(Qt::AlignCenter);
    m_keyringPage->setContentsMargins(24, 0, 24, 0);
    m_body->addWidget(m_keyringPage);
    panelColumn->addWidget(bodyHolder, 1);
    // The panel's own notice line, inside the window's size rather than below it.
    m_noTrayNotice = new QLabel(panel);
    m_noTrayNotice->setObjectName(QStringLiteral("noTrayNotice"));
    m_noTrayNotice->setWordWrap(true);
    m_noTrayNotice->setAlignment(Qt::AlignCenter);
    m_noTrayNotice->setStyleSheet(QStringLiteral("background: #323232; color: white; border-radius: 4px; padding: 3px;"
                                                 " margin: 0 12px 6px 12px; font-size: 10px;"));
    panelColumn->addWidget(m_noTrayNotice);
    column->addWidget(panel, 1);
    m_roles->addWidget(m_framed);

    // The lambda captures the state rather than `this`, and the connection uses the state as its
    // context. The connection is therefore dropped when the state goes.
    RecordingWindowState *state = m_state;
    connect(m_settingsButton, &QToolButton::clicked, state, [state] {
        platform::startDetached(state->openSettingsWithConfirmation(), QStringLiteral("Opening the settings"));
    });
    // The state gets two hooks into the settings page. One reports whether its navigator is below
    // the home page (depth above zero); the other pops back to the home page. Both go through the
    // QPointer, so they give false or do nothing while no settings page exists.
    m_state->setSettingsView({[this] { return m_settingsPage && m_settingsPage->navigator().depth() > 0; },
                              [this] {
                                  if (m_settingsPage)
                                      m_settingsPage->navigator().popAll();
                              }});
    connect(m_state, &RecordingWindowState::changed, this, &RecordingWindow::rebuild);
    // Failures are shown as a notice over the top-level window, not inside this widget.
    connect(m_state, &RecordingWindowState::failureShown, this,
            [this](const QString &text) { page_parts::showNotice(this->window(), text, true); });
    // The first rebuild runs before start, so the initial body exists before any state signal can
    // arrive.
    rebuild();
    m_state->start();
}

RecordingWindow::~RecordingWindow()
{
    // Runs dispose while the window's widgets still exist, before QWidget's destructor deletes the
    // child state. Dispose ignores repeated calls, so the state's own destructor calling it again
    // does nothing.
    m_state->dispose();
}

// In the settings role, this returns the settings page. Otherwise it returns whichever page the
// inner body stack shows.
QWidget *RecordingWindow::currentBody() const
{
    if (m_roles->currentWidget() == m_settingsPage)
        return m_settingsPage;
    return m_body->currentWidget();
}

void RecordingWindow::rebuild()
{
    window()->setWindowTitle(m_state->windowTitle());
    // Settings replace the whole window: the form is deleted and the settings page becomes the
    // current role. The body stack is left as it is.
    if (m_state->isSettingsOpen()) {
        setRecordingForm(false);
        setSettingsView(true);
        m_roles->setCurrentWidget(m_settingsPage);
        return;
    }
    m_roles->setCurrentWidget(m_framed);
    setSettingsView(false);
    m_noTrayNotice->setText(t.noTrayNotice());
    m_noTrayNotice->setVisible(m_state->showsNoTrayNotice());
    // The signed-in flag is read from the global AppState, which the state writes in setLoggedIn.
    const bool loggedIn = AppState::isLoggedIn;
    m_settingsButton->setVisible(loggedIn && !m_state->isCheckingLogin());
    m_settingsButton->setToolTip(t.settings());
    m_settingsButton->setAccessibleName(t.settings());
    // The form's own `changed` connection in setRecordingForm also sets this. That keeps the
    // button current while transcription starts and ends between rebuilds.
    m_settingsButton->setEnabled(!(m_form && m_form->state().isTranscribing()));
    // The order of the branches matters. A running sign-in check beats everything, a signed-in
    // user gets the form, and a keyring failure is shown instead of a login page that would ask
    // for credentials the user may already have stored.
    if (m_state->isCheckingLogin()) {
        setRecordingForm(false);
        m_body->setCurrentWidget(m_spinnerPage);
    } else if (loggedIn) {
        setLoginPage(false);
        setRecordingForm(true);
        m_body->setCurrentWidget(m_form);
    } else if (m_state->isKeyringUnavailable()) {
        setRecordingForm(false);
        setLoginPage(false);
        m_keyringPage->setText(t.keyringUnavailable());
        m_body->setCurrentWidget(m_keyringPage);
    } else {
        setRecordingForm(false);
        setLoginPage(true);
        m_body->setCurrentWidget(m_loginPage);
    }
}

// A fresh login page for every signed-out spell: no state of an earlier sign-in lingers.
void RecordingWindow::setLoginPage(bool present)
{
    // The QPointer is null exactly when no page exists, so asking for the current state does
    // nothing.
    if (present == !m_loginPage.isNull())
        return;
    if (!present) {
        // Deleting the widget also removes it from the stack and nulls m_loginPage.
        delete m_loginPage;
        return;
    }
    RecordingWindowState *state = m_state;
    // The page is a child of the body holder, beside the spinner and keyring pages. A successful
    // sign-in goes straight to the state.
    m_loginPage = new LoginPage([state] { state->onLoginSuccess(); }, LoginPage::Options{}, m_window,
                                m_body->parentWidget());
    m_loginPage->setObjectName(QStringLiteral("LoginPage"));
    m_body->addWidget(m_loginPage);
}

// A new view, with new pages starting on the home page, for every opening.
void RecordingWindow::setSettingsView(bool present)
{
    if (present == !m_settingsPage.isNull())
        return;
    if (!present) {
        // The page is detached from the stack at once and destroyed later. Rebuild can be reached
        // from the page's own close or logout callbacks, so the page may still be on the call
        // stack. Clearing the pointer now makes later checks see it as gone.
        m_roles->removeWidget(m_settingsPage);
        m_settingsPage->hide();
        m_settingsPage->deleteLater();
        m_settingsPage = nullptr;
        return;
    }
    RecordingWindowState *state = m_state;
    m_settingsPage = new SettingsPage(
        [state] { platform::startDetached(state->closeSettings(), QStringLiteral("Closing the settings")); },
        [state] { platform::startDetached(state->onLogout(), QStringLiteral("Signing out from the settings")); },
        settingsPages(), this);
    // The stack would make the recording window as tall as the settings need;
    // the controller sizes the window for each role itself.
    m_settingsPage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The settings page becomes the second role beside m_framed.
    m_roles->addWidget(m_settingsPage);
}

void RecordingWindow::setRecordingForm(bool present)
{
    if (present == !m_form.isNull())
        return;
    if (!present) {
        // The state drops its pointer to the form's state before the form is deleted, so it never
        // holds a pointer to a destroyed object.
        m_state->setForm(nullptr);
        delete m_form;
        return;
    }
    m_form = new RecordingForm(m_window, m_body->parentWidget());
    m_body->addWidget(m_form);
    // The state is handed the form's state only after the form is in the stack.
    m_state->setForm(&m_form->state());
    connect(&m_form->state(), &RecordingFormState::changed, this, [this] {
        // m_form is checked again because this signal can arrive while the form is being torn
        // down.
        m_settingsButton->setEnabled(!(m_form && m_form->state().isTranscribing()));
    });
}

void RecordingWindow::mousePressEvent(QMouseEvent *event)
{
    // A left press that no child widget took starts a system move of the frameless window. This
    // needs the framed role and a native window handle. Other presses, including those in the
    // settings role, get Qt's default handling.
    if (event->button() == Qt::LeftButton && m_roles->currentWidget() == m_framed && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
