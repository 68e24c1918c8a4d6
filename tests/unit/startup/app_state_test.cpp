/*
 * Checks small startup helpers, each in isolation: the model-unload timeout held in a static
 * AppState field and in preferences, the cached package version, the recordings temp folder,
 * per-platform window sizes, and theme colours. Tests that change process-wide statics put them
 * back at the end so other tests see the usual values.
 */
#include "app/support/preference_keys.h"
#include "app/ui/theme.h"
#include "app/ui/window_config.h"
#include "app/startup/app_state.h"
#include "app/startup/package_version.h"
#include "app/audio/temporary_recording_dir.h"
#include "platform/exception.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QDir>
#include <gtest/gtest.h>

// With no stored value, loading sets 1. A stored 0 is read back as 0, not replaced by that
// default. A string under the key throws and leaves the field untouched.
TEST(AppState, ModelUnloadTimeoutLoadsSavesAndRefusesAnotherKind)
{
    testsupport::TempPreferences prefs;
    // 9 is set first so that only a load that actually writes the field can turn it into 1.
    AppState::modelUnloadTimeoutMinutes = 9;
    runTask(AppState::loadModelUnloadTimeout());
    EXPECT_EQ(AppState::modelUnloadTimeoutMinutes, 1);

    runTask(AppState::saveModelUnloadTimeout(0));
    EXPECT_EQ(runTask(prefs.store().getInt(prefkeys::modelUnloadTimeout.key())), 0);
    AppState::modelUnloadTimeoutMinutes = 9;
    runTask(AppState::loadModelUnloadTimeout());
    EXPECT_EQ(AppState::modelUnloadTimeoutMinutes, 0);

    runTask(prefs.store().setString(prefkeys::modelUnloadTimeout.key(), "5"));
    EXPECT_THROW(runTask(AppState::loadModelUnloadTimeout()), Exception);
    EXPECT_EQ(AppState::modelUnloadTimeoutMinutes, 0);
    // Restores 1, the value an empty store produces.
    AppState::modelUnloadTimeoutMinutes = 1;
}

TEST(PackageVersion, AsksThePlatformOnce)
{
    int asked = 0;
    // With the cache cleared, the first call goes to platformVersion; the counter then shows that
    // the second call is served from cachedVersion.
    PackageVersion::cachedVersion.reset();
    PackageVersion::platformVersion = [&asked] {
        ++asked;
        return QStringLiteral("1.2.0");
    };
    EXPECT_EQ(runTask(PackageVersion::getVersionAsync()), "1.2.0");
    EXPECT_EQ(runTask(PackageVersion::getVersionAsync()), "1.2.0");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(PackageVersion::cachedVersion, QString("1.2.0"));
    // Removes the hook so no later call reaches this lambda, whose captured counter dies with the
    // test.
    PackageVersion::platformVersion = nullptr;
}

// Both calls give the same path, and the second call recreates the folder deleted in between.
TEST(TemporaryRecordingDir, IsCreatedAgainAfterRemoval)
{
    const QString first = runTask(getTemporaryRecordingDir());
    ASSERT_TRUE(QDir(first).exists());
    ASSERT_TRUE(QDir(first).removeRecursively());
    const QString second = runTask(getTemporaryRecordingDir());
    EXPECT_EQ(second, first);
    EXPECT_TRUE(QDir(second).exists());
    EXPECT_TRUE(second.endsWith("/recordings"));
}

// The plain getters return one set of sizes, and sizeFor with another platform name returns that
// platform's own. For example, Recording on windows is 500x280 against the getter's 500x250.
TEST(WindowConfig, TheAppTakesTheMacosColumn)
{
    EXPECT_EQ(WindowConfig::getRecordingSize(), QSize(500, 250));
    EXPECT_EQ(WindowConfig::getLoginSize(), QSize(600, 400));
    EXPECT_EQ(WindowConfig::getSettingsSize(), QSize(900, 700));
    EXPECT_EQ(WindowConfig::getOnboardingSize(), QSize(1300, 750));
    EXPECT_EQ(WindowConfig::sizeFor(WindowConfig::Window::Recording, "windows"), QSize(500, 280));
    EXPECT_EQ(WindowConfig::sizeFor(WindowConfig::Window::Settings, "linux"), QSize(850, 650));
}

TEST(Theme, OverriddenRolesAndGradients)
{
    const ColorScheme &c = mloTheme().colors;
    EXPECT_EQ(c.primary.rgba(), 0xFF61D7E2u);
    EXPECT_EQ(c.secondary.rgba(), 0xFFAB47BCu);
    EXPECT_EQ(c.secondaryContainer.rgba(), 0x26E573FFu);
    EXPECT_EQ(c.surfaceContainerLow.rgba(), 0x1A85E3F0u);
    EXPECT_EQ(c.onSecondaryContainer.rgba(), 0xFF61D7E2u);
    EXPECT_EQ(c.shadow.alpha(), 0);
    // onSurface carries 0.87 opacity: 0.87 times 255 is 221.85, which qRound makes 222.
    EXPECT_EQ(qAlpha(c.onSurface.rgba()), qRound(0.87 * 255));

    // The light gradient runs from surface at its first stop to surfaceContainerLow at its last.
    const QGradientStops light = backgroundGradientLight().stops();
    EXPECT_EQ(light.first().second, c.surface);
    EXPECT_EQ(light.last().second, c.surfaceContainerLow);

    Theme withoutContainer = mloTheme();
    // A default-constructed QColor is invalid, and the gradient then ends in primary instead.
    withoutContainer.colors.primaryContainer = QColor();
    EXPECT_EQ(backgroundGradient(withoutContainer).stops().last().second, c.primary);
}
