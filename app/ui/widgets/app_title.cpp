/*
 * Builds the title mark: the 18-pixel logo symbol and the coloured text logo side by side, 8
 * apart, in a box fixed to its content's size.
 */
#include "app/ui/widgets/app_title.h"

#include "app/ui/theme.h"
#include "app/ui/widgets/symbol.h"

#include <QHBoxLayout>

AppTitle::AppTitle(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Symbol(Symbol::Shape::logo, 18, {}, this));
    row->addWidget(textLogoColored(this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
