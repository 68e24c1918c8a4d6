#pragma once

#include <QString>
#include <QStringList>

// The dictation languages chosen during set-up: one to four codes in the order
// they were chosen, English at the start and whenever the last one is removed.
class LanguageSelection
{
public:
    static constexpr int maxSelectedLangs = 4;

    // The 47 dictation languages in table order, without "auto" and "same";
    // the choice starts as English.
    void loadAvailableLanguages();

    const QStringList &availableLanguages() const { return m_available; }
    const QStringList &selectedLanguages() const { return m_selected; }
    bool isLoadingLanguages() const { return m_isLoading; }
    bool isSelected(const QString &code) const { return m_selected.contains(code); }
    // A chip that cannot be chosen now: not chosen while four are.
    bool isBlocked(const QString &code) const;

    // Choosing a fifth, or one already chosen, changes nothing.
    void toggle(const QString &code, bool select);

    // The English name of a dictation language; the code itself when it has none.
    static QString displayName(const QString &code);

private:
    QStringList m_available;
    QStringList m_selected;
    bool m_isLoading = true;
};
