// Draws Murmelo's windows in scripted states and writes one PNG per window and
// page: <output folder>/<name>-<language>.png, for one language a run
// (arguments: the folder, the language code, and "framed" for the windows in
// their window manager frames, on whatever screen the X server has). The host's channels, the
// microphone, the keyring and the clock are the test fakes; the windows and
// their screens are the real ones. Run by scripts/screens.

#include "screen_scene.h"
#include "screen_sets.h"

#include "app/tray/tray_menu.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/tray.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmelo"));
    QApplication::setOrganizationName(QStringLiteral("Murmelo"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    const QString folder = arguments.value(1, QStringLiteral("screens"));
    QDir().mkpath(folder);
    QTemporaryDir profile;
    platform::Preferences::setInstance(std::make_unique<platform::Preferences>(profile.filePath("prefs.json")));
    platform::SecretStore::setInstance(std::make_unique<platform::MemorySecretStore>());
    tray_menu::setTray(platform::makeSystemTray());

    const std::optional<AppLocale> locale = AppLocale::fromLanguageCode(arguments.value(2, QStringLiteral("en")));
    if (!locale) {
        qWarning("Unknown language %s", qPrintable(arguments.value(2)));
        return 2;
    }
    int failures = 0;
    {
        ScreenScene scene(folder, *locale);
        if (scene.start()) {
            if (arguments.value(3) == QLatin1String("framed")) {
                shootFramedWindows(scene);
            } else {
                for (auto *area : {shootRecordingWindow, shootTrayMenu, shootSettings, shootPicker, shootSetup,
                                   shootOnboarding, shootWelcome, shootModes, shootProviders, shootLogin})
                    area(scene);
            }
        }
        failures = scene.failures();
    }
    tray_menu::setTray(nullptr);
    return failures == 0 ? 0 : 1;
}
