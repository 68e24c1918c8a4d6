/*
 * Reads one language's catalogue with the English texts behind it. Every reader goes through
 * entry(), which chooses per key between the language's entry and the English one. It then goes
 * through render(), which joins an entry's pieces: literals as written, parameters from the
 * arguments, and links by reading another key through this same root. Lists and groups name keys
 * that are read the same way, and lookup() wraps an entry as a CatalogueValue by its kind.
 * AppLocale::build and buildSync make roots: English without loading anything, other languages
 * over their loaded data.
 */
#include "app/i18n/translations.h"

#include "app/i18n/catalogue_data.h"
#include "app/i18n/catalogue_errors.h"
#include "app/i18n/catalogue_units.h"

Translations::Translations()
    : m_locale(AppLocale::en), m_own(CatalogueUnits::english()), m_english(m_own)
{
}

Translations::Translations(AppLocale locale, std::shared_ptr<const CatalogueData> data)
    : m_locale(locale), m_own(std::move(data)), m_english(CatalogueUnits::english())
{
}

Translations::~Translations() = default;

const CatalogueEntry *Translations::entry(const QString &keyPath) const
{
    const CatalogueEntry *english = m_english->entry(keyPath);
    if (m_own == m_english)
        return english;
    const CatalogueEntry *own = m_own->entry(keyPath);
    // The language's entry is used when English lacks the key or when standsInFor accepts it
    // against the English entry; otherwise the English entry is used, and null comes back only
    // when neither has the key.
    if (own && (!english || own->standsInFor(*english)))
        return own;
    return english;
}

QString Translations::render(const QList<CataloguePiece> &pieces, const CatalogueArguments &arguments) const
{
    QString result;
    for (const CataloguePiece &piece : pieces) {
        switch (piece.kind) {
        case CataloguePiece::Kind::Literal:
            result += piece.value;
            break;
        case CataloguePiece::Kind::Parameter:
            // QHash::value gives an empty string for a parameter with no argument, so the
            // placeholder simply disappears.
            result += arguments.value(piece.value);
            break;
        case CataloguePiece::Kind::Link:
            // A link is read through text() of this root, with no arguments, so the embedded words
            // follow the same language-then-English choice.
            result += text(piece.value);
            break;
        }
    }
    return result;
}

QString Translations::text(const QString &keyPath) const
{
    const CatalogueEntry *found = entry(keyPath);
    return found ? render(found->pieces, {}) : QString();
}

QString Translations::format(const QString &keyPath, const CatalogueArguments &arguments) const
{
    const CatalogueEntry *found = entry(keyPath);
    return found ? render(found->pieces, arguments) : QString();
}

RichText Translations::rich(const QString &keyPath, const InlineSpan &span) const
{
    RichText result;
    const CatalogueEntry *found = entry(keyPath);
    if (!found)
        return result;
    for (const CatalogueTemplate &child : found->children) {
        // A child made of exactly one parameter piece becomes the span; any other child is
        // rendered as text. For example, the children "Press ", {key} and " to start" give a run,
        // the span and a run.
        if (child.size() == 1 && child.first().kind == CataloguePiece::Kind::Parameter)
            result.children.append(span);
        else
            result.children.append(render(child, {}));
    }
    return result;
}

QStringList Translations::list(const QString &keyPath) const
{
    // If the language has the list, it replaces the English list whole. Its items are key paths,
    // each read through text().
    const QStringList *items = m_own->list(keyPath);
    if (!items)
        items = m_english->list(keyPath);
    QStringList texts;
    if (items) {
        for (const QString &item : *items)
            texts.append(text(item));
    }
    return texts;
}

QList<QStringList> Translations::groups(const QString &keyPath) const
{
    const QList<QStringList> *groups = m_own->groups(keyPath);
    if (!groups)
        groups = m_english->groups(keyPath);
    QList<QStringList> texts;
    if (groups) {
        for (const QStringList &group : *groups) {
            QStringList lines;
            for (const QString &line : group)
                lines.append(text(line));
            texts.append(lines);
        }
    }
    return texts;
}

std::optional<CatalogueValue> Translations::lookup(const QString &keyPath) const
{
    const CatalogueEntry *found = entry(keyPath);
    if (!found)
        return std::nullopt;
    switch (found->kind) {
    case CatalogueEntry::Kind::Text:
        return CatalogueValue::fromText(render(found->pieces, {}));
    case CatalogueEntry::Kind::Function:
        return CatalogueValue::fromFunction(*this, keyPath, found->parameters);
    case CatalogueEntry::Kind::Rich:
        // A rich value receives only the entry's first parameter name.
        return CatalogueValue::fromRich(*this, keyPath, found->parameters.first());
    }
    return std::nullopt;
}

QCoro::Task<std::shared_ptr<Translations>> AppLocale::build() const
{
    const AppLocale locale = *this;
    // English needs no loading and completes at once.
    if (locale == AppLocale::en)
        co_return std::make_shared<Translations>();
    auto loading = CatalogueUnits::load(locale);
    auto data = co_await loading;
    co_return std::make_shared<Translations>(locale, std::move(data));
}

std::shared_ptr<Translations> AppLocale::buildSync() const
{
    if (*this == AppLocale::en)
        return std::make_shared<Translations>();
    // Only data that is already loaded is used; when the data is not loaded yet, this throws
    // instead of waiting as build() does.
    auto data = CatalogueUnits::loaded(*this);
    if (!data)
        throw CatalogueNotLoadedException(
            QStringLiteral("The catalogue of %1 is not loaded yet").arg(toString()));
    return std::make_shared<Translations>(*this, std::move(data));
}
