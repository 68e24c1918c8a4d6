#pragma once

#include <memory>

namespace platform {

// A window of ours that must take the keyboard focus for a moment (the mode
// picker) gives it back afterwards to the application that had it, so the
// paste that follows lands there.
class FocusReturn
{
public:
    virtual ~FocusReturn() = default;

    // Notes the window that has the focus now, unless it is one of ours.
    virtual void remember() = 0;
    // Activates the noted window again, once; nothing when none was noted.
    virtual void giveBack() = 0;
};

// The window system's focus return; defined by the platform backend.
std::unique_ptr<FocusReturn> makeSystemFocusReturn();

}
