/*
 * Turns a language file's JSON into a flat table of entries keyed by dotted path, plus tables of
 * plain lists and grouped lists, and then checks that embedded key references resolve.
 * CatalogueData::parse creates the data and hands it to CatalogueParser. The parser walks the
 * sections recursively and splits every text into literal, parameter and link pieces. It throws
 * CatalogueLoadException on the first malformed value. checkLinks runs afterwards against an
 * optional English catalogue, resolving each link as rendering will and rejecting links to
 * anything but plain texts, as well as cycles.
 */
#include "app/i18n/catalogue_data.h"

#include "app/i18n/catalogue_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace {

// An object that holds this key is read as a rich text rather than as a section.
const QString richKey = QStringLiteral("@rich");

bool isName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    // A key name starts with a letter and holds only ASCII letters and digits, so dots,
    // underscores and a leading digit are all rejected.
    return name.match(text).hasMatch();
}

bool isKeyPath(const QString &text)
{
    static const QRegularExpression path(QStringLiteral("^[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z][A-Za-z0-9]*)*$"));
    return path.match(text).hasMatch();
}

QString joinPath(const QString &prefix, const QString &key)
{
    // The top level has an empty prefix, so its keys get no leading dot.
    return prefix.isEmpty() ? key : prefix + QLatin1Char('.') + key;
}

}

// Reads the nested sections of a language file into entries by key path.
class CatalogueParser
{
public:
    explicit CatalogueParser(CatalogueData &data) : m_data(data) {}

    void readSection(const QJsonObject &section, const QString &prefix)
    {
        for (auto it = section.begin(); it != section.end(); ++it) {
            const QString key = it.key();
            // Only top-level keys may carry metadata; an @ key inside a section fails the name
            // check.
            if (prefix.isEmpty() && key.startsWith(QLatin1Char('@')))
                continue; // file metadata
            if (!isName(key))
                fail(QStringLiteral("\"%1\" is not a key name").arg(joinPath(prefix, key)));
            readValue(it.value(), joinPath(prefix, key));
        }
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // Every message names the source file, so a failure points at the language file it came
        // from.
        throw CatalogueLoadException(QStringLiteral("Catalogue file \"%1\": %2").arg(m_data.m_source, what));
    }

    void readValue(const QJsonValue &value, const QString &path)
    {
        if (value.isString()) {
            CatalogueEntry entry;
            entry.pieces = parseTemplate(value.toString(), path, true);
            for (const CataloguePiece &piece : std::as_const(entry.pieces)) {
                // A parameter used twice is listed once, in order of first use: "{n} of {n}" gives
                // [n].
                if (piece.kind == CataloguePiece::Kind::Parameter && !entry.parameters.contains(piece.value))
                    entry.parameters.append(piece.value);
            }
            // Links alone do not make an entry a function; only parameters do.
            entry.kind = entry.parameters.isEmpty() ? CatalogueEntry::Kind::Text : CatalogueEntry::Kind::Function;
            m_data.m_entries.insert(path, entry);
        } else if (value.isArray()) {
            readList(value.toArray(), path);
        } else if (value.isObject() && value.toObject().contains(richKey)) {
            readRich(value.toObject(), path);
        } else if (value.isObject()) {
            readSection(value.toObject(), path);
        } else {
            // Numbers, booleans and null are all rejected.
            fail(QStringLiteral("\"%1\" is neither a text, a list nor a section").arg(path));
        }
    }

    void readList(const QJsonArray &items, const QString &path)
    {
        // The first item decides the shape: when it is an array, every item must be one. An empty
        // array is stored as an empty plain list.
        const bool groups = !items.isEmpty() && items.first().isArray();
        QStringList itemPaths;
        QList<QStringList> groupPaths;
        for (int i = 0; i < items.size(); ++i) {
            const QString itemPath = path + QLatin1Char('.') + QString::number(i);
            if (!groups) {
                addListText(items.at(i), itemPath);
                itemPaths.append(itemPath);
                continue;
            }
            if (!items.at(i).isArray())
                fail(QStringLiteral("\"%1\" mixes groups and texts").arg(path));
            const QJsonArray lines = items.at(i).toArray();
            QStringList linePaths;
            for (int j = 0; j < lines.size(); ++j) {
                const QString linePath = itemPath + QLatin1Char('.') + QString::number(j);
                addListText(lines.at(j), linePath);
                linePaths.append(linePath);
            }
            groupPaths.append(linePaths);
        }
        if (groups)
            m_data.m_groups.insert(path, groupPaths);
        else
            m_data.m_lists.insert(path, itemPaths);
    }

