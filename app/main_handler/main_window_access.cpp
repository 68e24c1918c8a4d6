/*
 * Keeps the single registered MainWindowAccess in a file-level pointer, null until set.
 */
#include "app/main_handler/main_window_access.h"

namespace {
MainWindowAccess *registered = nullptr;
}

MainWindowAccess *MainWindowAccess::instance()
{
    return registered;
}

void MainWindowAccess::setInstance(MainWindowAccess *access)
{
    registered = access;
}
