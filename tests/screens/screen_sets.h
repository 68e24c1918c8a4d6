#pragma once

class ScreenScene;

// One function per area of the program; each draws its windows and pages
// from the scene. They run in the order screens.cpp lists them.
void shootRecordingWindow(ScreenScene &scene);
void shootTrayMenu(ScreenScene &scene);
void shootSettings(ScreenScene &scene);
void shootProviders(ScreenScene &scene);
// Signs out: runs last.
void shootLogin(ScreenScene &scene);
