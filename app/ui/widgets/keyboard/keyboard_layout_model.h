#pragma once

#include <QList>
#include <QString>

struct KeyData
{
    // Exactly as the layout file writes it: may hold line breaks, markup and "_right".
    QString label;
};

// The key labels of a keyboard layout file, rows top to bottom, keys left to right.
class KeyboardLayoutModel
{
public:
    // Appends one key per label string; throws on a text that is not a JSON
    // array, a row that is not an array or a geometry value that is not a number.
    void parseLayout(const QString &layoutText);

    QList<KeyData> keys;
};
