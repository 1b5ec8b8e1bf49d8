// Each family of fuzz targets writes its seeds from a file of its own (seeds_<family>.cpp);
// `fuzz-seeds FOLDER` calls them all, one sub-folder per target.
#pragma once

#include <filesystem>
#include <string>

void write_seed(const std::filesystem::path& folder, const std::string& name, const std::string& bytes);

void registry_seeds(const std::filesystem::path& folder);
void image_seeds(const std::filesystem::path& folder);
void scene_file_seeds(const std::filesystem::path& folder);
void sound_seeds(const std::filesystem::path& wav_folder, const std::filesystem::path& ogg_folder);
void package_seeds(const std::filesystem::path& folder);
void sequence_seeds(const std::filesystem::path& folder);
void level_seeds(const std::filesystem::path& folder);
