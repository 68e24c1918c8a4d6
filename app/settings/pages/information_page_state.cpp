/*
 * Holds the information page's link addresses and its clipboard state. Opening a link is static
 * and stateless. copyEmailToClipboard sets a flag, announces it, then waits 2 s on the injected
 * clock before clearing the flag.
 */
#include "app/settings/pages/information_page_state.h"

#include "app/i18n/current_translations.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/url_opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

const QString InformationPageState::websiteAddress = QStringLiteral("https://murmelo.app");
const QString InformationPageState::supportAddress = QStringLiteral("support@murmelo.app");
const QString InformationPageState::appStoreAddress = QStringLiteral("https://apps.apple.com/app/murmelo");
const QString InformationPageState::playStoreAddress = QStringLiteral("https://play.google.com/store/apps/details?id=app.murmelo");

InformationPageState::InformationPageState(platform::Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

QString InformationPageState::websiteDomain()
{
    // The host part of the website address becomes the link text.
    return QUrl(websiteAddress).host();
}

void InformationPageState::launchUrl(const QString &address)
{
    // A failure to open is caught and logged, so a click never throws out of the slot.
    try {
        platform::openUrl(address);
    } catch (...) {
        platform::debugLog(QStringLiteral("Error launching URL: ") + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<> InformationPageState::copyEmailToClipboard()
{
    QGuiApplication::clipboard()->setText(supportAddress);
    m_emailCopied = true;
    emit changed();
    emit copied(t.information.emailCopied());
    // The QPointer guards the wait, since the page may close during the 2 s.
    QPointer<InformationPageState> self(this);
    auto pause = m_clock.sleep(std::chrono::seconds(2));
    co_await pause;
    // With clicks at 0 s and 1 s, the first wake at 2 s clears the mark, and the wake at 3 s finds
    // it already false.
    if (!self || !m_emailCopied)
        co_return;
    m_emailCopied = false;
    emit changed();
}
