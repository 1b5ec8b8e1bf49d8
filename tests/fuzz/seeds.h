// Each family of fuzz targets writes its seeds from a file of its own.
#pragma once

#include <filesystem>
#include <string>

void write_seed(const std::filesystem::path& folder, const std::string& name, const std::string& bytes);

void sound_seeds(const std::filesystem::path& wav_folder, const std::filesystem::path& ogg_folder);
