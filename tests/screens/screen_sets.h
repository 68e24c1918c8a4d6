#pragma once

class ScreenScene;

// One function per area of the program; each draws its windows and pages
// from the scene. They run in the order screens.cpp lists them.
void shootRecordingWindow(ScreenScene &scene);
void shootTrayMenu(ScreenScene &scene);
void shootSettings(ScreenScene &scene);
void shootPicker(ScreenScene &scene);
// The first run's set-up step in its own onboarding window.
void shootSetup(ScreenScene &scene);
void shootOnboarding(ScreenScene &scene);
void shootWelcome(ScreenScene &scene);
void shootModes(ScreenScene &scene);
void shootProviders(ScreenScene &scene);
// Signs out: runs last.
void shootLogin(ScreenScene &scene);
// The first-run and login windows in their window manager frames, as the whole
// screen shows them; a run of its own on a small screen. Signs out.
void shootFramedWindows(ScreenScene &scene);
