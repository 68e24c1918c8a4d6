/*
 * Checks each shipped language against its JSON file: LanguageTest builds the language's root
 * through AppLocale::build, reads the shipped file and prepares sample arguments. QuotedTextsTest
 * adds the table of quoted values and checks them three ways: raw in the file, rendered through
 * the catalogue (the expected text rebuilt from the file by fill and fillRich), and as the only
 * texts allowed to equal English. Another test walks every typed member from
 * translationKeyMembers() and checks that key-path lookup gives the same kind, parameters and
 * rendered text. AddedTexts checks chosen wordings in single files.
 */
#include "app/i18n/catalogue_units.h"
#include "app/i18n/translations.h"
#include "i18n/translation_key_members.h"
#include "support/coro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

// Every language is checked by the same table: quoted_texts/<code>.json maps
// key paths to the values that the language must hold word for word, written
// as in the language file ("{name}" for an argument, "@{key}" for an embedded
// key, {"@rich": [...]} for a rich text, a JSON list for a whole list). The
// texts a language keeps in English are among them.
namespace {

// An object holding this key is a rich text, kept whole as one value rather than walked as a
// section.
const QString richKey = QStringLiteral("@rich");

QString quotedTextsDirectory()
{
    return QStringLiteral(MURMELO_SOURCE_DIR "/tests/unit/catalogue/quoted_texts");
}

// Codes come from file names sorted by name; completeBaseName strips only the last suffix, so
// "de.json" gives "de". Each file found becomes one instance of the suite that uses the directory.
std::vector<std::string> jsonFileCodes(const QString &directory)
{
    std::vector<std::string> codes;
    const QFileInfoList files = QDir(directory).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        codes.push_back(file.completeBaseName().toStdString());
    return codes;
}

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    // A missing file is recorded as a non-fatal failure and an empty object returned, so the test
    // goes on and reports what that leaves unmatched.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString() << ": " << error.errorString().toStdString();
    // On a parse error the document is empty, so this is an empty object too.
    return document.object();
}

// The value at a key path of a language file: sections by name, list items
// and changelog lines by index; undefined where the file has none.
QJsonValue valueAt(const QJsonObject &file, const QString &keyPath)
{
    QJsonValue value = file;
    for (const QString &segment : keyPath.split(QLatin1Char('.'))) {
        bool isIndex = false;
        // A numeric segment indexes only when the current value is an array; on an object "5" is
        // looked up as a key. For "account.deleteExplanations.5": object, object, then array item
        // 5; an index past the end gives Undefined.
        const int index = segment.toInt(&isIndex);
        if (value.isArray() && isIndex)
            value = value.toArray().at(index);
        else if (value.isObject())
            value = value.toObject().value(segment);
        else
            return QJsonValue::Undefined;
    }
    return value;
}

// Texts and rich texts of a file by key path; lists give one entry per item or line.
void collectEntries(const QJsonValue &value, const QString &path, QHash<QString, QJsonValue> &entries)
{
    // Rich text objects fall through to the leaf case and are stored whole.
    if (value.isObject() && !value.toObject().contains(richKey)) {
        const QJsonObject section = value.toObject();
        for (auto it = section.begin(); it != section.end(); ++it) {
            // Other "@" members of a section are not entries of their own.
            if (!it.key().startsWith(QLatin1Char('@')))
                collectEntries(it.value(), path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key(), entries);
        }
    } else if (value.isArray()) {
        const QJsonArray items = value.toArray();
        for (int i = 0; i < items.size(); ++i)
            collectEntries(items.at(i), path + QLatin1Char('.') + QString::number(i), entries);
    } else {
        entries.insert(path, value);
    }
}

// Strings are shown quoted, so an empty text and a missing one ("(nothing)") read differently;
// lists and rich objects are shown as compact JSON so whole structures compare as text.
std::string show(const QJsonValue &value)
{
    if (value.isUndefined())
        return "(nothing)";
    if (value.isString())
        return '"' + value.toString().toStdString() + '"';
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Compact).toStdString();
}

