#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

// What the user reads comes from the catalogue, in the interface language. A
// text written straight into a label, button, notice or dialog of the program
// is English whatever the language; only the few that stay English by design
// may be written so.
namespace {

// Texts that stay English in every language: the welcome card, the connection
// test's messages, the modes page's delete question, the notice of a failed
// close-behaviour change, the product's name. The host's own dialog is the
// host's, outside the catalogue, and not scanned.
const QSet<QString> allowedEnglish = {
    QStringLiteral("Don't show this message at the start"),
    QStringLiteral("Network error: The server did not answer in time"),
    QStringLiteral("Network error: Unable to connect to server"),
    QStringLiteral("Invalid URL format"),
    QStringLiteral("Delete Mode"),
    QStringLiteral("Are you sure you want to delete this mode?"),
    QStringLiteral("Cancel"),
    QStringLiteral("Delete"),
    QStringLiteral("Failed to update window behavior: "),
    QStringLiteral("Murmelo"),
};

// A call that puts its text arguments on the screen.
const QRegularExpression sink(QStringLiteral(
    "\\b(setText|setToolTip|setPlaceholderText|setWindowTitle|setInformativeText|setDetailedText|addItem|insertItem|"
    "showNotice|showMessage|notice|failed|failureShown|showFailure|setAccessibleName|setAccessibleDescription|"
    "setStatusTip|addButton|addAction|ask|messageBox|QLabel|QPushButton|QCheckBox|QRadioButton|QMessageBox|QAction)\\s*\\("));
// Markup and style sheets are not read as they are written.
const QRegularExpression styleSheet(QStringLiteral(":\\s*[^;]+;"));
// Words a reader reads: two words in a row, or one capitalised word.
const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}\\s+[A-Za-z]{2,}|^[A-Z][a-z]+[.!?\u2026]*$"));

bool isReadText(const QString &value)
{
    return !value.contains(QLatin1Char('<')) && !styleSheet.match(value).hasMatch() && words.match(value).hasMatch();
}

struct Literal
{
    qsizetype start;
    QString text;
};

// The source with comments and literals blanked out, so that calls and
// statement ends are found in code only; the string literals beside it.
struct Code
{
    QString blanked;
    QList<Literal> literals;
};

Code tokenize(const QString &source)
{
    Code code{source, {}};
    const auto blank = [&code](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < code.blanked.size(); ++i) {
            if (code.blanked.at(i) != QLatin1Char('\n'))
                code.blanked[i] = QLatin1Char(' ');
        }
    };
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source.at(i);
        const QStringView rest = QStringView(source).mid(i);
        if (rest.startsWith(u"//")) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? source.size() : end);
            i = end < 0 ? source.size() : end;
        } else if (rest.startsWith(u"/*")) {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            blank(i, end < 0 ? source.size() : end + 2);
            i = end < 0 ? source.size() : end + 2;
        } else if (rest.startsWith(u"R\"") && (i == 0 || !source.at(i - 1).isLetterOrNumber())) {
            const qsizetype open = source.indexOf(QLatin1Char('('), i);
            const QString closing = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = source.indexOf(closing, open);
            code.literals.append({i, source.mid(open + 1, end - open - 1)});
            blank(i, end + closing.size());
            i = end + closing.size();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < source.size() && source.at(j) != c)
                j += source.at(j) == QLatin1Char('\\') ? 2 : 1;
            if (c == QLatin1Char('"'))
                code.literals.append({i, source.mid(i + 1, j - i - 1)});
            blank(i, j + 1);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return code;
}

struct Finding
{
    QString file;
    int line;
    QString text;
};

QList<Finding> englishTextsAtSinks(const QString &relativeFile, const QString &source)
{
    const Code code = tokenize(source);
    QList<Finding> found;
    for (auto call = sink.globalMatch(code.blanked); call.hasNext();) {
        const QRegularExpressionMatch match = call.next();
        qsizetype end = code.blanked.indexOf(QLatin1Char(';'), match.capturedEnd());
        if (end < 0)
            end = code.blanked.size();
        for (const Literal &literal : code.literals) {
            if (literal.start < match.capturedEnd() || literal.start > end)
                continue;
            if (isReadText(literal.text) && !allowedEnglish.contains(literal.text))
                found.append({relativeFile, int(source.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1,
                              literal.text});
        }
    }
    return found;
}

}

TEST(EnglishOnlyTexts, NoTextOutsideTheCatalogueReachesTheScreenButThoseThatStayEnglish)
{
    const QString root = QStringLiteral(MURMELO_SOURCE_DIR) + QLatin1Char('/');
    int files = 0;
    for (const QString &folder : {QStringLiteral("app"), QStringLiteral("platform")}) {
        QDirIterator it(root + folder, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            for (const Finding &finding : englishTextsAtSinks(path.mid(root.size()), QString::fromUtf8(file.readAll())))
                ADD_FAILURE() << finding.file.toStdString() << ":" << finding.line << " shows \""
                              << finding.text.toStdString() << "\" in English whatever the interface language";
        }
    }
    EXPECT_GT(files, 100);
}

// The scan itself finds what it looks for.
TEST(EnglishOnlyTexts, TheScanFindsATextWrittenStraightIntoTheScreen)
{
    const struct
    {
        const char *source;
        int found;
    } cases[] = {
        {"label->setText(QStringLiteral(\"Could not save the file\"));", 1},
        {"emit notice(QStringLiteral(\"Saved\"), false);", 1},
        {"showNotice(page,\n    QStringLiteral(\"The server did not answer\"), true);", 1},
        {"label->setText(t.recording.textCopied());", 0},
        {"button->setObjectName(QStringLiteral(\"primaryButton\")); b->setText(x);", 0},
        {"auto *box = new QCheckBox(QStringLiteral(\"AudioSettingsWidget\"));", 0},
        {"icon->setStyleSheet(QStringLiteral(\"color: #757575; font-size: 11px;\"));", 0},
        {"emit failed(QStringLiteral(\"Failed to update window behavior: \") + text);", 0},
        {"// label->setText(QStringLiteral(\"An old line\"));", 0},
        {"debugLog(QStringLiteral(\"Step failed (\") + what);", 0},
        {"label->setText(QStringLiteral(\"<a href=\\\"%1\\\">%2</a>\").arg(url, text));", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(englishTextsAtSinks(QStringLiteral("x.cpp"), QString::fromUtf8(c.source)).size(), c.found) << c.source;
}
