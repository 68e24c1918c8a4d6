/*
 * Checks XdgAutostart, which writes a desktop entry in the autostart folder under XDG_CONFIG_HOME.
 * enable can run twice with the same result, and disable removes the entry and does not fail when
 * it is absent. Entries hidden or switched off by a key count as off until enable rewrites them.
 * Exec values are quoted and escaped, and a folder that cannot be written makes enable throw.
 */
#include "platform/exception.h"
#include "platform/linux/xdg_autostart.h"
#include "support/coro.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

using platform::XdgAutostart;

namespace {

// Returns empty bytes when there is no entry.
QByteArray readEntry()
{
    QFile entry(XdgAutostart::entryPath());
    return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
}

void writeEntry(const QByteArray &contents)
{
    // Makes the autostart folder first, since it may not exist yet.
    QDir().mkpath(QFileInfo(XdgAutostart::entryPath()).absolutePath());
    QFile entry(XdgAutostart::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    entry.write(contents);
}

class XdgAutostartTest : public ::testing::Test
{
protected:
    // Removes the entry after each test so no state carries into the next.
    void TearDown() override { QFile::remove(XdgAutostart::entryPath()); }

    XdgAutostart autostart{QStringLiteral("/opt/murmelo/bin/Murmelo")};
};

TEST_F(XdgAutostartTest, TheEntryLivesInTheUsersAutostartFolder)
{
    // The expected path is built straight from XDG_CONFIG_HOME.
    EXPECT_EQ(XdgAutostart::entryPath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/murmelo.desktop"));
}

TEST_F(XdgAutostartTest, EnablesQueriesAndDisables)
{
    EXPECT_FALSE(runTask(autostart.isEnabled()));

    runTask(autostart.enable());
    EXPECT_TRUE(runTask(autostart.isEnabled()));
    const QByteArray entry = readEntry();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nName=Murmelo\n"));
    EXPECT_TRUE(entry.contains("\nExec=/opt/murmelo/bin/Murmelo\n"));

    // A second enable leaves the same bytes.
    runTask(autostart.enable());
    EXPECT_EQ(readEntry(), entry);

    runTask(autostart.disable());
    EXPECT_FALSE(QFile::exists(XdgAutostart::entryPath()));
    EXPECT_FALSE(runTask(autostart.isEnabled()));
    // disable does not throw when the entry is already gone.
    EXPECT_NO_THROW(runTask(autostart.disable()));
}

TEST_F(XdgAutostartTest, AnEntrySwitchedOffByTheDesktopCountsAsDisabledUntilEnabled)
{
    struct Case
    {
        const char *contents;
        bool runs;
    };
    // Hidden=true or X-GNOME-Autostart-enabled=false in the main group turns the entry off.
    // Hidden=true under a separate action group does not.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=Murmelo\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nExec=Murmelo\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nType=Application\nExec=Murmelo\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=Murmelo\n\n[Desktop Action quit]\nHidden=true\n", true},
    };
    for (const Case &c : cases) {
        writeEntry(c.contents);
        EXPECT_EQ(runTask(autostart.isEnabled()), c.runs) << c.contents;
        // enable rewrites each entry so that it counts as enabled.
        runTask(autostart.enable());
        EXPECT_TRUE(runTask(autostart.isEnabled())) << c.contents;
    }
}

TEST_F(XdgAutostartTest, QuotesAndEscapesTheExecutablePath)
{
    struct Case
    {
        QString path;
        QString exec;
    };
    const Case cases[] = {
        {"/usr/bin/Murmelo", "/usr/bin/Murmelo"},
        {"/home/ann/My Apps/Murmelo", "\"/home/ann/My Apps/Murmelo\""},
        {"/home/ann/100%/Murmelo", "/home/ann/100%%/Murmelo"},
        {"/home/ann/$HOME/Murmelo", "\"/home/ann/\\\\$HOME/Murmelo\""},
        {"/home/ann/a\"b`c\\d", "\"/home/ann/a\\\\\"b\\\\`c\\\\\\\\d\""},
        {"/home/ann/line\nbreak", "\"/home/ann/line\\nbreak\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XdgAutostart::execValue(c.path), c.exec) << c.path.toStdString();
}

TEST_F(XdgAutostartTest, AnUnwritableFolderIsAFailure)
{
    const QString folder = QFileInfo(XdgAutostart::entryPath()).absolutePath();
    // Replaces the folder with a plain file, so the autostart folder cannot be made.
    QDir(folder).removeRecursively();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // enable throws Exception, and no entry counts as enabled.
    EXPECT_THROW(runTask(autostart.enable()), Exception);
    EXPECT_FALSE(runTask(autostart.isEnabled()));
    // Removes the blocking file so later tests can make the folder.
    QFile::remove(folder);
}

}
