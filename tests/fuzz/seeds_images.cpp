// Seeds of the image loader: a tiny picture of every kind it reads.
#include "tests/compat/d3dx9/image_fixtures.h"
#include "tests/fuzz/seeds.h"

// Each fixture's bytes are copied by range into a string, so zero bytes inside a picture survive,
// and written under a name telling its format. The flags give variants of one format, such as
// tga32(true) for "tga-rle".
void image_seeds(const std::filesystem::path& folder) {
    auto seed = [&](const char* name, const fixtures::Bytes& bytes) {
        write_seed(folder, name, std::string(bytes.begin(), bytes.end()));
    };
    seed("bmp", fixtures::bmp24());
    seed("dib", fixtures::bmp24(false));
    seed("tga", fixtures::tga32(false));
    seed("tga-rle", fixtures::tga32(true));
    seed("ppm", fixtures::ppm());
    seed("png", fixtures::png_rgba());
    seed("jpeg", fixtures::jpeg_solid(200, 100, 50));
    seed("dds-argb", fixtures::dds_argb());
    seed("dds-dxt1", fixtures::dds_dxt1());
    seed("dds-dxt5", fixtures::dds_dxt5());
}
