#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

// The options the crash-report client starts with.
struct CrashReportOptions
{
    QString serviceUrl;  // empty: crash reports are off
    QString environment;
    QString distribution;
    QString release;
    double tracesSampleRate = 0.0;
    bool debug = false;
    int maxBreadcrumbs = 100;
};

struct Breadcrumb
{
    QDateTime timestamp;
    QString category;
    QString message;
};

// Our own small crash-report client: a scope (user, tags, the latest
// breadcrumbs) and captured exceptions sent as JSON reports. Secrets are
// masked in every text before it leaves. Off until started with an address.
class CrashReportClient
{
public:
    // Hands a finished report to the network; set by the HTTP sender.
    using Sender = std::function<void(const QString &serviceUrl, const QJsonObject &report)>;

    static CrashReportClient &instance();

    void start(CrashReportOptions options, Sender sender);
    bool isEnabled() const { return m_enabled; }
    const CrashReportOptions &options() const { return m_options; }

    void setUser(std::optional<QString> email);
    void setTag(const QString &key, const QString &value);
    void addBreadcrumb(const QString &category, const QString &message);
    const QList<Breadcrumb> &breadcrumbs() const { return m_breadcrumbs; }

    // Sends a report for the failure; nothing when reports are off.
    void captureException(std::exception_ptr error);
    void captureMessage(const QString &type, const QString &text);

    // The report for a failure as it would be sent.
    QJsonObject buildReport(const QString &type, const QString &text) const;
    // Masks tokens, keys and codes in a text.
    static QString scrubSecrets(QString text);

private:
    CrashReportOptions m_options;
    Sender m_sender;
    bool m_enabled = false;
    std::optional<QString> m_user;
    QMap<QString, QString> m_tags;
    QList<Breadcrumb> m_breadcrumbs;
};
