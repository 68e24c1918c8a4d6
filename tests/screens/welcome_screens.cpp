#include "screen_scene.h"
#include "screen_sets.h"

#include "app/ui/theme.h"
#include "app/welcome/welcome_app.h"

void shootWelcome(ScreenScene &scene)
{
    // The main window answers that the greeting is still wanted.
    WelcomeApp app([](QString, platform::Value) -> QCoro::Task<platform::Value> { co_return true; }, nullptr);
    app.resize(760, 520);
    app.setPalette(mloTheme().palette());
    app.show();
    settle();
    app.repaint();
    settle();
    scene.save(&app, QStringLiteral("welcome"));
}
