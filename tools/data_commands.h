// The commands of `korvan-data`, callable from tests as from the program.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs one command line (without the program name); returns the exit code.
//   check FILE...   loads each scene file (".MQZ", ".QZP", ".QZO", by extension) with the
//                   game's own loaders, materials and particle systems before the objects that
//                   name them, and prints what was read or why it was refused; 1 when any fails.
//                   A level file (".qzf") comes last, bound to those objects and to the
//                   "fc.dll" in its own folder.
//   samples DIR     writes the writers' sample files: DIR/valid/ and DIR/malformed/.
int run_data_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors);

// The check alone, over the files in the order given (they are loaded by kind).
int check_scene_files(const std::vector<std::string>& paths, std::ostream& out);

class ObjectRegistry;
// One level file (a Windows-style path) against the objects; prints a summary, or false with
// scene_read_failure saying why.
bool check_level_file(const std::string& windows_path, ObjectRegistry* objects, std::ostream& out);
