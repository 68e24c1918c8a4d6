/*
 * Builds the widgets the provider and model editors share and refreshes them from editor state.
 * The builders create each piece once, add it to the given layout and return pointers the page
 * keeps; the show functions and setText then run on every redraw and change a widget only where it
 * differs from the state. buttonRow names its footer so notice can find it again on the page. The
 * busy ring of the test button is moved into the icon place by placeRing, on each showTest and on
 * every resize of the button through an event filter.
 */
#include "app/settings/providers/provider_form.h"

#include "app/i18n/current_translations.h"
#include "app/settings/pages/page_parts.h"
#include "app/settings/providers/connection_test_state.h"
#include "app/settings/providers/model_fields.h"
#include "app/transcription/providers/provider_predefined_models.h"
#include "app/transcription/providers/provider_type.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/busy_ring.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace provider_form {

// The row starts without a parent and is reparented when added to the form; the fixed widths keep
// labels and fields of all rows aligned, and the stretch keeps them to the left.
FormRow buildFormRow(QVBoxLayout *form, const QString &label, const QString &tooltip)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *labelBox = new QWidget(row);
    labelBox->setFixedWidth(180);
    auto *labelLayout = new QHBoxLayout(labelBox);
    labelLayout->setContentsMargins(0, 6, 8, 0);
    auto *text = new QLabel(label, labelBox);
    text->setWordWrap(true);
    // Plain text, so a label is never read as rich text.
    text->setTextFormat(Qt::PlainText);
    labelLayout->addWidget(text, 1);
    if (!tooltip.isEmpty()) {
        auto *info = new QLabel(labelBox);
        info->setObjectName(QStringLiteral("formRowInfo"));
        info->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(14, 14));
        info->setToolTip(tooltip);
        labelLayout->addWidget(info, 0, Qt::AlignTop);
    }
    layout->addWidget(labelBox, 0, Qt::AlignTop);
    auto *fieldBox = new QWidget(row);
    fieldBox->setFixedWidth(500);
    auto *field = new QVBoxLayout(fieldBox);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(2);
    layout->addWidget(fieldBox);
    layout->addStretch();
    form->addWidget(row);
    // The caller fills the field column; the row itself is returned so the whole row can be
    // hidden.
    return {row, field};
}

QLabel *errorLabel(QVBoxLayout *field)
{
    // Hidden until showError gives it a message.
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("fieldError"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #c62828; font-size: 11px;"));
    label->hide();
    field->addWidget(label);
    return label;
}

void showError(QLabel *label, const std::optional<QString> &error)
{
    // No error clears and hides the label.
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

QLineEdit *textField(QVBoxLayout *field, const QString &hint, int maxLength)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    field->addWidget(edit);
    // The count starts at "0/64" for a limit of 64 and follows each edit, e.g. "5/64" after five
    // characters.
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
        auto *count = new QLabel(QStringLiteral("0/%1").arg(maxLength));
        count->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
        count->setAlignment(Qt::AlignRight);
        field->addWidget(count);
        QObject::connect(edit, &QLineEdit::textChanged, count, [count, maxLength](const QString &text) {
            count->setText(QStringLiteral("%1/%2").arg(text.size()).arg(maxLength));
        });
    }
    return edit;
}

void setText(QLineEdit *edit, const QString &text)
{
    // setText moves the cursor to the end, so a redraw after every keystroke would otherwise
    // disturb typing.
    if (edit->text() != text)
        edit->setText(text);
}

QComboBox *suggestionBox(QVBoxLayout *field, const QList<PredefinedModel> &suggestions,
                         std::function<void(std::optional<PredefinedModel>)> choose)
{
    auto *box = new QComboBox;
    box->setObjectName(QStringLiteral("suggestedModel"));
    box->setAccessibleName(t.provider.selectModel());
    for (const PredefinedModel &model : suggestions)
        box->addItem(model.name, model.modelId);
    // Index -1 leaves the box empty until the user picks.
    box->setCurrentIndex(-1);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, choose](int index) {
        // The choice is rebuilt from the item's stored id and shown text; a cleared box (index -1)
        // reports no choice.
        choose(index >= 0 ? std::optional(PredefinedModel{box->itemData(index).toString(), box->itemText(index)})
                          : std::nullopt);
    });
    field->addWidget(box);
    return box;
}

