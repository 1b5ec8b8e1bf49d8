/*
 * Turns one korvan-data command line into a call and its result into an exit code.
 * run_data_command chooses by the first word and the number of arguments after it; it writes the
 * samples through the helpers here and hands the other commands on. A line that fits no command
 * gets the usage text and code 2, which keeps it apart from the 1 of a failed command.
 */
#include "tools/data_commands.h"

#include <string>

#include "content/scene_samples.h"
#include "demo/demo_data.h"
#include "platform/stream.h"

namespace {

// An existing file is replaced. The size is passed as 32 bits, so the data must stay below 4 GiB.
bool write_file(const std::string& path, const std::vector<u8>& bytes) {
    FileStream file;
    return file.open(path.c_str(), FILE_MODE_WRITE | FILE_MODE_CREATE_ALWAYS | FILE_MODE_SEQUENTIAL) &&
           file.write(static_cast<u32>(bytes.size()), bytes.data());
}

int write_samples(const std::string& folder, std::ostream& out, std::ostream& errors) {
    struct Set {
        const char* name;
        std::vector<content::SampleFile> files;
    };
    Set sets[] = {{"valid", content::valid_scene_samples()}, {"malformed", content::malformed_scene_samples()}};
    // A folder that already exists is accepted, so the command can be repeated. CreateDirectoryA
    // makes one level only: the parent of the folder must exist.
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        errors << "cannot create " << folder << "\n";
        return 1;
    }
    for (const Set& set : sets) {
        std::string sub = folder + "/" + set.name;
        if (!CreateDirectoryA(sub.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            errors << "cannot create " << sub << "\n";
            return 1;
        }
        for (const content::SampleFile& file : set.files) {
            std::string path = sub + "/" + file.file_name;
            if (!write_file(path, file.bytes)) {
                errors << "cannot write " << path << "\n";
                // The first failure ends the command, and the files written before it stay.
                return 1;
            }
            out << path;
            if (!file.refusal.empty()) out << "  (refused: " << file.refusal << ")";
            out << "\n";
        }
    }
    return 0;
}

void usage(std::ostream& errors) {
    errors << "usage: korvan-data check FILE...\n"
              "       korvan-data samples DIR\n"
              "       korvan-data pack FOLDER OUT.uni\n"
              "       korvan-data unpack FILE.uni FOLDER\n"
              "       korvan-data list FILE.uni\n"
              "       korvan-data demo FOLDER\n";
}

}  // namespace

int run_data_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    if (arguments.empty()) {
        usage(errors);
        return 2;
    }
    const std::string& command = arguments[0];
    // The check for an empty list above makes begin() + 1 valid here.
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "check" && !rest.empty()) return check_scene_files(rest, out);
    if (command == "samples" && rest.size() == 1) return write_samples(rest[0], out, errors);
    if (command == "pack" && rest.size() == 2) return pack_folder(rest[0], rest[1], out, errors);
    if (command == "unpack" && rest.size() == 2) return unpack_package(rest[0], rest[1], out, errors);
    if (command == "list" && rest.size() == 1) return list_package(rest[0], out, errors);
    // write_demo_data reports success as true, so its result is turned round into an exit code.
    if (command == "demo" && rest.size() == 1) return demo::write_demo_data(rest[0], out, errors) ? 0 : 1;
    usage(errors);
    return 2;
}
