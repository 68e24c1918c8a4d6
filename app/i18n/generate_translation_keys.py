#!/usr/bin/env python3
"""Generates the catalogue's typed accessors from the English catalogue file.

Usage: generate_translation_keys.py <en.json> <output folder>

Writes translation_keys.h and translation_keys.cpp: one class per section
(`Translations` + the section path in UpperCamelCase + `En`) with one member
per key, and `TranslationKeys`, the root's sections and root-level keys. Every
member reads its text by key path through the root it belongs to, so the same
accessors serve the English root, every language root and the current
catalogue `t`. Also writes translation_key_members.h, a table of every member
with its key path, which tests use to read each key both ways.

File format (nested objects by section):
  "key": "text"                      plain text; "{name}" inserts a parameter,
                                     "@{section.key}" the text of another key
  "key": {"@rich": [..]}             rich text: text runs and one "{name}" span
  "key": ["..", ..]                  list of texts
  "key": [["heading", ".."], ..]     list of groups (changelog items)
  "@meta": {"integerParameters": []} parameter names that take whole numbers
"""

import json
import re
import sys
from pathlib import Path

PARAMETER = re.compile(r"(?<!@)\{([A-Za-z][A-Za-z0-9]*)\}")
IDENTIFIER = re.compile(r"^[A-Za-z][A-Za-z0-9]*$")
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class",
    "const", "constexpr", "continue", "default", "delete", "do", "double", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "not", "operator", "or", "private", "protected",
    "public", "register", "return", "short", "signed", "sizeof", "static", "struct", "switch",
    "template", "this", "throw", "true", "try", "typedef", "typename", "union", "unsigned",
    "using", "virtual", "void", "volatile", "while", "xor",
}


class CatalogueError(Exception):
    pass


def member_name(key):
    # `mode.delete` and `audio.auto` are C++ keywords: their members get a trailing underscore.
    return key + "_" if key in CPP_KEYWORDS else key


def upper_camel(path):
    return "".join(part[0].upper() + part[1:] for part in path.split("."))


def cpp_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return f'QStringLiteral("{escaped}")'


def parameters_of(text):
    names = []
    for name in PARAMETER.findall(text):
        if name not in names:
            names.append(name)
    return names


class Section:
    def __init__(self, path):
        self.path = path
        self.members = []  # (kind, key, data)
        self.subsections = []

    @property
    def class_name(self):
        return "Translations" + upper_camel(self.path) + "En" if self.path else "TranslationKeys"

    def key_path(self, key):
        return f"{self.path}.{key}" if self.path else key


def read_section(node, path):
    section = Section(path)
    for key, value in node.items():
        if key.startswith("@"):
            continue
        if not IDENTIFIER.match(key):
            raise CatalogueError(f'"{key}" under "{path or "root"}" is not a key name')
        if isinstance(value, str):
            names = parameters_of(value)
            section.members.append(("function" if names else "text", key, names))
        elif isinstance(value, list):
            if all(isinstance(item, str) for item in value):
                section.members.append(("list", key, None))
            elif all(isinstance(group, list) and all(isinstance(line, str) for line in group) for group in value):
                section.members.append(("groups", key, None))
            else:
                raise CatalogueError(f'"{section.key_path(key)}" mixes texts and groups')
        elif isinstance(value, dict) and "@rich" in value:
            spans = [child for child in value["@rich"] if PARAMETER.fullmatch(child)]
            if len(spans) != 1:
                raise CatalogueError(f'"{section.key_path(key)}" needs exactly one span child')
            section.members.append(("rich", key, PARAMETER.fullmatch(spans[0]).group(1)))
        elif isinstance(value, dict):
            section.subsections.append(read_section(value, section.key_path(key)))
        else:
            raise CatalogueError(f'"{section.key_path(key)}" has a value of an unknown kind')
    return section


def all_sections(section):
    yield section
    for sub in section.subsections:
        yield from all_sections(sub)


def parameter_list(names, integers):
    return ", ".join(f"qint64 {n}" if n in integers else f"const QString &{n}" for n in names)


def declaration(kind, key, data, integers):
    name = member_name(key)
    if kind == "text":
        return f"QString {name}() const;"
    if kind == "function":
        return f"QString {name}({parameter_list(data, integers)}) const;"
    if kind == "rich":
        return f"RichText {name}(const InlineSpan &{data}) const;"
    if kind == "list":
        return f"QStringList {name}() const;"
    return f"QList<QStringList> {name}() const;"


def definition(section, kind, key, data, integers):
    name = member_name(key)
    path = cpp_string(section.key_path(key))
    head = f"{section.class_name}::{name}"
    if kind == "text":
        return f"QString {head}() const\n{{\n    return m_root.catalogue().text({path});\n}}\n"
    if kind == "function":
        arguments = ", ".join(
            "{" + cpp_string(n) + ", " + (f"QString::number({n})" if n in integers else n) + "}" for n in data)
        return (f"QString {head}({parameter_list(data, integers)}) const\n{{\n"
                f"    return m_root.catalogue().format({path}, {{{arguments}}});\n}}\n")
    if kind == "rich":
        return (f"RichText {head}(const InlineSpan &{data}) const\n{{\n"
                f"    return m_root.catalogue().rich({path}, {data});\n}}\n")
    if kind == "list":
        return f"QStringList {head}() const\n{{\n    return m_root.catalogue().list({path});\n}}\n"
    return f"QList<QStringList> {head}() const\n{{\n    return m_root.catalogue().groups({path});\n}}\n"


