#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

// Every test program gets its own HOME and XDG folders, so preferences, models
// and recordings of one run never meet another's.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    home.setAutoRemove(qEnvironmentVariableIsEmpty("MURMELO_KEEP_TEST_HOME"));
    const QString root = home.path();
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    ::chmod(QFile::encodeName(root + "/runtime").constData(), 0700);
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime"));

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmelo"));
    QApplication::setOrganizationName(QStringLiteral("Murmelo"));
    QApplication::setQuitOnLastWindowClosed(false);

    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