// The arguments the screens pass, with numbers as the screens show them;
// `position` is the language's own tray position, as the quick guide gives it.
QVariantMap sampleArguments(const Translations &root)
{
    // Every parameter a text may take, by name; argumentsFor picks from here. `position` needs the
    // root, so it is read after the root is built.
    return {{QStringLiteral("n"), 1},
            {QStringLiteral("retriesLeft"), 2},
            {QStringLiteral("langCount"), 3},
            {QStringLiteral("selectedLanguagesLength"), 2},
            {QStringLiteral("maxSelectedLangs"), 4},
            {QStringLiteral("minutes"), 60},
            {QStringLiteral("hours"), 1},
            {QStringLiteral("seconds"), 5},
            {QStringLiteral("status"), 404},
            {QStringLiteral("hotkey"), QStringLiteral("Ctrl+Space")},
            {QStringLiteral("defaultHotkey"), QStringLiteral("Fn+Control")},
            {QStringLiteral("error"), QStringLiteral("timeout")},
            {QStringLiteral("version"), QStringLiteral("1.2.1")},
            {QStringLiteral("newVersion"), QStringLiteral("1.3.0")},
            {QStringLiteral("currentVersion"), QStringLiteral("1.2.1")},
            {QStringLiteral("resetDate"), QStringLiteral("01.06.2025")},
            {QStringLiteral("modelName"), QStringLiteral("Whisper Base")},
            {QStringLiteral("size"), QStringLiteral("142 MB")},
            {QStringLiteral("fileName"), QStringLiteral("ggml-base.bin")},
            {QStringLiteral("percent"), QStringLiteral("42")},
            {QStringLiteral("time"), QStringLiteral("3 min")},
            {QStringLiteral("position"), root.home.trayPositionTop()}};
}

// A name absent from the map gets an empty QVariant, whose text is empty, so such a parameter
// fills as empty text on both sides of a comparison.
QVariantMap argumentsFor(const QStringList &parameters, const QVariantMap &arguments)
{
    QVariantMap chosen;
    for (const QString &name : parameters)
        chosen.insert(name, arguments.value(name));
    return chosen;
}

// A quoted text as the reader sees it: each "@{key}" is the language's own
// text of that key, each "{name}" the argument's text.
QString fill(QString text, const QVariantMap &arguments, const QJsonObject &file)
{
    // Key paths may contain letters, digits and dots only.
    static const QRegularExpression link(QStringLiteral("@\\{([A-Za-z0-9.]+)\\}"));
    // Matching restarts from the beginning after each replacement, and the embedded text is itself
    // filled first, so links inside linked texts end up expanded. A key the file lacks gives
    // Undefined, whose text is empty.
    for (QRegularExpressionMatch match = link.match(text); match.hasMatch(); match = link.match(text))
        text.replace(match.capturedStart(), match.capturedLength(),
                     fill(valueAt(file, match.captured(1)).toString(), {}, file));
    // Arguments go in after links, so a "{name}" brought in by a linked text is filled as well;
    // numbers use QVariant's text, e.g. 2 gives "2".
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
    return text;
}

RichText fillRich(const QJsonArray &children, const InlineSpan &span, const QJsonObject &file)
{
    // A child that is exactly one placeholder, such as "{hotkey}", is where the span goes; every
    // other child is filled as plain text.
    static const QRegularExpression spanChild(QStringLiteral("^\\{[A-Za-z][A-Za-z0-9]*\\}$"));
    RichText rich;
    for (const QJsonValue child : children) {
        if (spanChild.match(child.toString()).hasMatch())
            rich.children.append(span);
        else
            rich.children.append(fill(child.toString(), {}, file));
    }
    return rich;
}

// The children in order: quoted runs, and <span> where the given span stands.
std::string show(const RichText &rich, const InlineSpan &span)
{
    // Children are joined by " · "; a span is compared with the given one, so a rich text carrying
    // some other span shows "<another span>".
    std::string shown;
    for (const RichText::Child &child : rich.children) {
        if (!shown.empty())
            shown += " · ";
        if (const auto *run = std::get_if<QString>(&child))
            shown += '"' + run->toStdString() + '"';
        else
            shown += std::get<InlineSpan>(child) == span ? "<span>" : "<another span>";
    }
    return shown;
}

