#pragma once

#include "app/i18n/translations.h"

// The current catalogue: every typed key reads the root of the interface
// language that LocaleSettings::instance() holds now, or English while it holds
// none, so `t.recording.ok()` follows every language switch.
class CurrentTranslations final : public TranslationKeys
{
public:
    const Translations &catalogue() const override;
};

extern const CurrentTranslations t;
