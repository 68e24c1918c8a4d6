/*
 * Starts the app as a child process for end-to-end tests and drives it from outside. Merged stdout
 * and stderr collect in m_output through readyRead, and waitForOutput polls it; start succeeds
 * only once the hotkey-listener line appears. Windows are found by the child's process id and
 * clicked with xdotool, and placeShowing picks one by grabbing it and looking for pixels near a
 * colour. TargetField is a focusable window that counts Escape presses. Free functions seed a
 * signed-in profile, play synthesized speech into test_sink, and list the recordings.
 */
#include "support/murmelo_process.h"

#include "app/account/auth_token_manager.h"
#include "app/startup/package_version.h"
#include "app/support/preference_keys.h"
#include "platform/preferences.h"
#include "support/coro.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>

namespace e2e {
namespace {

// True only if the program finishes within 30 s, exits normally and returns code 0; the output is
// read whether or not it succeeded.
bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

// The same hue, well saturated and bright: styles shade a button's background.
bool near(const QColor &pixel, const QColor &colour)
{
    // Hue distance wraps around the circle: hues 355 and 3 are 8 apart, not 352.
    const int apart = std::abs(pixel.hsvHue() - colour.hsvHue());
    return std::min(apart, 360 - apart) <= 8 && pixel.hsvSaturation() >= 128 && pixel.value() >= 160;
}

}

MurmeloProcess::MurmeloProcess(QString program, QProcessEnvironment extra) : m_program(std::move(program))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    // Enables the murmelo.debug category's debug lines in the child, so they reach m_output with
    // the rest.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("murmelo.debug.debug=true"));
    m_process.setProcessEnvironment(environment);
    // One readyRead buffer then holds both streams, which is what waitForOutput searches.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
}

MurmeloProcess::~MurmeloProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks first; a child still running after 20 s is killed, then given 5 s more to finish.
    m_process.terminate();
    if (!m_process.waitForFinished(20000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

QString MurmeloProcess::defaultProgram()
{
    return QStringLiteral(MURMELO_BINARY_DIR "/bin/Murmelo");
}

QString MurmeloProcess::programWithServiceAddresses()
{
    return QStringLiteral(MURMELO_BINARY_DIR "/bin/murmelo_e2e");
}

QProcessEnvironment MurmeloProcess::serviceAddresses(const QString &backendUrl, const QString &cloudUrl)
{
    QProcessEnvironment addresses;
    addresses.insert(QStringLiteral("MURMELO_E2E_BACKEND_URL"), backendUrl);
    addresses.insert(QStringLiteral("MURMELO_E2E_CLOUD_URL"), cloudUrl);
    return addresses;
}

bool MurmeloProcess::start()
{
    m_process.start(m_program);
    // Counted as started only when the child both launches and prints the hotkey-listener line
    // within waitForOutput's timeout.
    return m_process.waitForStarted(20000) && waitForOutput("Global hotkey listener started for ");
}

bool MurmeloProcess::waitForOutput(const QByteArray &line, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_output.contains(line); }, timeoutMs);
}

void MurmeloProcess::pressHotkey()
{
    run(QStringLiteral("xdotool"), {"key", "super+ctrl"});
}

bool MurmeloProcess::startRecordingWithHotkey()
{
    // Takes the list before the press so that only a file that newly appears counts.
    const QStringList before = recordingFiles();
    pressHotkey();
    return QTest::qWaitFor(
        [&] {
            for (const QString &file : recordingFiles())
                if (!before.contains(file))
                    return true;
            return false;
        },
        30000);
}

QStringList MurmeloProcess::visibleWindows() const
{
    QByteArray windows;
    run(QStringLiteral("xdotool"),
        // --all: xdotool matches any one of the conditions by default, so every named window.
        {"search", "--all", "--onlyvisible", "--pid", QString::number(m_process.processId()), "--name", "."}, &windows);
    // xdotool prints one window id per line; empty lines are dropped, so no output gives an empty
    // list.
    return QString::fromUtf8(windows).split('\n', Qt::SkipEmptyParts);
}

