/*
 * Builds the account page from AccountPageState. When signed in, it shows the user's details with
 * credit usage, a sign-out card and a folding delete card; when signed out, it shows a sign-in
 * prompt. Every change of the state or of the interface language runs redraw, which empties the
 * scroll column and builds all the cards anew. The confirmations for signing out and for deleting
 * the account are coroutines that await ask and, on yes, hand the work to the state. A modal
 * progress dialog follows the state's deletingChanged signal.
 */
#include "app/settings/pages/account_page.h"

#include "app/i18n/current_translations.h"
#include "app/i18n/language_change.h"
#include "app/settings/pages/account_figures.h"
#include "app/settings/pages/account_page_state.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/question_dialog.h"
#include "app/settings/remote_api_manager.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/busy_ring.h"
#include "platform/clock.h"
#include "platform/detached.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How long the freshly opened delete card takes to scroll into view.
constexpr int deleteCardScrollMs = 300;

// Green for plenty and orange for low. Critical, and any value outside the enum, falls through to
// red.
QColor levelColor(account_figures::UsageLevel level)
{
    switch (level) {
    case account_figures::UsageLevel::plenty:
        return QColor(0x43, 0xA0, 0x47);
    case account_figures::UsageLevel::low:
        return QColor(0xFB, 0x8C, 0x00);
    case account_figures::UsageLevel::critical:
        break;
    }
    return QColor(0xE5, 0x39, 0x35);
}

QLabel *textLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text, so names and translations show as written and are never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}

AccountPage::AccountPage(const SettingsPageContext &context, QWidget *parent)
    : QWidget(parent), m_onLogout(context.onLogout),
      m_state(new AccountPageState(RemoteApiManager::instance(), platform::Clock::system(),
                                   [](int code) { QApplication::exit(code); }, this)),
      m_scroll(page_parts::scrollColumn(this, &m_column))
{
    setObjectName(QStringLiteral("AccountPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    connect(m_state, &AccountPageState::changed, this, &AccountPage::redraw);
    followLanguage(this, [this] { redraw(); });
    // The progress dialog appears and goes away as the state reports that the deletion starts and
    // ends.
    connect(m_state, &AccountPageState::deletingChanged, this, &AccountPage::showDeleting);
    // The sign-out has already turned the window to the login screen: the
    // failure is shown over whatever the window shows now.
    connect(m_state, &AccountPageState::failed, this,
            [this](const QString &text) { page_parts::showNotice(window(), text, true); });
    // The load runs detached; the first redraw shows what is known before it ends.
    platform::startDetached(m_state->loadAccountInfo(), QStringLiteral("Error loading account info: "));
    redraw();
}

void AccountPage::redraw()
{
    page_parts::clear(m_column);
    // The old delete card goes with the clear, so the pointer is unset and a pending scroll never
    // aims at it. It stays null when signed out.
    m_deleteCard = nullptr;
    QLabel *title = page_parts::title(m_scroll->widget());
    title->setText(t.account.accountInformation());
    m_column->addWidget(title);
    if (m_state->isSignedIn()) {
        m_column->addWidget(userCard());
        m_column->addWidget(sessionCard());
        m_column->addWidget(deleteCard());
    } else {
        m_column->addWidget(signedOutCard());
    }
    m_column->addStretch();
}

QWidget *AccountPage::userCard()
{
    const RemoteApiManager &account = m_state->apiManager();
    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(m_scroll->widget(), &layout);
    auto *header = new QWidget(card);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *heading = page_parts::heading(header);
    heading->setText(t.account.userInformation());
    headerLayout->addWidget(heading, 1);
    // While a refresh runs, a small ring takes the place of the button.
    if (m_state->isRefreshing()) {
        headerLayout->addWidget(new BusyRing(16, 2, ThemeColors::purple, header));
    } else {
        auto *refresh = new QToolButton(header);
        refresh->setObjectName(QStringLiteral("refreshAccountButton"));
        refresh->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
        refresh->setText(QStringLiteral("⟳"));
        refresh->setAccessibleName(t.account.refreshAccountInformation());
        // While the state does not allow a refresh, the button is disabled and its tooltip asks
        // the user to wait.
        refresh->setEnabled(m_state->canRefresh());
        refresh->setToolTip(m_state->canRefresh() ? t.account.refreshAccountInformation()
                                                  : t.account.pleaseWaitBeforeRefreshingAgain());
        connect(refresh, &QToolButton::clicked, this, [this] {
            platform::startDetached(m_state->refreshAccountInfo(), QStringLiteral("Error refreshing account info: "));
        });
        headerLayout->addWidget(refresh);
    }
    layout->addWidget(header);
    layout->addWidget(textLabel(t.account.name() + QStringLiteral(": ") + account.fullName(), card));
    // The email line appears only when the account has an email, and its label word is not
    // translated.
    if (account.email)
        layout->addWidget(textLabel(QStringLiteral("Email: ") + *account.email, card));
    // The usage line and bar appear only when both credit figures are known.
    if (account.maxCredits && account.availableCredits) {
        const double percentage = account_figures::usagePercentage(account.maxCredits, account.availableCredits);
        const QColor color = levelColor(account_figures::usageLevel(percentage));
        auto *usage = new QLabel(card);
        usage->setObjectName(QStringLiteral("usageLeft"));
        usage->setWordWrap(true);
        // The translated label is escaped because the whole text is shown as markup once the bold
        // part is in it. For example, 37.25 shows as "37.3%" in orange.
        usage->setText(t.account.usageLeft().toHtmlEscaped() + QStringLiteral(": <b style=\"color:%1\">%2%</b>")
                                                                    .arg(color.name(), QString::number(percentage, 'f', 1)));
        layout->addWidget(usage);
        auto *bar = new QProgressBar(card);
        // The range is in tenths of a percent, and the value is clamped because the share may pass
        // 100. So 37.25 gives 372, and 130 gives 1000.
        bar->setRange(0, 1000);
        bar->setValue(int(qBound(0.0, percentage, 100.0) * 10));
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: #eeeeee; border: none; border-radius: 4px; } "
                                          "QProgressBar::chunk { background: %1; border-radius: 4px; }")
                               .arg(color.name()));
        layout->addWidget(bar);
        // No reset line appears when the date is unknown or already past.
        if (const auto reset = account_figures::resetDateText(account.nextBillingDate, QDateTime::currentDateTime()))
            layout->addWidget(textLabel(t.account.limitReset() + QStringLiteral(": ") + *reset, card));
    }
    return card;
}