QStringList flattened(const QJsonArray &items, const QJsonObject &file)
{
    QStringList texts;
    // Nested arrays (changelog groups) are flattened in order into one list of lines, each with
    // its links filled.
    for (const QJsonValue item : items) {
        if (item.isArray())
            texts.append(flattened(item.toArray(), file));
        else
            texts.append(fill(item.toString(), {}, file));
    }
    return texts;
}

// Either a plain list or groups of lines; groups are concatenated in order, matching the JSON
// flattening above.
QStringList flattened(const TranslationKeyMember::Result &list)
{
    if (const auto *items = std::get_if<QStringList>(&list))
        return *items;
    QStringList lines;
    for (const QStringList &group : std::get<QList<QStringList>>(list))
        lines.append(group);
    return lines;
}

// First member with that key path, or nullptr when none has it.
const TranslationKeyMember *memberFor(const QString &keyPath)
{
    for (const TranslationKeyMember &member : translationKeyMembers()) {
        if (member.keyPath == keyPath)
            return &member;
    }
    return nullptr;
}

// Takes a copy so that comparisons ignore order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// A language's root, built as the interface builds it, and its shipped file.
class LanguageTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        code = QString::fromStdString(GetParam());
        const std::optional<AppLocale> locale = AppLocale::fromLanguageCode(code);
        // An assertion failing in SetUp ends the test, so a file whose code no interface language
        // has fails here rather than later.
        ASSERT_TRUE(locale.has_value()) << "no interface language has the code " << GetParam();
        // Built the way the interface builds it; a throw here fails the language.
        ASSERT_NO_THROW(root = runTask(locale->build()));
        file = readObject(CatalogueUnits::defaultDirectory() + QLatin1Char('/') + code + QStringLiteral(".json"));
        arguments = sampleArguments(*root);
    }

    QString code;
    std::shared_ptr<Translations> root;
    QJsonObject file;
    QVariantMap arguments;
    // Declared before span, which holds its address; the span handed to every rich text in these
    // tests.
    QWidget caps;
    const InlineSpan span{&caps, QStringLiteral("Ctrl+Space")};
};

class QuotedTextsTest : public LanguageTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because code is needed for the table's path.
        LanguageTest::SetUp();
        quoted = readObject(quotedTextsDirectory() + QLatin1Char('/') + code + QStringLiteral(".json"));
        // An unreadable table or one with no rows fails the language instead of passing with
        // nothing checked.
        ASSERT_FALSE(quoted.isEmpty());
    }

    QJsonObject quoted;
};

TEST_P(QuotedTextsTest, TheLanguageFileHoldsEveryQuotedValueAsQuoted)
{
    // Both sides go through show, so strings, lists and rich objects are compared in one form.
    for (auto row = quoted.begin(); row != quoted.end(); ++row)
        EXPECT_EQ(show(valueAt(file, row.key())), show(row.value())) << row.key().toStdString();
}

TEST_P(QuotedTextsTest, QuotedValuesReadAsQuotedThroughTheCatalogue)
{
    for (auto row = quoted.begin(); row != quoted.end(); ++row) {
        SCOPED_TRACE(row.key().toStdString());
        // List rows go through the typed member, because key-path lookup gives no value for a
        // whole list.
        if (row.value().isArray()) {
            const TranslationKeyMember *list = memberFor(row.key());
            ASSERT_NE(list, nullptr) << "no list has this key path";
            EXPECT_EQ(flattened(list->read(*root, arguments, span)).join(QLatin1Char('\n')).toStdString(),
                      flattened(row.value().toArray(), file).join(QLatin1Char('\n')).toStdString());
            continue;
        }
        const std::optional<CatalogueValue> value = (*root)[row.key()];
        ASSERT_TRUE(value.has_value());
        switch (value->kind()) {
        case CatalogueValue::Kind::Text:
            // A plain text gets no arguments; only its links are filled from the file.
            EXPECT_EQ(value->text().toStdString(), fill(row.value().toString(), {}, file).toStdString());
            break;
        case CatalogueValue::Kind::Function: {
            // Only the parameters the value declares are passed, and the same map fills the
            // expected text.
            const QVariantMap given = argumentsFor(value->parameters(), arguments);
            EXPECT_EQ((*value)(given).toStdString(), fill(row.value().toString(), given, file).toStdString());
            break;
        }
        case CatalogueValue::Kind::Rich:
            // The rich value is called with its first parameter name and the span; the expected
            // children are built from the row's "@rich" list.
            EXPECT_EQ(show((*value)(value->parameters().first(), span), span),
                      show(fillRich(row.value()[richKey].toArray(), span, file), span));
            break;
        }
    }
}