QStringList MurmeloProcess::visibleWindowsSized(const QSize &size) const
{
    QStringList sized;
    for (const QString &window : visibleWindows()) {
        QByteArray geometry;
        run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window}, &geometry);
        const QString text = QString::fromUtf8(geometry);
        // The trailing newline pins the whole number: WIDTH=60 does not match a line WIDTH=600.
        if (text.contains(QStringLiteral("WIDTH=%1\n").arg(size.width()))
            && text.contains(QStringLiteral("HEIGHT=%1\n").arg(size.height())))
            sized.append(window);
    }
    return sized;
}

bool MurmeloProcess::activate(const QString &window) const
{
    return run(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
}

bool MurmeloProcess::waitForExit(int timeoutMs)
{
    // A child already gone counts as exited without waiting.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

bool MurmeloProcess::hasVisibleWindow() const
{
    return !visibleWindows().isEmpty();
}

std::pair<QString, QPoint> MurmeloProcess::placeShowing(const QColor &colour) const
{
    for (const QString &window : visibleWindows()) {
        // The ids xdotool prints are decimal, hence toULongLong; each grabbed window is scanned
        // pixel by pixel.
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
        QRect area;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixelColor(x, y), colour))
                    area |= QRect(x, y, 1, 1);
        if (!area.isEmpty())
            return {window, area.center()};
    }
    // No window showing the colour gives an empty id, which clickWhatShows treats as failure.
    return {};
}

bool MurmeloProcess::clickWhatShows(const QColor &colour)
{
    const auto [window, point] = placeShowing(colour);
    return !window.isEmpty()
        && run(QStringLiteral("xdotool"), {"mousemove", "--window", window, QString::number(point.x()),
                                           QString::number(point.y()), "click", "1"});
}

bool TargetField::EscapeCounter::eventFilter(QObject *, QEvent *event)
{
    // Counts Escape presses but returns false so the field still receives them.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        ++count;
    return false;
}

TargetField::TargetField()
{
    m_field.installEventFilter(&m_escapes);
    m_field.setWindowTitle(QStringLiteral("dictation target"));
    m_field.resize(500, 40);
}

void TargetField::focusField()
{
    m_field.show();
    m_field.activateWindow();
    // Waits for the field's window to become active before giving it focus.
    QTest::qWaitForWindowActive(&m_field);
    m_field.setFocus();
}

void seedSignedInProfile()
{
    // No migration takes this profile for one of the first versions (which
    // would change its hotkey).
    platform::Preferences &prefs = platform::Preferences::instance();
    runTask(prefs.setBool(prefkeys::onboardingCompleted.key(), true));
    // The migration marker is the running package version, itself read with a nested runTask.
    runTask(prefs.setString(prefkeys::lastMigrationVersion.key(), runTask(PackageVersion::getVersionAsync())));
    AuthTokenManager::TokenUpdate tokens;
    tokens.accessToken = QStringLiteral("e2e-access");
    // The access token is valid for one day and the refresh token for thirty, both counted from
    // now in UTC.
    tokens.accessTokenExpiresAt = QDateTime::currentDateTimeUtc().addDays(1);
    tokens.refreshToken = QStringLiteral("e2e-refresh");
    tokens.refreshTokenExpiresAt = QDateTime::currentDateTimeUtc().addDays(30);
    runTask(AuthTokenManager::setTokens(tokens));
}

void speak(const QString &words)
{
    // The temporary folder and the wav in it are removed when the function returns, after paplay
    // has run.
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    run(QStringLiteral("espeak-ng"), {"-w", wav, words});
    run(QStringLiteral("paplay"), {"-d", "test_sink", wav});
}

QStringList recordingFiles()
{
    const QDir folder(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/murmelo/recordings"));
    // Names come sorted; a missing folder gives an empty list.
    return folder.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
}

}
