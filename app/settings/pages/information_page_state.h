#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace platform {
class Clock;
}

// The information page's addresses and rules: links open in the desktop's
// browser, the support address goes to the clipboard.
class InformationPageState : public QObject
{
    Q_OBJECT

public:
    static const QString websiteAddress;
    static const QString supportAddress;
    static const QString appStoreAddress;
    static const QString playStoreAddress;

    explicit InformationPageState(platform::Clock &clock, QObject *parent = nullptr);

    bool emailCopied() const { return m_emailCopied; }
    // The website's host name, shown as its link text.
    static QString websiteDomain();

    // Opens http, https and mailto addresses only; a failure is only logged.
    static void launchUrl(const QString &address);
    // The mark clears 2 s after the earliest click still waiting.
    QCoro::Task<> copyEmailToClipboard();

signals:
    void changed();
    void copied(const QString &notice);

private:
    platform::Clock &m_clock;
    bool m_emailCopied = false;
};