// The quoted values include every text that the language keeps in English;
// any other text equal to the English one is an untranslated text.
TEST_P(QuotedTextsTest, OnlyQuotedTextsAreLeftInEnglish)
{
    // Leaf entries of this language and of English, by key path, lists split into items.
    QHash<QString, QJsonValue> own;
    QHash<QString, QJsonValue> english;
    collectEntries(file, QString(), own);
    collectEntries(readObject(CatalogueUnits::defaultDirectory() + QStringLiteral("/en.json")), QString(), english);
    auto isQuoted = [this](const QString &path) {
        for (auto row = quoted.begin(); row != quoted.end(); ++row) {
            // A quoted list covers every item below its path.
            if (row.key() == path || (row.value().isArray() && path.startsWith(row.key() + QLatin1Char('.'))))
                return true;
        }
        return false;
    };
    QStringList untranslated;
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        // A key English lacks yields a null value, which no text equals, so only texts identical
        // to English are flagged.
        if (english.value(it.key()) == it.value() && !isQuoted(it.key()))
            untranslated.append(it.key());
    }
    // Compared against an empty string so that a failure lists every untranslated path, sorted.
    EXPECT_EQ(sorted(untranslated).join(QStringLiteral(", ")).toStdString(), "");
}

TEST_P(LanguageTest, TypedMembersAndLookupByKeyPathAgree)
{
    for (const TranslationKeyMember &member : translationKeyMembers()) {
        SCOPED_TRACE(member.keyPath.toStdString());
        const TranslationKeyMember::Result typed = member.read(*root, arguments, span);
        const std::optional<CatalogueValue> value = (*root)[member.keyPath];
        // Lists never answer as a whole; each item must be reachable by its own path and read the
        // same.
        if (std::holds_alternative<QStringList>(typed) || std::holds_alternative<QList<QStringList>>(typed)) {
            // A list answers by item (and a changelog by group and line), never as a whole.
            EXPECT_FALSE(value.has_value());
            const bool grouped = std::holds_alternative<QList<QStringList>>(typed);
            const QList<QStringList> groups =
                grouped ? std::get<QList<QStringList>>(typed) : QList<QStringList>{std::get<QStringList>(typed)};
            ASSERT_FALSE(groups.isEmpty());
            for (int g = 0; g < groups.size(); ++g) {
                const QString groupPath = grouped ? member.keyPath + QLatin1Char('.') + QString::number(g) : member.keyPath;
                for (int line = 0; line < groups[g].size(); ++line) {
                    const std::optional<CatalogueValue> item = (*root)[groupPath + QLatin1Char('.') + QString::number(line)];
                    ASSERT_TRUE(item.has_value()) << groupPath.toStdString() << '.' << line;
                    EXPECT_EQ(item->text().toStdString(), groups[g][line].toStdString());
                }
                // The index one past the last line is absent: a list ends exactly at its length.
                EXPECT_FALSE((*root)[groupPath + QLatin1Char('.') + QString::number(groups[g].size())].has_value());
                if (grouped) {
                    // A changelog group is not a value in itself.
                    EXPECT_FALSE((*root)[groupPath].has_value());
                }
            }
            if (grouped) {
                // No group exists past the last one.
                EXPECT_FALSE((*root)[member.keyPath + QLatin1Char('.') + QString::number(groups.size()) + QStringLiteral(".0")]
                                 .has_value());
            }
            continue;
        }
        ASSERT_TRUE(value.has_value());
        // Same parameter names, order ignored.
        EXPECT_EQ(sorted(value->parameters()), sorted(member.parameters));
        if (const auto *rich = std::get_if<RichText>(&typed)) {
            ASSERT_EQ(value->kind(), CatalogueValue::Kind::Rich);
            EXPECT_EQ(show((*value)(value->parameters().first(), span), span), show(*rich, span));
        } else if (member.parameters.isEmpty()) {
            ASSERT_EQ(value->kind(), CatalogueValue::Kind::Text);
            EXPECT_EQ(value->text().toStdString(), std::get<QString>(typed).toStdString());
        } else {
            ASSERT_EQ(value->kind(), CatalogueValue::Kind::Function);
            EXPECT_EQ((*value)(argumentsFor(value->parameters(), arguments)).toStdString(),
                      std::get<QString>(typed).toStdString());
        }
    }
    // A path matching no key gives no value.
    EXPECT_FALSE((*root)[QStringLiteral("not.a.key")].has_value());
}

