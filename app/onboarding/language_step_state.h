#pragma once

#include "app/i18n/languages.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

// The language step: the 15 interface languages with English names, the
// selected one, and the switch that saves and applies a tapped language.
class LanguageStepState : public QObject
{
    Q_OBJECT

public:
    explicit LanguageStepState(std::function<void()> onLanguageChanged, QObject *parent = nullptr);

    // Code to English name, in the order of the interface languages.
    static QList<languages::LanguageEntry> appLanguages();
    // The list as shown: sorted by name.
    static QList<languages::LanguageEntry> shownEntries();

    const std::optional<QString> &selectedLanguage() const { return m_selectedLanguage; }
    bool isChanging() const { return m_isChanging; }

    // Selects the saved language, else the current interface language.
    QCoro::Task<> loadCurrentLanguage();
    // Saves, applies and reports the language; a failure is only logged.
    QCoro::Task<> changeLanguage(QString code);

signals:
    void changed();
    // The selected entry should be brought into view once drawn.
    void scrollToSelectedRequested();

private:
    std::function<void()> m_onLanguageChanged;
    std::optional<QString> m_selectedLanguage;
    bool m_isChanging = false;
};