def header(sections, integers):
    out = [
        "// Generated from app/i18n/strings/en.json by app/i18n/generate_translation_keys.py; do not edit.",
        "#pragma once", "",
        '#include "app/i18n/catalogue_root.h"',
        '#include "app/i18n/rich_text.h"', "",
        "#include <QList>", "#include <QString>", "#include <QStringList>", "",
    ]
    # Sub-sections first: a section holds its sub-sections by value.
    for section in reversed(list(all_sections(sections))):
        is_root = not section.path
        out.append(f"class {section.class_name}" + (" : public CatalogueRoot" if is_root else ""))
        out.append("{")
        out.append("public:")
        if is_root:
            inits = ", ".join(f"{sub.path}(*this)" for sub in section.subsections)
            out.append(f"    TranslationKeys() : {inits} {{}}")
        else:
            inits = "".join(f"{sub.path.rsplit('.', 1)[1]}(root), " for sub in section.subsections)
            out.append(f"    explicit {section.class_name}(const CatalogueRoot &root) : {inits}m_root(root) {{}}")
        out.append("")
        for sub in section.subsections:
            out.append(f"    {sub.class_name} {sub.path.rsplit('.', 1)[-1]};")
        if section.subsections:
            out.append("")
        for kind, key, data in section.members:
            out.append("    " + declaration(kind, key, data, integers))
        if not is_root:
            out.extend(["", "private:", "    const CatalogueRoot &m_root;"])
        out.extend(["};", ""])
    return "\n".join(out)


def source(sections, integers):
    out = [
        "// Generated from app/i18n/strings/en.json by app/i18n/generate_translation_keys.py; do not edit.",
        '#include "i18n/translation_keys.h"', "",
        '#include "app/i18n/translations.h"', "",
    ]
    for section in all_sections(sections):
        for kind, key, data in section.members:
            body = definition(section, kind, key, data, integers)
            out.append(body.replace("m_root.catalogue()", "catalogue()") if not section.path else body)
    return "\n".join(out)


def member_reader(section, kind, key, data, integers):
    access = "root." + (section.path + "." if section.path else "") + member_name(key)
    if kind == "function":
        def argument(name):
            value = f"arguments.value({cpp_string(name)})"
            return value + (".toLongLong()" if name in integers else ".toString()")
        call = f"{access}({', '.join(argument(n) for n in data)})"
        names = "{" + ", ".join(cpp_string(n) for n in data) + "}"
        return names, "const QVariantMap &arguments, const InlineSpan &", call
    if kind == "rich":
        return "{" + cpp_string(data) + "}", "const QVariantMap &, const InlineSpan &span", f"{access}(span)"
    return "{}", "const QVariantMap &, const InlineSpan &", f"{access}()"


def members_header(sections, integers):
    out = [
        "// Generated from app/i18n/strings/en.json by app/i18n/generate_translation_keys.py; do not edit.",
        "#pragma once", "",
        '#include "i18n/translation_keys.h"', "",
        "#include <QVariantMap>", "#include <functional>", "#include <variant>", "",
        "// One typed member of the catalogue: the key path it reads (the list's path",
        "// for a list), its parameter names, and a call of the member on a root with",
        "// the arguments given by name (a rich text takes the span).",
        "struct TranslationKeyMember",
        "{",
        "    using Result = std::variant<QString, RichText, QStringList, QList<QStringList>>;",
        "    QString keyPath;",
        "    QStringList parameters;",
        "    std::function<Result(const TranslationKeys &, const QVariantMap &, const InlineSpan &)> read;",
        "};", "",
        "inline const QList<TranslationKeyMember> &translationKeyMembers()",
        "{",
        "    static const QList<TranslationKeyMember> members{",
    ]
    for section in all_sections(sections):
        for kind, key, data in section.members:
            names, parameters, call = member_reader(section, kind, key, data, integers)
            out.append(f"        {{{cpp_string(section.key_path(key))}, {names},")
            out.append(f"         [](const TranslationKeys &root, {parameters}) -> TranslationKeyMember::Result {{")
            out.append(f"             return {call};")
            out.append("         }},")
    out.extend(["    };", "    return members;", "}", ""])
    return "\n".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    english = Path(sys.argv[1])
    output = Path(sys.argv[2])
    try:
        document = json.loads(english.read_text(encoding="utf-8"))
        integers = set(document.get("@meta", {}).get("integerParameters", []))
        sections = read_section(document, "")
    except (OSError, ValueError, CatalogueError) as error:
        sys.exit(f"{english}: {error}")
    output.mkdir(parents=True, exist_ok=True)
    for name, text in (("translation_keys.h", header(sections, integers)),
                       ("translation_keys.cpp", source(sections, integers)),
                       ("translation_key_members.h", members_header(sections, integers))):
        target = output / name
        # Leave an unchanged file alone so nothing that includes it is rebuilt.
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
