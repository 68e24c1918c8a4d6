#include "screen_scene.h"
#include "screen_sets.h"

#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "platform/detached.h"

using namespace std::chrono_literals;

void shootSettings(ScreenScene &scene)
{
    platform::startDetached(scene.screen()->state().openSettings(), QStringLiteral("Screens settings"));
    scene.advance(500ms);
    scene.shoot(QStringLiteral("settings-home"));
}
