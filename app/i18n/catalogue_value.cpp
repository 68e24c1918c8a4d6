/*
 * Builds the values a lookup answers and checks calls made on them. A text value carries only its
 * string. A function or rich value keeps the root, the key path and the parameter names, and
 * passes a checked call back to that root's format or rich.
 */
#include "app/i18n/catalogue_value.h"

#include "app/i18n/catalogue_errors.h"
#include "app/i18n/translations.h"

CatalogueValue CatalogueValue::fromText(QString text)
{
    CatalogueValue value;
    value.m_text = std::move(text);
    return value;
}

CatalogueValue CatalogueValue::fromFunction(const Translations &root, QString keyPath, QStringList parameters)
{
    return boundTo(Kind::Function, root, std::move(keyPath), std::move(parameters));
}

CatalogueValue CatalogueValue::fromRich(const Translations &root, QString keyPath, QString spanParameter)
{
    return boundTo(Kind::Rich, root, std::move(keyPath), {std::move(spanParameter)});
}

CatalogueValue CatalogueValue::boundTo(Kind kind, const Translations &root, QString keyPath, QStringList parameters)
{
    CatalogueValue value;
    value.m_kind = kind;
    value.m_root = &root;
    value.m_keyPath = std::move(keyPath);
    value.m_parameters = std::move(parameters);
    return value;
}

QString CatalogueValue::operator()(const QVariantMap &arguments) const
{
    if (m_kind != Kind::Function)
        throw CatalogueArgumentException(QStringLiteral("\"%1\" is not a text function").arg(m_keyPath));
    // Unknown names are rejected before missing ones are looked for. For example, with parameters
    // {"count"} and arguments {count: 3, name: "x"}, the call throws for "name". With arguments
    // {name: "x"} alone it also throws for "name", not for the missing "count".
    for (auto it = arguments.constBegin(); it != arguments.constEnd(); ++it) {
        if (!m_parameters.contains(it.key()))
            throw CatalogueArgumentException(
                QStringLiteral("\"%1\" has no parameter \"%2\"").arg(m_keyPath, it.key()));
    }
    CatalogueArguments texts;
    for (const QString &name : m_parameters) {
        if (!arguments.contains(name))
            throw CatalogueArgumentException(
                QStringLiteral("\"%1\" needs the argument \"%2\"").arg(m_keyPath, name));
        // Each argument becomes text through QVariant::toString, so an int 3 reaches format as
        // "3".
        texts.insert(name, arguments.value(name).toString());
    }
    return m_root->format(m_keyPath, texts);
}

RichText CatalogueValue::operator()(const QString &spanParameter, const InlineSpan &span) const
{
    if (m_kind != Kind::Rich)
        throw CatalogueArgumentException(QStringLiteral("\"%1\" is not a rich text").arg(m_keyPath));
    // For a rich value the parameter list holds exactly the one span name given to fromRich, so
    // first() is that name.
    if (spanParameter != m_parameters.first())
        throw CatalogueArgumentException(
            QStringLiteral("\"%1\" has no parameter \"%2\"").arg(m_keyPath, spanParameter));
    return m_root->rich(m_keyPath, span);
}
