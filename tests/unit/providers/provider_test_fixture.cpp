/*
 * Picks a free local port by listening on port 0, closes it, and returns that address.
 */
#include "provider_test_fixture.h"

#include <QHostAddress>
#include <QTcpServer>

QString ProviderServiceTest::closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
