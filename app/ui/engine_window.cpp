/*
 * A top-level widget with a margin-free layout holding one swappable root; a replaced root is
 * deleted later.
 */
#include "app/ui/engine_window.h"

#include <QVBoxLayout>

EngineWindow::EngineWindow(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void EngineWindow::setRoot(QWidget *root)
{
    if (m_root)
        m_root->deleteLater();
    m_root = root;
    layout()->addWidget(root);
}
