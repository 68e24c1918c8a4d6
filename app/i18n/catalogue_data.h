#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// One piece of a catalogue text: fixed text, a named parameter's value, or the
// text of another key of the same catalogue.
struct CataloguePiece
{
    enum class Kind { Literal, Parameter, Link };
    Kind kind;
    QString value;
};
using CatalogueTemplate = QList<CataloguePiece>;

// One key path's entry: a text (which may embed other keys), a text function
// with named parameters, or a rich text whose children are text runs and one
// span parameter (a child that is a lone Parameter piece).
struct CatalogueEntry
{
    enum class Kind { Text, Function, Rich };
    Kind kind = Kind::Text;
    CatalogueTemplate pieces;
    QList<CatalogueTemplate> children;
    QStringList parameters;

    QStringList links() const;
    // A language's entry is used in place of the English one only when callers
    // can use it the same way: same kind and same parameters.
    bool standsInFor(const CatalogueEntry &english) const;
};

// The parsed contents of one language file. Leaf texts, list items and
// changelog lines are entries by key path; lists keep the key paths of their
// items so that a language may give a list its own shape.
class CatalogueData
{
public:
    // Throws CatalogueLoadException naming `source` when the text is not a
    // well-formed catalogue.
    static std::shared_ptr<const CatalogueData> parse(const QByteArray &json, const QString &source);

    const CatalogueEntry *entry(const QString &keyPath) const;
    // The key paths of a list's items, or of each group's lines.
    const QStringList *list(const QString &keyPath) const;
    const QList<QStringList> *groups(const QString &keyPath) const;

    QStringList keyPaths() const;
    QStringList listPaths() const;
    QStringList groupListPaths() const;

    // Every embedded key must be a text of this catalogue or of `fallback`, and
    // no text may embed itself through others; throws CatalogueLoadException.
    void checkLinks(const CatalogueData *fallback) const;

private:
    QString m_source;
    QHash<QString, CatalogueEntry> m_entries;
    QHash<QString, QStringList> m_lists;
    QHash<QString, QList<QStringList>> m_groups;

    friend class CatalogueParser;
};
