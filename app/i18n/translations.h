#pragma once

#include "i18n/translation_keys.h"

#include <QHash>
#include <memory>

class CatalogueData;
struct CatalogueEntry;
struct CataloguePiece;

using CatalogueArguments = QHash<QString, QString>;

// A catalogue root: the texts of one language by key path, with the English
// texts behind them for anything the language lacks. Its typed keys
// (`root.recording.retry(n)`) and its lookup by key path give the same
// results; a text that embeds another key reads it through this root, so the
// embedded words are always in the root's language.
class Translations final : public TranslationKeys
{
public:
    // The English root.
    Translations();
    // A language's root over its loaded file.
    Translations(AppLocale locale, std::shared_ptr<const CatalogueData> data);
    ~Translations() override;

    const Translations &catalogue() const override { return *this; }

    // The readers behind the typed keys; a key path that the catalogue does
    // not know gives an empty result.
    QString text(const QString &keyPath) const;
    QString format(const QString &keyPath, const CatalogueArguments &arguments) const;
    RichText rich(const QString &keyPath, const InlineSpan &span) const;
    QStringList list(const QString &keyPath) const;
    QList<QStringList> groups(const QString &keyPath) const;

private:
    friend class CatalogueRoot;

    AppLocale ownLocale() const { return m_locale; }
    std::optional<CatalogueValue> lookup(const QString &keyPath) const;
    const CatalogueEntry *entry(const QString &keyPath) const;
    QString render(const QList<CataloguePiece> &pieces, const CatalogueArguments &arguments) const;

    AppLocale m_locale;
    std::shared_ptr<const CatalogueData> m_own;
    std::shared_ptr<const CatalogueData> m_english;
};
