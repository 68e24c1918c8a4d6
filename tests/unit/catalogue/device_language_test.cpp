/*
 * Tests how device language tags map to interface languages and how locale settings follow the
 * device. The tag cases pin down the accepted forms: dash or underscore separators, script and
 * numeric region subtags, and mo for ro. Uppercase languages, lowercase regions, encodings and
 * unsupported languages give English. The fixture writes small de, fr and it files into a
 * temporary catalogue folder, and the settings read a preferred-language list that each test can
 * replace.
 */
#include "catalogue_test_files.h"

#include "app/i18n/locale_settings.h"
#include "app/i18n/translations.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace {

struct TagCase
{
    const char *tag;
    AppLocale expected;
};

class LanguageTagTest : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(LanguageTagTest, MatchesTheInterfaceLanguage)
{
    EXPECT_EQ(AppLocaleUtils::localeForLanguageTag(QString::fromUtf8(GetParam().tag)).toString(),
              GetParam().expected.toString());
}

// zh-CN gives English because zh is no interface language; de-at gives English because the region
// must be uppercase.
INSTANTIATE_TEST_SUITE_P(
    Tags, LanguageTagTest,
    ::testing::Values(TagCase{"de", AppLocale::de}, TagCase{"de-AT", AppLocale::de}, TagCase{"de_AT", AppLocale::de},
                      TagCase{"pt-BR", AppLocale::pt}, TagCase{"sv-SE", AppLocale::sv}, TagCase{"uk-UA", AppLocale::uk},
                      TagCase{"sr-Latn-RS", AppLocale::en}, TagCase{"de-Latn-AT", AppLocale::de},
                      TagCase{"es-419", AppLocale::es}, TagCase{"mo", AppLocale::ro}, TagCase{"mo-MD", AppLocale::ro},
                      TagCase{"zh-CN", AppLocale::en}, TagCase{"en-US", AppLocale::en}, TagCase{"tlh", AppLocale::en},
                      TagCase{"DE", AppLocale::en}, TagCase{"de-at", AppLocale::en}, TagCase{"C", AppLocale::en},
                      TagCase{"", AppLocale::en}, TagCase{"de-AT.UTF-8", AppLocale::en}));

TEST(AppLocaleTest, LanguagesKeepTheirOrderAndCodes)
{
    QStringList codes;
    for (AppLocale locale : AppLocale::values())
        codes.append(locale.languageCode());
    // The order fixes each locale's index: ro is eleventh, so its index is 10.
    EXPECT_EQ(codes.join(QLatin1Char(' ')), QStringLiteral("en bg cs de es fr it nl pl pt ro ru sk sv uk"));
    EXPECT_EQ(AppLocale(AppLocale::ro).toString(), QStringLiteral("AppLocale.ro"));
    EXPECT_EQ(AppLocale(AppLocale::ro).index(), 10);
    EXPECT_FALSE(AppLocale(AppLocale::ro).scriptCode().has_value());
    EXPECT_FALSE(AppLocale(AppLocale::ro).countryCode().has_value());
    EXPECT_EQ(AppLocale::fromLanguageCode(QStringLiteral("sk"))->toString(), QStringLiteral("AppLocale.sk"));
    EXPECT_FALSE(AppLocale::fromLanguageCode(QStringLiteral("xx")).has_value());

    // One QLocale per interface language in the same order, so index 3 is German.
    const QList<QLocale> supported = AppLocaleUtils::instance().supportedLocales();
    ASSERT_EQ(supported.size(), 15);
    EXPECT_EQ(supported.at(3).language(), QLocale::German);
    EXPECT_EQ(AppLocaleUtils::instance().baseLocale(), AppLocale::en);
}

class DeviceLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each file holds only recording.ok, with the language code as its text, so a translated
        // text shows which file was read.
        for (const char *code : {"de", "fr", "it"})
            files.write(QString::fromLatin1(code), QByteArray(R"({"recording": {"ok": ")") + code + "\"}}");
    }

    CatalogueTestFiles files;
    // The lambda reads this member whenever the settings ask, so a test can assign a new list
    // before a call.
    QStringList preferred{QStringLiteral("fr-CA"), QStringLiteral("de")};
    LocaleSettings settings{[this] { return preferred; }};
};

TEST_F(DeviceLanguageTest, UsesTheFirstPreferredLanguageAndFollowsIt)
{
    // fr-CA comes first and fr has a file, so fr wins over de.
    EXPECT_EQ(runTask(settings.useDeviceLocale()), AppLocale::fr);
    EXPECT_TRUE(settings.followsDeviceLocale());
    EXPECT_EQ(settings.translations().recording.ok(), QStringLiteral("fr"));

    // While the settings follow the device, a change moves the current locale (it-CH gives it),
    // and an empty list falls back to English.
    settings.preferredLanguagesChanged({QStringLiteral("it-CH")});
    EXPECT_EQ(settings.currentLocale(), AppLocale::it);
    EXPECT_TRUE(settings.followsDeviceLocale());

    settings.preferredLanguagesChanged({});
    EXPECT_EQ(settings.currentLocale(), AppLocale::en);
}

TEST_F(DeviceLanguageTest, AChosenLanguageStopsFollowingTheDevice)
{
    runTask(settings.useDeviceLocale());
    // Choosing a locale ends following, so the later device change is ignored.
    runTask(settings.setLocale(AppLocale::de));
    EXPECT_FALSE(settings.followsDeviceLocale());
    settings.preferredLanguagesChanged({QStringLiteral("it")});
    EXPECT_EQ(settings.currentLocale(), AppLocale::de);
}

TEST_F(DeviceLanguageTest, AnUnsupportedDeviceLanguageGivesEnglish)
{
    // zh has no interface language, so English; an empty list also gives English.
    preferred = {QStringLiteral("zh-Hans-CN")};
    EXPECT_EQ(runTask(settings.useDeviceLocale()), AppLocale::en);
    preferred = {};
    EXPECT_EQ(settings.deviceLocale(), AppLocale::en);
}

}
