/*
 * Connects MainHandler to a messenger and dispatches each incoming method call by its name.
 * install() registers a lambda, so every call on the channel reaches handleMethodCallback(). That
 * function looks the name up in a fixed table of member-function pointers and awaits the task of
 * the member it finds. The table is built once, on first use, and every instance shares it. A name
 * that is not in it answers a null Value without running any member.
 */
#include "app/main_handler/main_handler.h"

#include "platform/url_opener.h"

// An empty UrlOpener is replaced by platform::openUrl, so m_openUrl is never empty after
// construction and launchUrl calls it without a check.
MainHandler::MainHandler(platform::Autostart &autostart, UrlOpener openUrl)
    : m_autostart(autostart), m_openUrl(openUrl ? std::move(openUrl) : UrlOpener(platform::openUrl))
{
}

void MainHandler::install(platform::BinaryMessenger &messenger)
{
    // The lambda captures the raw this pointer. Any call that arrives after the handler is
    // destroyed would run through that pointer, which is why the handler must outlive the
    // registration.
    messenger.setHandler(QString::fromLatin1(channelName),
                         [this](platform::MethodCall call) { return handleMethodCallback(std::move(call)); });
}

const QHash<QString, MainHandler::Method> &MainHandler::methods()
{
    // A function-local static, initialized once on the first call and then reused. A new member
    // only becomes reachable once it has a row here; without a row, calls to it answer null.
    static const QHash<QString, Method> table{
        {QStringLiteral("getSelectedDevice"), &MainHandler::getSelectedDevice},
        {QStringLiteral("setSelectedDevice"), &MainHandler::setSelectedDevice},
        {QStringLiteral("getAvailableDevices"), &MainHandler::getAvailableDevices},
        {QStringLiteral("getModes"), &MainHandler::getModes},
        {QStringLiteral("saveMode"), &MainHandler::saveMode},
        {QStringLiteral("deleteMode"), &MainHandler::deleteMode},
        {QStringLiteral("updateMode"), &MainHandler::updateMode},
        {QStringLiteral("getActiveMode"), &MainHandler::getActiveMode},
        {QStringLiteral("setActiveMode"), &MainHandler::setActiveMode},
        {QStringLiteral("checkLoginStatus"), &MainHandler::checkLoginStatus},
        {QStringLiteral("getCredits"), &MainHandler::getCredits},
        {QStringLiteral("refreshUserInfo"), &MainHandler::refreshUserInfo},
        {QStringLiteral("getAutoStartSetting"), &MainHandler::getAutoStartSetting},
        {QStringLiteral("setAutoStartSetting"), &MainHandler::setAutoStartSetting},
        {QStringLiteral("setActivationPolicy"), &MainHandler::setActivationPolicy},
        {QStringLiteral("launchUrl"), &MainHandler::launchUrl},
        {QStringLiteral("getWelcomePreference"), &MainHandler::getWelcomePreference},
        {QStringLiteral("setWelcomePreference"), &MainHandler::setWelcomePreference},
        {QStringLiteral("setOnboardingCompleted"), &MainHandler::setOnboardingCompleted},
        {QStringLiteral("onLoginSuccess"), &MainHandler::onLoginSuccess},
        {QStringLiteral("requestPermissions"), &MainHandler::requestPermissions},
        {QStringLiteral("deleteAccount"), &MainHandler::deleteAccount},
        {QStringLiteral("showLoginWindow"), &MainHandler::showLoginWindow},
        {QStringLiteral("reorderModes"), &MainHandler::reorderModes},
        {QStringLiteral("setLanguage"), &MainHandler::setLanguage},
        {QStringLiteral("getLanguagePreference"), &MainHandler::getLanguagePreference},
        {QStringLiteral("setLanguagePreference"), &MainHandler::setLanguagePreference},
        {QStringLiteral("getHotkeyPreset"), &MainHandler::getHotkeyPreset},
        {QStringLiteral("setHotkeyPreset"), &MainHandler::setHotkeyPreset},
        {QStringLiteral("getAvailableHotkeyPresets"), &MainHandler::getAvailableHotkeyPresets},
        {QStringLiteral("pickerDismissed"), &MainHandler::pickerDismissed},
        {QStringLiteral("pickerReady"), &MainHandler::pickerReady},
        {QStringLiteral("pickerIndexChanged"), &MainHandler::pickerIndexChanged},
        {QStringLiteral("pickerModeSelected"), &MainHandler::pickerModeSelected},
        {QStringLiteral("restartHotkeyListener"), &MainHandler::restartHotkeyListener},
        {QStringLiteral("getRecordingWindowCloseBehavior"), &MainHandler::getRecordingWindowCloseBehavior},
        {QStringLiteral("setRecordingWindowCloseBehavior"), &MainHandler::setRecordingWindowCloseBehavior},
        {QStringLiteral("getAutoMaximizeVolume"), &MainHandler::getAutoMaximizeVolume},
        {QStringLiteral("setAutoMaximizeVolume"), &MainHandler::setAutoMaximizeVolume},
        {QStringLiteral("getApplicationSupportDirectory"), &MainHandler::getApplicationSupportDirectory},
    };
    return table;
}

QCoro::Task<platform::Value> MainHandler::handleMethodCallback(platform::MethodCall call)
{
    // QHash::value gives a null member pointer for a name that is not in the table, and the next
    // check turns that into a null answer.
    const Method method = methods().value(call.method);
    if (!method)
        co_return platform::Value();
    // The member's task is created from the call's arguments and then awaited as a separate step.
    auto answer = (this->*method)(call.arguments);
    // An exception the member lets escape comes back out of this co_await and leaves the
    // coroutine. Only some members catch their own failures.
    co_return co_await answer;
}
