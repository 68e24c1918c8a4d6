/*
 * Centres the screen name above an empty content widget between two stretches; subclasses fill
 * content(). The object name is set to the screen name.
 */
#include "app/ui/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &screenName, QWidget *parent)
    : QWidget(parent), m_screenName(screenName), m_content(new QWidget(this))
{
    setObjectName(screenName);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *name = new QLabel(screenName, this);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    layout->addWidget(m_content, 0, Qt::AlignHCenter);
    layout->addStretch();
}
