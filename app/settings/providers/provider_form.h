#pragma once

#include <QString>
#include <functional>
#include <optional>

class ConnectionTestState;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
struct PredefinedModel;
template<typename T>
class QList;

// The pieces the provider and model editors share, built once and updated
// from the state so typing never loses its field.
namespace provider_form {

struct FormRow
{
    QWidget *row;
    QVBoxLayout *field;
};
// A row of a label column (180 wide) and a field column (500 wide); the label
// carries an information mark with `tooltip` when one is given.
FormRow buildFormRow(QVBoxLayout *form, const QString &label, const QString &tooltip = {});

// A red message under a field, hidden while there is none.
QLabel *errorLabel(QVBoxLayout *field);
void showError(QLabel *label, const std::optional<QString> &error);

// A line edit; with `maxLength` it takes no more and shows its count.
QLineEdit *textField(QVBoxLayout *field, const QString &hint, int maxLength = 0);
// Sets the text only when it differs, so the cursor stays where it is.
void setText(QLineEdit *edit, const QString &text);

// The drop-down of suggested models, nothing chosen at first; `choose` hears
// each choice (none for no choice).
QComboBox *suggestionBox(QVBoxLayout *field, const QList<PredefinedModel> &suggestions,
                         std::function<void(std::optional<PredefinedModel>)> choose);
void showSuggestion(QComboBox *box, const QList<PredefinedModel> &suggestions, const std::optional<PredefinedModel> &chosen);

// The display-name and model-id rows of a provider without suggestions.
struct ModelRows
{
    FormRow nameRow;
    QLineEdit *name;
    QLabel *nameError;
    FormRow modelIdRow;
    QLineEdit *modelId;
    QLabel *modelIdError;
};
ModelRows modelRows(QVBoxLayout *form);

// The title with its back arrow; answers the arrow.
QPushButton *titleBar(QVBoxLayout *page, const QString &title);
QLabel *sectionHeading(QVBoxLayout *form, const QString &text);

struct TestRow
{
    QPushButton *button;
    // The busy ring standing in the button's icon place while a test runs.
    QWidget *ring;
    QLabel *result;
};
TestRow testRow(QVBoxLayout *form);
void showTest(const TestRow &row, const ConnectionTestState &test);

// Cancel and the primary button at the bottom right, in the row that notices
// keep clear of; answers the primary one.
QPushButton *buttonRow(QVBoxLayout *page, const QString &primaryText, QPushButton **cancel);

// The type's label: "OpenAI", "Mistral", "DeepGram", "Custom (OpenAI-compatible)".
QString typeLabel(int type);
// A short notice at the foot of `page`: orange for a warning, else green, for 2 s.
void notice(QWidget *page, const QString &text, bool warning);

}
