/*
 * Defines a Main that does nothing and returns status zero immediately.
 */
#include "app/gui/Main.h"

int Main()
{
    return 0;
}
