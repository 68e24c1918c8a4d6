#pragma once

#include <QFrame>
#include <QPoint>
#include <QStringList>
#include <functional>

class QLabel;
class QToolButton;

// One mode on the modes page: a drag handle, the name, the grey detail lines,
// and the edit and delete buttons. A click anywhere else edits.
class ModeCard : public QFrame
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> startDrag;
        std::function<void()> edit;
        std::function<void()> remove;
    };

    ModeCard(const QString &name, const QStringList &lines, bool canDelete, Actions actions,
             QWidget *parent = nullptr);

    QToolButton *editButton() const { return m_edit; }
    QToolButton *deleteButton() const { return m_delete; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Actions m_actions;
    QLabel *m_handle;
    QToolButton *m_edit;
    QToolButton *m_delete;
    QPoint m_pressedAt;
    bool m_pressed = false;
};
