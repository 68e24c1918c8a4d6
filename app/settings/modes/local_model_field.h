#pragma once

#include <QComboBox>
#include <optional>

// The local model choice of the mode editor: each model with its size, a green
// check and a bin when its file is there, a download arrow when it is not. A
// click on the bin deletes instead of choosing.
class LocalModelField : public QComboBox
{
    Q_OBJECT

public:
    struct Entry
    {
        QString key;
        QString label;  // "Name (size)"
        bool downloaded = false;
    };

    static constexpr int downloadedRole = Qt::UserRole + 1;

    explicit LocalModelField(QWidget *parent = nullptr);

    // Rebuilds the entries without reporting a choice.
    void setEntries(const QList<Entry> &entries, const std::optional<QString> &selected);

signals:
    void modelChosen(const QString &key);
    void deleteRequested(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
