/*
 * Entry point: hands argc and argv to the host's run function and returns its status.
 */
#include "host/murmelo_program.h"

int main(int argc, char *argv[])
{
    return host::runMurmelo(argc, argv);
}
