#pragma once

namespace host {

// The whole Murmelo program: the session check, the application, the main
// window with its app-logic engine and the host's plug-ins, until it quits.
// Its main function is this call; a test program built the same way only sets
// its service addresses first.
int runMurmelo(int argc, char *argv[]);

}