void showSuggestion(QComboBox *box, const QList<PredefinedModel> &suggestions, const std::optional<PredefinedModel> &chosen)
{
    // Blocked so setting the box from the state does not call choose back into the state.
    const QSignalBlocker blocker(box);
    // The items are rebuilt only when their count or first name differs, e.g. after a switch to a
    // type with another list; otherwise the open list is left alone.
    if (box->count() != suggestions.size() || (box->count() > 0 && box->itemText(0) != suggestions.first().name)) {
        box->clear();
        for (const PredefinedModel &model : suggestions)
            box->addItem(model.name, model.modelId);
    }
    // A chosen model missing from the list gives -1 and an empty box.
    box->setCurrentIndex(chosen ? suggestionIndex(suggestions, chosen->modelId) : -1);
}

ModelRows modelRows(QVBoxLayout *form)
{
    ModelRows rows;
    rows.nameRow = buildFormRow(form, t.provider.modelDisplayName(), t.provider.modelDisplayNameTooltip());
    rows.name = textField(rows.nameRow.field, t.provider.modelDisplayNameHint(), ModelFields::maxNameLength);
    rows.name->setObjectName(QStringLiteral("modelName"));
    rows.name->setAccessibleName(t.provider.modelDisplayName());
    rows.nameError = errorLabel(rows.nameRow.field);
    rows.modelIdRow = buildFormRow(form, t.provider.modelId(), t.provider.modelIdTooltip());
    rows.modelId = textField(rows.modelIdRow.field, t.provider.modelIdHint());
    rows.modelId->setObjectName(QStringLiteral("modelId"));
    rows.modelId->setAccessibleName(t.provider.modelId());
    rows.modelIdError = errorLabel(rows.modelIdRow.field);
    return rows;
}

QPushButton *titleBar(QVBoxLayout *page, const QString &title)
{
    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 8);
    auto *back = new QPushButton(QStringLiteral("←"), bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAccessibleName(t.back());
    back->setFlat(true);
    back->setFixedWidth(32);
    layout->addWidget(back);
    QLabel *heading = page_parts::title(bar);
    heading->setText(title);
    layout->addWidget(heading, 1);
    page->addWidget(bar);
    return back;
}

QLabel *sectionHeading(QVBoxLayout *form, const QString &text)
{
    // Created without a parent; adding it to the form reparents it.
    QLabel *heading = page_parts::heading(nullptr);
    heading->setText(text);
    form->addWidget(heading);
    return heading;
}

namespace {

// Shared by buttonRow, which names the footer, and notice, which looks it up.
const QString footerName = QStringLiteral("editorFooter");

// The ring stands where the button draws its icon, which the button leaves
// blank while testing.
void placeRing(QPushButton *button, QWidget *ring)
{
    // Centers the ring on the icon slot of the centered icon-and-text label; e.g. contents at x 10
    // and 200 wide, a 16-wide icon and 80-wide text give a label 100 wide starting at x 60, so a
    // 16-wide ring goes to x 60.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int textWidth = button->fontMetrics().horizontalAdvance(option.text);
    const int labelWidth = option.iconSize.width() + (option.text.isEmpty() ? 0 : 4 + textWidth);
    ring->move(contents.x() + (contents.width() - labelWidth) / 2 + (option.iconSize.width() - ring->width()) / 2,
               contents.y() + (contents.height() - ring->height()) / 2);
}

class RingPlacement final : public QObject
{
public:
    // Parented to the ring, so the filter is deleted with it.
    RingPlacement(QPushButton *button, QWidget *ring) : QObject(ring), m_button(button), m_ring(ring)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            placeRing(m_button, m_ring);
        // False lets the resize reach the button as usual.
        return false;
    }

private:
    QPushButton *m_button;
    QWidget *m_ring;
};

}

