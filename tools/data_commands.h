// The commands of `korvan-data`, callable from tests as from the program.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/types.h"

// Runs one command line (without the program name); returns the exit code.
//   check FILE...   loads each scene file (".MQZ", ".QZP", ".QZO", by extension) with the
//                   game's own loaders, materials and particle systems before the objects that
//                   name them, and prints what was read or why it was refused; 1 when any fails.
//                   A level file (".qzf") comes last, bound to those objects, to the "fc.dll"
//                   in its own folder and to the sequences its lists name: the ".qzs" files
//                   given, or else those of its own "sequencias" folder.
//                   A package (".uni") is read entry by entry as the game reads it: the
//                   entries it skips (loading pictures, and those whose "_QL" suffix leaves
//                   out the quality) are not read, every other checksum is verified and each
//                   entry is read by its owner's reader. A sequence file (".qzs") alone is read
//                   by the sequence reader. A refusal prints the reader's message.
//                   Levels and packages are judged at each of the four quality levels; when the
//                   verdicts differ, each level's is printed.
//   samples DIR     writes the writers' sample files: DIR/valid/ and DIR/malformed/.
//   pack FOLDER OUT.uni    packs a loose resource folder (the sub-folders the game's loaders read,
//                   "loading.*", "fase.qzo", "sequencias", "fase.qzf" and the music it names,
//                   "musicas\menu.ogg") in the order the game loads them.
//   unpack FILE.uni FOLDER writes every entry back into that layout; a name with a separator or
//                   ".." is refused, so nothing is written outside FOLDER.
//   list FILE.uni   one line per entry: index, type, name, size.
//   demo FOLDER     writes the demo data set (demo/demo_data.h) as loose folders into FOLDER,
//                   with the two behaviour libraries of the build beside it.
// Every failure exits with 1 and the reader's message.
int run_data_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors);

// The check alone, over the files in the order given (they are loaded by kind).
int check_scene_files(const std::vector<std::string>& paths, std::ostream& out);

// Packages and sequence files (tools/package_commands.cpp).
int check_package_file(const std::string& path, std::ostream& out);
bool check_sequence_file(const std::string& windows_path, std::ostream& out);
int list_package(const std::string& path, std::ostream& out, std::ostream& errors);
int pack_folder(const std::string& folder, const std::string& out_path, std::ostream& out, std::ostream& errors);
int unpack_package(const std::string& path, const std::string& folder, std::ostream& out, std::ostream& errors);

class ObjectRegistry;
// One level file (a Windows-style path) against the objects, with the sequence files given (or
// the level folder's); prints a summary or why the game refuses it. 0 when accepted, else 1.
int check_level_file(const std::string& windows_path, ObjectRegistry* objects,
                     const std::vector<std::string>& sequence_paths, std::ostream& out);

// Runs judge at the effective qualities 4, 3, 2 and 1; it gives "" when the game accepts the
// data at that quality, else why not, and prints what it read into listing (given at 4 only).
// Prints the verdicts; 0 when every quality accepts, else 1.
int judge_at_each_quality(std::ostream& out, const std::function<std::string(u32, std::ostream*)>& judge);
