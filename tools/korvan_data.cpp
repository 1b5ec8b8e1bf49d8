// korvan-data: checks and makes the game's data files (see tools/data_commands.h).
#include <iostream>

#include "tools/data_commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return run_data_command(arguments, std::cout, std::cerr);
}