    void addListText(const QJsonValue &value, const QString &path)
    {
        if (!value.isString())
            fail(QStringLiteral("\"%1\" is not a text").arg(path));
        CatalogueEntry entry;
        // List texts take no parameters, only literals and links.
        entry.pieces = parseTemplate(value.toString(), path, false);
        m_data.m_entries.insert(path, entry);
    }

    void readRich(const QJsonObject &object, const QString &path)
    {
        // The object may hold nothing but @rich, and @rich must be an array.
        if (object.size() != 1 || !object.value(richKey).isArray())
            fail(QStringLiteral("\"%1\" must hold only a list of rich children").arg(path));
        static const QRegularExpression spanForm(QStringLiteral("^\\{([A-Za-z][A-Za-z0-9]*)\\}$"));
        CatalogueEntry entry;
        entry.kind = CatalogueEntry::Kind::Rich;
        for (const QJsonValue child : object.value(richKey).toArray()) {
            if (!child.isString())
                fail(QStringLiteral("a child of \"%1\" is not a text").arg(path));
            const QRegularExpressionMatch span = spanForm.match(child.toString());
            // A child that is exactly "{name}" becomes the span's parameter. Any other child is
            // parsed as text, where a parameter fails because parameters are not allowed there.
            if (span.hasMatch()) {
                entry.parameters.append(span.captured(1));
                entry.children.append({{CataloguePiece::Kind::Parameter, span.captured(1)}});
            } else {
                entry.children.append(parseTemplate(child.toString(), path, false));
            }
        }
        // There must be exactly one span and at least one other child: ["Tap ", "{link}"] passes,
        // while ["{a}", "{b}"] has two spans and ["{link}"] has no text, so both fail.
        if (entry.parameters.size() != 1 || entry.children.size() < 2)
            fail(QStringLiteral("\"%1\" needs one span and at least one text run").arg(path));
        m_data.m_entries.insert(path, entry);
    }

    // "{name}" is a parameter, "@{section.key}" the text of another key;
    // braces stand for nothing else.
    CatalogueTemplate parseTemplate(const QString &text, const QString &path, bool parametersAllowed) const
    {
        CatalogueTemplate pieces;
        QString literal;
        int i = 0;
        while (i < text.size()) {
            // @ followed by { starts a link; a lone @ is kept as literal text.
            const bool link = text.at(i) == QLatin1Char('@') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('{');
            if (!link && text.at(i) != QLatin1Char('{')) {
                // A } outside a placeholder is an error; there is no escape for literal braces.
                if (text.at(i) == QLatin1Char('}'))
                    fail(QStringLiteral("\"%1\" has an unmatched \"}\"").arg(path));
                literal += text.at(i++);
                continue;
            }
            const int open = link ? i + 1 : i;
            // The first } after the opening brace closes it, so a nested brace ends up in the name
            // and fails the name check: "{a{b}" gives the name "a{b".
            const int close = text.indexOf(QLatin1Char('}'), open);
            if (close < 0)
                fail(QStringLiteral("\"%1\" has an unmatched \"{\"").arg(path));
            const QString name = text.mid(open + 1, close - open - 1);
            // Links take dotted paths and parameters take a single name: "@{menu.title}" and
            // "{count}" pass, but "{menu.title}" does not.
            if (link ? !isKeyPath(name) : !isName(name))
                fail(QStringLiteral("\"%1\" has a malformed placeholder \"%2\"").arg(path, text.mid(i, close - i + 1)));
            if (!link && !parametersAllowed)
                fail(QStringLiteral("\"%1\" cannot take parameters").arg(path));
            // Buffered literal text is flushed before each placeholder, so the pieces keep their
            // order.
            if (!literal.isEmpty())
                pieces.append({CataloguePiece::Kind::Literal, literal});
            literal.clear();
            pieces.append({link ? CataloguePiece::Kind::Link : CataloguePiece::Kind::Parameter, name});
            i = close + 1;
        }
        if (!literal.isEmpty())
            pieces.append({CataloguePiece::Kind::Literal, literal});
        return pieces;
    }

    CatalogueData &m_data;
};

QStringList CatalogueEntry::links() const
{
    QStringList found;
    auto collect = [&found](const CatalogueTemplate &pieces) {
        for (const CataloguePiece &piece : pieces) {
            if (piece.kind == CataloguePiece::Kind::Link)
                found.append(piece.value);
        }
    };
    // Links from the main template and from every rich child are returned in order, with
    // duplicates kept.
    collect(pieces);
    for (const CatalogueTemplate &child : children)
        collect(child);
    return found;
}

