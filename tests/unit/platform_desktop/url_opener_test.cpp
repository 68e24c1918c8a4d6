/*
 * Checks openUrl. URL handlers send what QDesktopServices would open to a sink, so the test sees
 * exactly what got through. http, https and mailto addresses open; any other address throws
 * UrlRefusedException, never reaches the sink, and its message does not repeat the query's
 * content.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Receives what the desktop would open, in place of a browser.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class UrlOpenerTest : public ::testing::Test
{
protected:
    // Handlers are set for the refused schemes too, so a refused address that got through would be
    // recorded and caught.
    UrlOpenerTest()
    {
        for (const char *scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &sink, "open");
    }
    // Unsets the handlers so none is left pointing at a destroyed sink in later tests.
    ~UrlOpenerTest() override
    {
        for (const char *scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    static constexpr const char *schemes[] = {"http", "https", "mailto", "file", "javascript", "ftp", "murmelo-oauth", "smb"};
    UrlSink sink;
};

TEST_F(UrlOpenerTest, OpensWebAndMailAddresses)
{
    const QString addresses[] = {
        "https://murmelo.example/account?tab=usage",
        "http://example.com",
        "HTTPS://Example.com/Path",
        "mailto:support@murmelo.example?subject=Hello",
    };
    for (const QString &address : addresses)
        EXPECT_NO_THROW(platform::openUrl(address)) << address.toStdString();
    // All four open, including the upper-case scheme, and they arrive in order.
    ASSERT_EQ(sink.opened.size(), 4);
    EXPECT_EQ(sink.opened[0], QUrl("https://murmelo.example/account?tab=usage"));
    EXPECT_EQ(sink.opened[3].scheme(), "mailto");
}

TEST_F(UrlOpenerTest, RefusesEveryOtherAddressWithoutOpeningIt)
{
    const QString addresses[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/file",
        "murmelo-oauth://callback?code=secret-code",
        "smb://server/share",
        "/usr/bin/xterm",
        "example.com",
        "",
        "https://",
        "http://exa mple.com",
    };
    for (const QString &address : addresses) {
        try {
            platform::openUrl(address);
            ADD_FAILURE() << "opened " << address.toStdString();
        } catch (const platform::UrlRefusedException &error) {
            // The error text must not repeat the code carried in the address's query.
            EXPECT_FALSE(error.message().contains("secret-code")) << error.message().toStdString();
        }
    }
    // No refused address reached the desktop.
    EXPECT_TRUE(sink.opened.isEmpty());
}

}

#include "url_opener_test.moc"