// Texts we wrote beyond the quoted ones speak with their file's own words: the
// file's name for the tray and for providers, its way of saying "click", the
// product name without an inflection or (in Portuguese) an article, and the
// try-it headings with the colon the language writes.
TEST(AddedTexts, UseTheWordsOfTheirOwnFile)
{
    // Texts are read raw from the file, links unresolved; a path the file lacks gives an empty
    // string, which fails the holds check.
    struct Case
    {
        const char *language;
        const char *path;
        const char *holds;
        const char *never;
    };
    const Case cases[] = {
        {"pt", "mode.providerMissing", "provedor", "fornecedor"},
        {"pt", "mode.providerMissing", "não existe mais", "já não"},
        {"pt", "noTrayNotice", "menu de Murmelo", "o Murmelo"},
        {"pt", "onboarding.microphoneAccessInstructionsLinux", "Murmelo verifica", "O Murmelo"},
        {"pt", "onboarding.accessibilityPermissionInstructionsLinux", "inicie Murmelo", "O Murmelo"},
        {"it", "mode.providerMissing", "provider", "fornitore"},
        {"cs", "noTrayNotice", "systémová lišta", "oznamovací oblast"},
        {"cs", "noTrayNotice", "Po zavření tohoto okna Murmelo poběží dál", "Zavřením"},
        {"sk", "noTrayNotice", "systémová lišta", "oblasť oznámení"},
        {"sk", "noTrayNotice", "Po zatvorení tohto okna Murmelo pobeží ďalej", "Zatvorením"},
        {"de", "noTrayNotice", "Systemleiste", "Infobereich"},
        {"fr", "noTrayNotice", "barre d'état système", "zone de notification"},
        {"it", "noTrayNotice", "barra di sistema", "area di notifica"},
        {"ro", "noTrayNotice", "bară de sistem", "zonă de notificare"},
        {"ro", "onboarding.microphoneAccessInstructionsLinux", "apasă din nou", "clic"},
        {"ro", "onboarding.accessibilityPermissionInstructionsLinux", "apasă din nou", "clic"},
        {"sv", "noTrayNotice", "Murmelo", "Murmelos"},
        {"fr", "onboarding.transcribedTextHeading", "transcrit :", "transcrit:"},
        {"de", "onboarding.transcribedTextHeading", "Text:", "Text :"},
    };
    for (const Case &row : cases) {
        QHash<QString, QJsonValue> entries;
        collectEntries(readObject(CatalogueUnits::defaultDirectory() + QLatin1Char('/') + QLatin1String(row.language)
                                  + QStringLiteral(".json")),
                       QString(), entries);
        const QString text = entries.value(QLatin1String(row.path)).toString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.holds))) << row.language << " " << row.path << ": "
                                                                 << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(row.never))) << row.language << " " << row.path;
    }
}

// The language code is the instance's name, so a failure names its language.
std::string codeOf(const ::testing::TestParamInfo<std::string> &info)
{
    return info.param;
}

// Quoted checks run only for languages with a table; LanguageTest runs for every shipped file.
INSTANTIATE_TEST_SUITE_P(Languages, QuotedTextsTest, ::testing::ValuesIn(jsonFileCodes(quotedTextsDirectory())), codeOf);
INSTANTIATE_TEST_SUITE_P(ShippedLanguages, LanguageTest,
                         ::testing::ValuesIn(jsonFileCodes(CatalogueUnits::defaultDirectory())), codeOf);

}