QWidget *AccountPage::sessionCard()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(m_scroll->widget(), &layout);
    QLabel *heading = page_parts::heading(card);
    heading->setText(t.account.session.title());
    layout->addWidget(heading);
    auto *logout = new QPushButton(QIcon::fromTheme(QStringLiteral("system-log-out")), t.account.session.logout(), card);
    logout->setObjectName(QStringLiteral("logoutButton"));
    connect(logout, &QPushButton::clicked, this, [this] {
        // Signing out starts only after the confirmation.
        platform::startDetached(showLogoutConfirmation(), QStringLiteral("Error logging out: "));
    });
    layout->addWidget(logout);
    return card;
}

QWidget *AccountPage::deleteCard()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(m_scroll->widget(), &layout);
    // Kept so that the scroll after opening finds the card the latest redraw made.
    m_deleteCard = card;
    const bool open = m_state->isDeleteSectionExpanded();
    auto *header = new QPushButton(card);
    header->setObjectName(QStringLiteral("deleteSectionHeader"));
    header->setAccessibleName(t.account.deleteAccount());
    header->setFlat(true);
    header->setCursor(Qt::PointingHandCursor);
    // The whole row is the button: the warning and the title at its start, the arrow at its end.
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 4, 4, 4);
    const auto redLabel = [header](const QString &text) {
        QLabel *part = textLabel(text, header);
        part->setWordWrap(false);
        part->setStyleSheet(QStringLiteral("color: #e53935; font-weight: bold;"));
        return part;
    };
    headerRow->addWidget(redLabel(QStringLiteral("⚠  ") + t.account.deleteAccount()));
    headerRow->addStretch();
    headerRow->addWidget(redLabel(open ? QStringLiteral("▲") : QStringLiteral("▼")));
    // The button is made at least as tall as its row of labels.
    header->setMinimumHeight(headerRow->sizeHint().height());
    connect(header, &QPushButton::clicked, this, [this] {
        // Read before the toggle, which flips it.
        const bool opening = !m_state->isDeleteSectionExpanded();
        m_state->toggleDeleteSection();
        if (opening) {
            // After the next frame, once the opened card has its size.
            QTimer::singleShot(0, this, [this] {
                // m_deleteCard is read when the timer fires, so it is whatever card the latest
                // redraw made; when that is null, nothing scrolls.
                if (m_deleteCard)
                    page_parts::scrollIntoView(m_scroll, m_deleteCard, deleteCardScrollMs);
            });
        }
    });
    layout->addWidget(header);
    // The explanation and the red delete button exist only while the section is open.
    if (open) {
        QLabel *description = page_parts::hint(card);
        description->setText(t.account.deleteAccountActionDescription());
        layout->addWidget(description);
        auto *remove = new QPushButton(t.account.deleteAccount(), card);
        remove->setObjectName(QStringLiteral("deleteAccountButton"));
        remove->setStyleSheet(QStringLiteral("QPushButton { background: #e53935; color: white; padding: 8px; border-radius: 6px; }"));
        connect(remove, &QPushButton::clicked, this, [this] {
            platform::startDetached(showDeleteAccountDialog(), QStringLiteral("Exception deleting account: "));
        });
        layout->addWidget(remove);
    }
    return card;
}

