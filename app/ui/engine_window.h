#pragma once

#include <QPointer>
#include <QWidget>

// An engine's top-level window. It exists from the engine's first moment, so
// the host can place and show it; start-up puts the root in it once ready.
class EngineWindow : public QWidget
{
    Q_OBJECT

public:
    explicit EngineWindow(QWidget *parent = nullptr);

    // Takes the root over; an earlier root is deleted.
    void setRoot(QWidget *root);
    QWidget *root() const { return m_root; }

private:
    QPointer<QWidget> m_root;
};
