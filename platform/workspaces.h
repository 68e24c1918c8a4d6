#pragma once

class QWidget;

namespace platform {

// Puts a top-level window on every workspace (virtual desktop), or back on the
// current one only. Defined by the platform backend; nothing where the window
// system has no workspaces to choose.
void setOnAllWorkspaces(QWidget *window, bool onAll);

}
