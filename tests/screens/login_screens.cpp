/*
 * Logs out through the recording window's state and, after 500 ms of scene time, shoots the login
 * view.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "platform/detached.h"

using namespace std::chrono_literals;

void shootLogin(ScreenScene &scene)
{
    platform::startDetached(scene.screen()->state().onLogout(), QStringLiteral("Screens logout"));
    scene.advance(500ms);
    scene.shoot(QStringLiteral("login"));
}
