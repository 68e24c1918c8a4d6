/*
 * Keeps a crash-report scope and turns failures into JSON reports. Breadcrumbs, tags and the user
 * can be set before start. start installs the options and the sender, and enables sending only
 * when there is both an address and a sender. captureException and captureMessage build a report
 * with buildReport, which passes the tags, the breadcrumb messages and the failure text through
 * scrubSecrets, then hand it to the sender.
 */
#include "app/crash_reports/crash_report_client.h"

#include "platform/exception.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>
#include <typeinfo>

CrashReportClient &CrashReportClient::instance()
{
    static CrashReportClient client;
    return client;
}

void CrashReportClient::start(CrashReportOptions options, Sender sender)
{
    m_options = std::move(options);
    m_sender = std::move(sender);
    // A sender without an address, or an address without a sender, leaves reports off.
    m_enabled = !m_options.serviceUrl.isEmpty() && m_sender;
    // Breadcrumbs collected before start are trimmed to the new limit, oldest first.
    while (m_breadcrumbs.size() > m_options.maxBreadcrumbs)
        m_breadcrumbs.removeFirst();
}

void CrashReportClient::setUser(std::optional<QString> email)
{
    m_user = std::move(email);
}

void CrashReportClient::setTag(const QString &key, const QString &value)
{
    m_tags.insert(key, value);
}

void CrashReportClient::addBreadcrumb(const QString &category, const QString &message)
{
    m_breadcrumbs.append(Breadcrumb{QDateTime::currentDateTimeUtc(), category, message});
    // The oldest breadcrumbs go first; a limit of 0 or below keeps none.
    while (m_breadcrumbs.size() > std::max(m_options.maxBreadcrumbs, 0))
        m_breadcrumbs.removeFirst();
}

QString CrashReportClient::scrubSecrets(QString text)
{
    // A credential after an authorization scheme has a digit or a symbol in it,
    // or is long: "No refresh token available" keeps its words.
    static const QRegularExpression bearer(
        QStringLiteral("(Bearer|Token|Basic)\\s+(?=[^\\s\"',;]*[0-9._~+/=\\-]|[^\\s\"',;]{20})[^\\s\"',;]+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fields(
        QStringLiteral("((?:access_token|refresh_token|temp_token|token|code|api_key|apikey|key|password|secret|"
                       "authorization)\"?\\s*[=:]\\s*\"?)[^\\s\"&,;}]+"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression apiKeys(QStringLiteral("\\b(sk|pk|rk)-[A-Za-z0-9_\\-]{8,}"));
    // The passes run in order: first bearer values, then key=value or key: value fields, then
    // prefixed keys of eight or more characters. A field value ends at whitespace, a quote, &, a
    // comma, a semicolon or a closing brace, so password=x1&y=2 becomes password=[redacted]&y=2.
    text.replace(bearer, QStringLiteral("\\1 [redacted]"));
    text.replace(fields, QStringLiteral("\\1[redacted]"));
    text.replace(apiKeys, QStringLiteral("[redacted]"));
    return text;
}

QJsonObject CrashReportClient::buildReport(const QString &type, const QString &text) const
{
    QJsonObject tags;
    for (auto it = m_tags.cbegin(); it != m_tags.cend(); ++it)
        tags.insert(it.key(), scrubSecrets(it.value()));
    QJsonArray breadcrumbs;
    for (const Breadcrumb &crumb : m_breadcrumbs)
        breadcrumbs.append(QJsonObject{{QStringLiteral("timestamp"), crumb.timestamp.toString(Qt::ISODateWithMs)},
                                       {QStringLiteral("category"), crumb.category},
                                       {QStringLiteral("level"), QStringLiteral("info")},
                                       {QStringLiteral("message"), scrubSecrets(crumb.message)}});
    // Each report gets a fresh event id and the current time. The environment, the release and the
    // user's email are not scrubbed.
    QJsonObject report{
        {QStringLiteral("event_id"), QUuid::createUuid().toString(QUuid::Id128)},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("level"), QStringLiteral("error")},
        {QStringLiteral("environment"), m_options.environment},
        {QStringLiteral("dist"), m_options.distribution},
        {QStringLiteral("release"), m_options.release},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("breadcrumbs"), breadcrumbs},
        {QStringLiteral("exception"),
         QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("value"), scrubSecrets(text)}}},
    };
    if (m_user)
        report.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), *m_user}});
    return report;
}

void CrashReportClient::captureMessage(const QString &type, const QString &text)
{
    if (!m_enabled)
        return;
    m_sender(m_options.serviceUrl, buildReport(type, text));
}

void CrashReportClient::captureException(std::exception_ptr error)
{
    if (!m_enabled || !error)
        return;
    QString type = QStringLiteral("Exception");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // typeid names are implementation-defined and may be mangled. An error not derived from
        // std::exception keeps the type Exception.
        type = QString::fromLatin1(typeid(e).name());
    } catch (...) {
    }
    captureMessage(type, currentExceptionText(error));
}
