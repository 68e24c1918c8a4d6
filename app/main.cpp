/*
 * Gives the engine a window holding one centered "Murmelo" label; the arguments go unused.
 */
#include "platform/app_entry.h"

#include "platform/engine.h"

#include <QLabel>

void murmeloAppMain(platform::Engine &engine, const QStringList &arguments)
{
    Q_UNUSED(arguments);
    auto *root = new QLabel(QStringLiteral("Murmelo"));
    root->setAlignment(Qt::AlignCenter);
    engine.setWindow(root);
}
