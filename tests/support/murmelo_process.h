#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QSize>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <utility>

// What the end-to-end tests need around the real program: a profile it starts
// signed in with, the program itself driven by xdotool, a text field of another
// X client to paste into, and the recordings it leaves behind.
namespace e2e {

// Murmelo (or a program built the same way) started with the test's profile.
// Its debug log is switched on, so a test can wait for the lines the program
// writes and show them when it fails.
class MurmeloProcess
{
public:
    explicit MurmeloProcess(QString program = defaultProgram(), QProcessEnvironment extra = {});
    ~MurmeloProcess();

    static QString defaultProgram();
    // Murmelo built from the same libraries and start-up code, but taking the
    // back-end and cloud addresses from `serviceAddresses`.
    static QString programWithServiceAddresses();
    static QProcessEnvironment serviceAddresses(const QString &backendUrl, const QString &cloudUrl);

    // Starts it and waits until its hotkey listener runs.
    bool start();
    // The default preset: Super+Ctrl held briefly.
    void pressHotkey();
    // A press that starts a recording: true once its file exists.
    bool startRecordingWithHotkey();
    bool waitForOutput(const QByteArray &line, int timeoutMs = 30000);
    bool hasVisibleWindow() const;
    // Its visible window of that size, as X ids; the first gets the focus.
    QStringList visibleWindowsSized(const QSize &size) const;
    bool activate(const QString &window) const;
    // Whether a window of it shows `colour` (a button's background, say, in
    // any shade), and a click in the middle of what shows it, as the user clicks.
    bool shows(const QColor &colour) const { return !placeShowing(colour).first.isEmpty(); }
    bool clickWhatShows(const QColor &colour);
    QString output() const { return QString::fromUtf8(m_output); }
    qint64 processId() const { return m_process.processId(); }
    // True once it has ended, how it ended in `exitStatus` and `exitCode`.
    bool waitForExit(int timeoutMs = 30000);
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    int exitCode() const { return m_process.exitCode(); }

private:
    QStringList visibleWindows() const;
    // The window and the point in it; no window when none shows the colour.
    std::pair<QString, QPoint> placeShowing(const QColor &colour) const;

    QProcess m_process;
    QString m_program;
    QByteArray m_output;
};

// A focused one-line text field in this process: the application that has the
// focus while Murmelo records.
class TargetField
{
public:
    TargetField();
    void focusField();
    QString text() const { return m_field.text(); }
    // How many Escape key presses reached the field.
    int escapes() const { return m_escapes.count; }

private:
    struct EscapeCounter : QObject
    {
        bool eventFilter(QObject *watched, QEvent *event) override;
        int count = 0;
    };

    EscapeCounter m_escapes;
    QLineEdit m_field;
};

// A user who finished the first run on this version and is signed in.
void seedSignedInProfile();
// Speaks into the test microphone and returns when the speech has been played.
void speak(const QString &words);
// The WAV files in the program's private recordings folder.
QStringList recordingFiles();

}
