/*
 * Checks one language's catalogue against the English one and collects the mismatches as readable
 * lines, one per problem. The expected key paths start from English, and any group list whose
 * allowed shape differs from English is reshaped first. Missing and unknown paths are reported
 * first, then list sizes and group shapes. Then, for each entry, the check compares the kind, the
 * parameter names, the embedded keys and, for rich texts, the layout of the children. Links are
 * checked last by the catalogue itself, and its exception becomes one more problem line.
 */
#include "catalogue_structure_check.h"

#include "app/i18n/catalogue_data.h"
#include "app/i18n/catalogue_errors.h"

#include <QSet>

namespace {

// The one rich key whose number of children depends on the locale; see clickStartChildren.
const QString clickStartKey = QStringLiteral("onboarding.clickStartToActivateHotkeyRich");
// The only group list whose shape may differ from English, and only for the locales listed in
// allowedGroupShape.
const QString v030Items = QStringLiteral("information.changelog.v030.items");

// Where a language's sentence ends with the hotkey, the rich text has no
// closing run.
int clickStartChildren(AppLocale locale)
{
    // Three children are a text, the span and a text; two are a text followed by the span. For
    // example, de gives 3 and fr falls to the default and gives 2.
    switch (locale.value()) {
    case AppLocale::en:
    case AppLocale::de:
    case AppLocale::nl:
    case AppLocale::sv:
        return 3;
    default:
        return 2;
    }
}

// The seven languages of the second group give version 0.3.0 four groups of
// two lines; every other list has the English shape.
QList<int> allowedGroupShape(AppLocale locale, const QString &listPath, const QList<int> &englishShape)
{
    // Static, so it is built once. Membership matters only for v030Items: pl must give [2, 2, 2,
    // 2] there, while bg keeps the English shape [2, 2, 2].
    static const QList<AppLocale> fourGroups = {AppLocale::pl, AppLocale::pt, AppLocale::ro, AppLocale::ru,
                                                AppLocale::sk, AppLocale::sv, AppLocale::uk};
    if (listPath == v030Items && fourGroups.contains(locale))
        return {2, 2, 2, 2};
    return englishShape;
}

// One count per group, in order: groups of 2 and 5 lines give [2, 5].
QList<int> shapeOf(const QList<QStringList> &groups)
{
    QList<int> shape;
    for (const QStringList &group : groups)
        shape.append(group.size());
    return shape;
}

// Formats a shape for messages, for example [2, 2, 2]; an empty shape gives [].
QString describe(const QList<int> &shape)
{
    QStringList parts;
    for (int lines : shape)
        parts.append(QString::number(lines));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Takes the list by value, so the caller's list keeps its order. Sorting lets the name comparisons
// below ignore order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// A child is the span only when it is exactly one piece and that piece is a parameter. An empty
// child, a literal run or several pieces do not count.
bool isSpanChild(const CatalogueTemplate &child)
{
    return child.size() == 1 && child.first().kind == CataloguePiece::Kind::Parameter;
}

}

// No step returns early, so one broken file yields all of its problems together.
QStringList checkCatalogueStructure(const CatalogueData &english, const CatalogueData &language, AppLocale locale)
{
    QStringList problems;

    // The key paths the language must have: English, with each group list in
    // the shape the language is allowed.
    const QStringList englishPaths = english.keyPaths();
    // Starts from every English path; the loop below rewrites only the group lists whose allowed
    // shape differs.
    QSet<QString> expected(englishPaths.cbegin(), englishPaths.cend());
    for (const QString &listPath : english.groupListPaths()) {
        const QList<int> englishShape = shapeOf(*english.groups(listPath));
        const QList<int> allowed = allowedGroupShape(locale, listPath, englishShape);
        if (allowed == englishShape)
            continue;
        for (const QStringList &group : *english.groups(listPath)) {
            for (const QString &line : group)
                expected.remove(line);
        }
        // Adds one path per allowed line as listPath.group.line. For the four-group v030 shape
        // this gives items.0.0 through items.3.1, eight paths.
        for (int group = 0; group < allowed.size(); ++group) {
            for (int line = 0; line < allowed.at(group); ++line)
                expected.insert(QStringLiteral("%1.%2.%3").arg(listPath).arg(group).arg(line));
        }
    }
    const QStringList present = language.keyPaths();
    const QSet<QString> actual(present.cbegin(), present.cend());
    // QSet iteration order is unspecified, so missing paths are sorted to keep the messages
    // stable.
    for (const QString &path : sorted(QStringList(expected.cbegin(), expected.cend()))) {
        if (!actual.contains(path))
            problems.append(QStringLiteral("missing key \"%1\"").arg(path));
    }
    // Unknown paths follow the order that keyPaths gives for the language.
    for (const QString &path : present) {
        if (!expected.contains(path))
            problems.append(QStringLiteral("unknown key \"%1\"").arg(path));
    }

    // Lists: every list and group list of English, in its allowed shape.
    for (const QString &listPath : english.listPaths()) {
        // A null pointer means the path is no plain list in the language. A list of the wrong
        // length is reported with both counts, for example 2 items instead of 6.
        const QStringList *items = language.list(listPath);
        if (!items)
            problems.append(QStringLiteral("\"%1\" is not a list").arg(listPath));
        else if (items->size() != english.list(listPath)->size())
            problems.append(QStringLiteral("\"%1\" has %2 items instead of %3")
                                .arg(listPath)
                                .arg(items->size())
                                .arg(english.list(listPath)->size()));
    }
    // The whole shape is compared, so both a different number of groups and a group of different
    // length are reported. The allowed shape is derived the same way as for the key paths.
    for (const QString &listPath : english.groupListPaths()) {
        const QList<QStringList> *groups = language.groups(listPath);
        const QList<int> allowed = allowedGroupShape(locale, listPath, shapeOf(*english.groups(listPath)));
        if (!groups)
            problems.append(QStringLiteral("\"%1\" is not a list of groups").arg(listPath));
        else if (shapeOf(*groups) != allowed)
            problems.append(QStringLiteral("\"%1\" has groups %2 instead of %3")
                                .arg(listPath, describe(shapeOf(*groups)), describe(allowed)));
    }

    // Entries: kind, parameter names, embedded keys, rich children.
    for (const QString &path : present) {
        const CatalogueEntry *own = language.entry(path);
        const CatalogueEntry *base = english.entry(path);
        // Paths that English lacks were already reported as unknown, so they are skipped here.
        if (!base)
            continue;
        // With a different kind the remaining comparisons mean nothing, so the entry stops after
        // one problem.
        if (own->kind != base->kind) {
            problems.append(QStringLiteral("\"%1\" is of another kind than in English").arg(path));
            continue;
        }
        // Names are compared as sorted lists, so a translation may reorder parameters but not
        // rename, drop or add one. {n} in place of {retriesLeft} gives (n) instead of
        // (retriesLeft).
        if (sorted(own->parameters) != sorted(base->parameters))
            problems.append(QStringLiteral("\"%1\" has parameters (%2) instead of (%3)")
                                .arg(path, sorted(own->parameters).join(QStringLiteral(", ")),
                                     sorted(base->parameters).join(QStringLiteral(", "))));
        // The same order-free comparison for embedded keys. A translation that writes the linked
        // text out literally embeds () instead of the English keys.
        if (sorted(own->links()) != sorted(base->links()))
            problems.append(QStringLiteral("\"%1\" embeds (%2) instead of (%3)")
                                .arg(path, sorted(own->links()).join(QStringLiteral(", ")),
                                     sorted(base->links()).join(QStringLiteral(", "))));
        // Only rich entries have a layout of children to check.
        if (own->kind != CatalogueEntry::Kind::Rich)
            continue;
        // Every rich key needs a text, the span and a text, except the hotkey key, whose count
        // depends on the locale.
        const int children = path == clickStartKey ? clickStartChildren(locale) : 3;
        // The size test comes first, so at(0), at(1) and at(2) are read only when that many
        // children exist. With 2 children the last test is skipped; with 3 the closing child must
        // be a text.
        const bool shaped = own->children.size() == children && !isSpanChild(own->children.at(0))
                            && isSpanChild(own->children.at(1))
                            && (children == 2 || !isSpanChild(own->children.at(2)));
        // For two children the message reads "must have 2 children: a text, the span".
        if (!shaped)
            problems.append(QStringLiteral("\"%1\" must have %2 children: a text, the span%3")
                                .arg(path)
                                .arg(children)
                                .arg(children == 3 ? QStringLiteral(", a text") : QString()));
    }

    // Resolves the language's links with English as the second catalogue. A failure arrives as
    // CatalogueLoadException, and its message is appended as the last problem.
    try {
        language.checkLinks(&english);
    } catch (const CatalogueLoadException &error) {
        problems.append(error.message());
    }
    return problems;
}
