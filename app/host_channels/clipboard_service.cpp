/*
 * Implements the clipboard service's static calls. Text goes onto the system clipboard through
 * QGuiApplication, then a Ctrl+V press and release is posted through a key poster made on first
 * use, with pauses measured on a replaceable clock. The host queries all go through askHost, which
 * turns any non-bool answer or thrown error into a logged fallback. The key poster and clock live
 * in function-local statics shared by every call, so setKeyPoster and setClock act on every later
 * call.
 */
#include "app/host_channels/clipboard_service.h"

#include "app/host_channels/host_messenger.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/key_poster.h"
#include "platform/log.h"

#include <QClipboard>
#include <QGuiApplication>

using platform::debugLog;

namespace {

const QString channel = QString::fromLatin1(ClipboardService::channelName);

// An empty pointer here means the next keyPoster call builds the system poster, so setting null
// restores it.
std::unique_ptr<platform::KeyPoster> &sharedKeyPoster()
{
    static std::unique_ptr<platform::KeyPoster> poster;
    return poster;
}

// The returned reference stays valid only until setKeyPoster replaces the poster it points to.
platform::KeyPoster &keyPoster()
{
    auto &poster = sharedKeyPoster();
    if (!poster)
        poster = platform::makeSystemKeyPoster();
    return *poster;
}

platform::Clock *&sharedClock()
{
    // Not owned: a clock handed to setClock must outlive every paste that uses it.
    static platform::Clock *clock = nullptr;
    return clock;
}

platform::Clock &pasteClock()
{
    platform::Clock *clock = sharedClock();
    // A null clock falls back to the system clock.
    return clock ? *clock : platform::Clock::system();
}

void putOnClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // In copyAndPaste this throw lies outside the try, so it reaches the caller; copyText catches
    // it instead.
    if (!clipboard)
        throw Exception(QStringLiteral("No clipboard"));
    clipboard->setText(text, QClipboard::Clipboard);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The host's bool answer, logged after `answerLine` when one is given; any
// other answer or failure is logged after `errorLine` and gives `fallback`.
QCoro::Task<bool> askHost(QString method, bool fallback, QString errorLine, QString answerLine = {})
{
    try {
        auto call = host_channels::invoke(channel, std::move(method));
        const platform::Value answer = co_await call;
        // Any answer that is not a bool is treated like a failed call and falls to the catch, so
        // the caller gets the fallback.
        if (answer.typeId() != QMetaType::Bool)
            throw Exception(QStringLiteral("Unexpected answer: ") + answer.toString());
        // Only isEditableElementFocused passes an answer line; the permission calls log their
        // failures alone.
        if (!answerLine.isEmpty())
            debugLog(answerLine + boolText(answer.toBool()));
        co_return answer.toBool();
    } catch (...) {
        debugLog(errorLine + currentExceptionText(std::current_exception()));
        co_return fallback;
    }
}

}

void ClipboardService::setKeyPoster(std::unique_ptr<platform::KeyPoster> poster)
{
    sharedKeyPoster() = std::move(poster);
}

void ClipboardService::setClock(platform::Clock *clock)
{
    sharedClock() = clock;
}

QCoro::Task<bool> ClipboardService::copyAndPaste(QString text)
{
    putOnClipboard(text);
    // The 100 ms wait between setting the clipboard and the key press goes through the clock set
    // by setClock, or the system clock.
    co_await pasteClock().sleep(std::chrono::milliseconds(100));
    try {
        platform::KeyPoster &poster = keyPoster();
        // Only logged: the keys are posted even when the poster reports it cannot post key events.
        debugLog(QStringLiteral("Key emulation allowed: ") + boolText(poster.canPostKeyEvents()));
        const QList<platform::KeyModifier> paste{platform::KeyModifier::Control};
        // True posts the press and false the release, 50 ms apart, matching the sequence in the
        // header.
        poster.postKey('v', paste, true);
        co_await pasteClock().sleep(std::chrono::milliseconds(50));
        poster.postKey('v', paste, false);
        debugLog(QStringLiteral("Text copied and pasted successfully!"));
        co_return true;
    } catch (...) {
        debugLog(QStringLiteral("Error with clipboard operation: ") + currentExceptionText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<> ClipboardService::copyText(QString text)
{
    try {
        putOnClipboard(text);
    } catch (...) {
        debugLog(QStringLiteral("Error copying text to clipboard: ") + currentExceptionText(std::current_exception()));
    }
    co_return;
}

QCoro::Task<bool> ClipboardService::isEditableElementFocused()
{
    // Falls back to true, so a host failure lets the caller go on as if an editable element had
    // focus.
    auto ask = askHost(QStringLiteral("isEditableElementFocused"), true,
                       QStringLiteral("Error checking if element is editable: "), QStringLiteral("isEditableElementFocused: "));
    co_return co_await ask;
}

QCoro::Task<bool> ClipboardService::hasAccessibilityPermissions()
{
    auto ask = askHost(QStringLiteral("hasAccessibilityPermissions"), false,
                       QStringLiteral("Error checking accessibility permissions: "));
    co_return co_await ask;
}

QCoro::Task<bool> ClipboardService::requestAccessibilityPermissions()
{
    auto ask = askHost(QStringLiteral("requestAccessibilityPermissions"), false,
                       QStringLiteral("Error requesting accessibility permissions: "));
    co_return co_await ask;
}
