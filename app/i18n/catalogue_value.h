#pragma once

#include "app/i18n/rich_text.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class Translations;

// What a lookup by key path answers: a text, or a function value for a text
// function or rich text, bound to the catalogue root it came from (which must
// outlive it) and taking the key's named parameters.
class CatalogueValue
{
public:
    enum class Kind { Text, Function, Rich };

    static CatalogueValue fromText(QString text);
    static CatalogueValue fromFunction(const Translations &root, QString keyPath, QStringList parameters);
    static CatalogueValue fromRich(const Translations &root, QString keyPath, QString spanParameter);

    Kind kind() const { return m_kind; }
    // The text of a Text value; empty for function values.
    const QString &text() const { return m_text; }
    // The named parameters of a function value (the span's name for a rich text).
    const QStringList &parameters() const { return m_parameters; }

    // Calls a text function with every named argument and no other (numbers
    // are inserted in decimal); throws CatalogueArgumentException otherwise.
    QString operator()(const QVariantMap &arguments) const;
    // Calls a rich text with its span, given under the span parameter's name.
    RichText operator()(const QString &spanParameter, const InlineSpan &span) const;

private:
    static CatalogueValue boundTo(Kind kind, const Translations &root, QString keyPath, QStringList parameters);

    Kind m_kind = Kind::Text;
    QString m_text;
    const Translations *m_root = nullptr;
    QString m_keyPath;
    QStringList m_parameters;
};
