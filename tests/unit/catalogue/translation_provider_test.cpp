/*
 * Tests that a TranslationProvider placed on a widget is found by every widget below it through
 * TranslationProvider::of, and that it follows the locale held by LocaleSettings. The fixture
 * writes a German catalogue to disk and builds a root, screen and inner widget chain. Its settings
 * get a language list of just de-DE. Tests change the locale with setLocale or useDeviceLocale,
 * run each returned task with runTask, and count translationsChanged emissions to check that a
 * rebuild happens only when the chosen catalogue differs.
 */
#include "catalogue_test_files.h"

#include "app/i18n/catalogue_errors.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "app/i18n/translations.h"
#include "support/coro.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class TranslationProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The German catalogue holds only recording.ok, the one key these tests read.
        files.write(QStringLiteral("de"), R"({"recording": {"ok": "In Ordnung"}})");
        auto *layout = new QVBoxLayout(&root);
        // addWidget reparents screen to root, so root owns and deletes it, and inner, a child of
        // screen, sits two levels below root for the lookup test.
        layout->addWidget(screen);
        inner = new QWidget(screen);
    }

    CatalogueTestFiles files;
    // The lambda's single entry de-DE is what useDeviceLocale resolves to, so switching to the
    // device locale after choosing German changes nothing.
    LocaleSettings settings{[] { return QStringList{QStringLiteral("de-DE")}; }};
    QWidget root;
    QWidget *screen = new QWidget;
    QWidget *inner = nullptr;
};

TEST_F(TranslationProviderTest, ScreensFindTheProviderAboveThem)
{
    // Parented to root, the provider is owned and deleted by it.
    auto *provider = new TranslationProvider(settings, &root);
    EXPECT_EQ(&TranslationProvider::of(inner), provider);
    EXPECT_EQ(&TranslationProvider::of(&root), provider);
    QWidget outside;
    // A widget with no provider among its ancestors makes of throw instead of returning a
    // reference.
    EXPECT_THROW(TranslationProvider::of(&outside), TranslationProviderMissingException);
}

TEST_F(TranslationProviderTest, ALanguageSwitchRebuildsOnlyWhenTheCatalogueChanges)
{
    auto *provider = new TranslationProvider(settings, &root);
    QSignalSpy changed(provider, &TranslationProvider::translationsChanged);
    EXPECT_EQ(provider->translations().recording.ok(), QStringLiteral("OK"));

    runTask(settings.setLocale(AppLocale::de));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(TranslationProvider::of(inner).translations().recording.ok(), QStringLiteral("In Ordnung"));
    EXPECT_EQ(provider->locale(), AppLocale::de);
    EXPECT_EQ(inner->locale().language(), QLocale::German);

    // Choosing German again and then the device locale, which is also German here, keeps the same
    // catalogue, so no further signal is emitted.
    runTask(settings.setLocale(AppLocale::de));
    runTask(settings.useDeviceLocale());
    EXPECT_EQ(changed.count(), 1);

    runTask(settings.setLocale(AppLocale::en));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(provider->translations().recording.ok(), QStringLiteral("OK"));
}

TEST_F(TranslationProviderTest, AProviderStartsWithTheCurrentLanguage)
{
    runTask(settings.setLocale(AppLocale::de));
    TranslationProvider provider(settings, &root);
    EXPECT_EQ(provider.locale(), AppLocale::de);
}

TEST_F(TranslationProviderTest, AProviderThatIsGoneIsNoLongerUpdated)
{
    // The provider is deleted at once; setLocale must still complete and return the new locale
    // with no provider left to update.
    delete new TranslationProvider(settings, &root);
    EXPECT_EQ(runTask(settings.setLocale(AppLocale::de)), AppLocale::de);
    EXPECT_THROW(TranslationProvider::of(&root), TranslationProviderMissingException);
}

}
