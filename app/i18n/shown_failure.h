#pragma once

#include <QString>

// A failure's text as the user reads it: a request that passed its time limit
// says so in the interface language, wherever its English message stands in
// the text (also inside the failures that wrap it). Logs keep the English text.
QString shownFailureText(QString text);
