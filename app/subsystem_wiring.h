// The one place where the subsystems meet: each lower one is handed, before the program starts,
// the functions it calls above itself.
#pragma once

// Fills every table; the program calls it once before WinMain, a test that runs the program too.
void connect_subsystems();