QWidget *AccountPage::signedOutCard()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = page_parts::card(m_scroll->widget(), &layout);
    layout->addWidget(textLabel(t.account.accountInfoNA(), card));
    auto *login = new QPushButton(t.login(), card);
    login->setObjectName(QStringLiteral("loginButton"));
    connect(login, &QPushButton::clicked, this, [this] {
        // Sign-in goes through m_onLogout and does nothing when no callback was given.
        if (m_onLogout)
            m_onLogout();
    });
    layout->addWidget(login);
    return card;
}

QCoro::Task<> AccountPage::showLogoutConfirmation()
{
    QPointer self(this);
    auto answer = ask(this, {.title = t.account.session.logout(),
                             .text = t.account.session.logoutConfirmation(),
                             .noText = t.cancel(),
                             .yesText = t.account.session.logout(),
                             .yesLook = Question::YesLook::purple,
                             .headed = false,
                             .format = Qt::AutoText});
    const bool yes = co_await answer;
    // The page may be gone by the time the answer comes; then nothing follows.
    if (!yes || !self)
        co_return;
    platform::startDetached(m_state->logout(m_onLogout), QStringLiteral("Error logging out: "));
}

QCoro::Task<> AccountPage::showDeleteAccountDialog()
{
    QPointer self(this);
    const QStringList explanations = t.account.deleteExplanations();
    // Every translated part is escaped, since the question text is markup.
    QString text = QStringLiteral("<p style=\"color:#e53935\"><b>%1</b></p>").arg(t.account.deleteSubtitle().toHtmlEscaped());
    if (!explanations.isEmpty())
        text += QStringLiteral("<p>%1</p>").arg(explanations.value(0).toHtmlEscaped());
    // Entry 0 becomes a paragraph, entries 1 to 4 become bullets and entry 5 a closing bold
    // paragraph. With seven entries, the seventh is not shown.
    for (int index = 1; index <= 4 && index < explanations.size(); ++index)
        text += QStringLiteral("• %1<br>").arg(explanations[index].toHtmlEscaped());
    if (explanations.size() > 5)
        text += QStringLiteral("<p><b>%1</b></p>").arg(explanations[5].toHtmlEscaped());
    auto answer = ask(this, {.title = t.account.deleteAccount(),
                             .text = text,
                             .noText = t.cancel(),
                             .yesText = t.account.deleteAccount(),
                             .yesLook = Question::YesLook::red,
                             .headed = false,
                             .icon = QMessageBox::Warning});
    const bool yes = co_await answer;
    if (!yes || !self)
        co_return;
    platform::startDetached(m_state->deleteAccount(), QStringLiteral("Exception deleting account: "));
}

void AccountPage::showDeleting(bool deleting)
{
    if (!deleting) {
        // Deleting a null pointer does nothing, so an end with no dialog open just clears the
        // field.
        delete m_progress;
        m_progress = nullptr;
        return;
    }
    // A modal dialog with a title bar but none of the default window buttons, shown while the
    // account is being deleted.
    m_progress = new QDialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_progress->setModal(true);
    auto *layout = new QHBoxLayout(m_progress);
    layout->addWidget(new BusyRing(24, 3, ThemeColors::purple, m_progress));
    layout->addWidget(new QLabel(t.account.deletingAccount(), m_progress));
    m_progress->show();
}
