/*
 * Tests that ToolkitTranslations makes Qt's standard dialog buttons follow a LocaleSettings
 * language, by reading the Cancel text of a freshly built button box after each switch.
 */
#include "app/i18n/locale_settings.h"
#include "app/i18n/toolkit_translations.h"
#include "support/coro.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString cancelButtonText()
{
    // A new box each call, so the text reflects whatever translations are installed at that
    // moment.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// The toolkit's standard buttons speak the interface language and switch with
// it; a language Qt ships no texts for keeps the toolkit's English.
TEST(ToolkitTranslations, StandardButtonsFollowTheInterfaceLanguage)
{
    LocaleSettings settings;
    ToolkitTranslations toolkit(settings);
    struct Case
    {
        AppLocale locale;
        const char *cancel;
    };
    const Case cases[] = {
        {AppLocale::de, "Abbrechen"}, {AppLocale::fr, "Annuler"}, {AppLocale::ru, "Отмена"},
        {AppLocale::pt, "Cancelar"},  {AppLocale::en, "Cancel"},  {AppLocale::uk, "Скасувати"},
        {AppLocale::sv, "Cancel"},
    };
    for (const Case &c : cases) {
        runTask(settings.setLocale(c.locale));
        EXPECT_EQ(cancelButtonText(), QString::fromUtf8(c.cancel)) << c.locale.languageCode().toStdString();
    }
}

// A language set before the ToolkitTranslations exists takes effect at construction, and
// destroying it brings back English.
TEST(ToolkitTranslations, TheLanguageAtCreationAppliesAtOnceAndEndsWithIt)
{
    LocaleSettings settings;
    runTask(settings.setLocale(AppLocale::de));
    {
        ToolkitTranslations toolkit(settings);
        EXPECT_TRUE(toolkit.isInstalled());
        EXPECT_EQ(cancelButtonText(), "Abbrechen");
    }
    EXPECT_EQ(cancelButtonText(), "Cancel");
}

}