bool CatalogueEntry::standsInFor(const CatalogueEntry &english) const
{
    // Entries of differing kinds never stand in for each other.
    if (kind != english.kind)
        return false;
    if (parameters == english.parameters)
        return true;
    // The order of the names may differ, but the names and their counts must match: [a,b] stands
    // in for [b,a], while [a] does not stand in for [a,b].
    QStringList ownNames = parameters;
    QStringList englishNames = english.parameters;
    ownNames.sort();
    englishNames.sort();
    return ownNames == englishNames;
}

std::shared_ptr<const CatalogueData> CatalogueData::parse(const QByteArray &json, const QString &source)
{
    auto data = std::make_shared<CatalogueData>();
    data->m_source = source;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A syntax error carries Qt's own error text.
    if (error.error != QJsonParseError::NoError)
        throw CatalogueLoadException(
            QStringLiteral("Catalogue file \"%1\" is not valid JSON: %2").arg(source, error.errorString()));
    // A top-level array or scalar is rejected; the file must be a single object of sections.
    if (!document.isObject())
        throw CatalogueLoadException(QStringLiteral("Catalogue file \"%1\" does not hold sections").arg(source));
    CatalogueParser(*data).readSection(document.object(), QString());
    return data;
}

const CatalogueEntry *CatalogueData::entry(const QString &keyPath) const
{
    const auto it = m_entries.constFind(keyPath);
    // Null when the path names no entry; list and group paths themselves are not entries, though
    // their items are.
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

const QStringList *CatalogueData::list(const QString &keyPath) const
{
    const auto it = m_lists.constFind(keyPath);
    return it == m_lists.constEnd() ? nullptr : &it.value();
}

const QList<QStringList> *CatalogueData::groups(const QString &keyPath) const
{
    const auto it = m_groups.constFind(keyPath);
    return it == m_groups.constEnd() ? nullptr : &it.value();
}

QStringList CatalogueData::keyPaths() const
{
    // Sorted, so the result does not depend on the hash's iteration order.
    QStringList paths = m_entries.keys();
    paths.sort();
    return paths;
}

QStringList CatalogueData::listPaths() const
{
    QStringList paths = m_lists.keys();
    paths.sort();
    return paths;
}

QStringList CatalogueData::groupListPaths() const
{
    QStringList paths = m_groups.keys();
    paths.sort();
    return paths;
}

void CatalogueData::checkLinks(const CatalogueData *fallback) const
{
    // A link resolves as it will when texts are rendered: to this file's entry
    // only where it stands in for the English one. Walking any other graph
    // would miss cycles that rendering then runs into.
    auto resolve = [this, fallback](const QString &path) -> const CatalogueEntry * {
        const CatalogueEntry *own = entry(path);
        // Without a fallback, every own entry is used as it is.
        const CatalogueEntry *english = fallback ? fallback->entry(path) : nullptr;
        // An own entry whose kind or parameters differ from the English one gives way to English;
        // a path found only in this file resolves to its own entry.
        if (own && (!english || own->standsInFor(*english)))
            return own;
        return english;
    };
    // Depth-first walk over the embedding texts; a path met again while it is
    // still on the walk embeds itself.
    QSet<QString> done;
    QSet<QString> onWalk;
    std::function<void(const QString &, const CatalogueEntry &)> walk = [&](const QString &path,
                                                                            const CatalogueEntry &current) {
        onWalk.insert(path);
        for (const QString &target : current.links()) {
            const CatalogueEntry *linked = resolve(target);
            // A link must resolve to a Text entry; a path with no entry, or one that resolves to a
            // rich entry or an entry with parameters, fails the load.
            if (!linked || linked->kind != CatalogueEntry::Kind::Text)
                throw CatalogueLoadException(
                    QStringLiteral("Catalogue file \"%1\": \"%2\" embeds \"%3\", which is no text of the catalogue")
                        .arg(m_source, path, target));
            // A target that is still on the walk closes a cycle, for example when a embeds b and b
            // embeds a.
            if (onWalk.contains(target))
                throw CatalogueLoadException(
                    QStringLiteral("Catalogue file \"%1\": \"%2\" embeds itself").arg(m_source, target));
            // Targets finished earlier are already known to be free of cycles, so they are not
            // walked again.
            if (!done.contains(target))
                walk(target, *linked);
        }
        onWalk.remove(path);
        done.insert(path);
    };
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        if (!done.contains(it.key()))
            walk(it.key(), *resolve(it.key()));
    }
}