TestRow testRow(QVBoxLayout *form)
{
    const FormRow row = buildFormRow(form, t.provider.testConnection());
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("testConnectionButton"));
    // A child of the button, so it is drawn over it and moved in the button's coordinates.
    auto *ring = new BusyRing(button->iconSize().height(), 2, ThemeColors::purple, button);
    ring->setObjectName(QStringLiteral("testingRing"));
    ring->hide();
    // Owned by the ring, so no pointer is kept.
    new RingPlacement(button, ring);
    auto *line = new QHBoxLayout;
    line->addWidget(button);
    line->addStretch();
    row.field->addLayout(line);
    auto *result = new QLabel;
    result->setObjectName(QStringLiteral("testResult"));
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    row.field->addWidget(result);
    return {button, ring, result};
}

void showTest(const TestRow &row, const ConnectionTestState &test)
{
    if (test.isTesting()) {
        // A transparent icon keeps the icon slot and its space, where the ring is shown.
        QPixmap blank(row.button->iconSize());
        blank.fill(Qt::transparent);
        row.button->setIcon(QIcon(blank));
    } else {
        row.button->setIcon(QApplication::style()->standardIcon(test.succeeded() ? QStyle::SP_DialogApplyButton
                                                                                 : QStyle::SP_DriveNetIcon));
    }
    row.button->setText(test.isTesting() ? t.provider.testingConnection() : t.provider.testConnection());
    // Green text only for a finished successful test.
    row.button->setStyleSheet(test.succeeded() && !test.isTesting() ? QStringLiteral("color: #2e7d32;") : QString());
    row.button->setEnabled(!test.isTesting());
    // Placed after the text changes because a longer text shifts where the icon slot lies.
    placeRing(row.button, row.ring);
    row.ring->setVisible(test.isTesting());
    // Success, an error, or nothing: the error shows only after a test has been run.
    if (test.hasTested() && test.succeeded()) {
        row.result->setText(t.provider.connectionSuccess());
        row.result->setStyleSheet(QStringLiteral("color: #2e7d32; font-size: 11px;"));
    } else if (test.hasTested() && test.error()) {
        row.result->setText(*test.error());
        row.result->setStyleSheet(QStringLiteral("color: #c62828; font-size: 11px;"));
    } else {
        row.result->clear();
    }
    // Hidden when empty so it leaves no gap under the button.
    row.result->setVisible(!row.result->text().isEmpty());
}

QPushButton *buttonRow(QVBoxLayout *page, const QString &primaryText, QPushButton **cancel)
{
    auto *footer = new QWidget;
    footer->setObjectName(footerName);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    *cancel = new QPushButton(t.cancel());
    (*cancel)->setObjectName(QStringLiteral("cancelButton"));
    (*cancel)->setFlat(true);
    row->addWidget(*cancel);
    auto *primary = new QPushButton(primaryText);
    primary->setObjectName(QStringLiteral("primaryButton"));
    primary->setDefault(true);
    primary->setStyleSheet(QStringLiteral("QPushButton { background: #512da8; color: white; padding: 6px 14px; "
                                          "border-radius: 6px; } QPushButton:disabled { background: #b39ddb; }"));
    row->addWidget(primary);
    page->addWidget(footer);
    return primary;
}

QString typeLabel(int type)
{
    // Custom and any value outside the listed types fall through to the custom label.
    switch (ProviderType(type)) {
    case ProviderType::openai:
        return t.provider.typeOpenai();
    case ProviderType::mistral:
        return t.provider.typeMistral();
    case ProviderType::deepgram:
        return t.provider.typeDeepgram();
    case ProviderType::custom:
        break;
    }
    return t.provider.typeCustom();
}

void notice(QWidget *page, const QString &text, bool warning)
{
    page_parts::showNotice(page, text, warning ? QStringLiteral("#ef6c00") : QStringLiteral("#2e7d32"), 2000,
                           page->findChild<QWidget *>(footerName));
}

}
