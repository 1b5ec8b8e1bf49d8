/*
 * Builds two sets of named sample files by filling in recipes and passing them to the scene
 * writers. The valid set goes through the vertex formats and particle kinds listed by the scene
 * code. The malformed set starts from a recipe or a finished file that is in order, damages one
 * aspect of it and records words expected in the refusal. Small helpers supply those starting
 * points, so a change to one of them reaches many samples at once, including the numbers quoted in
 * the refusal texts.
 */
#include "content/scene_samples.h"

#include <cstdio>

#include "content/scene_writers.h"
#include "scene/scene_files.h"

namespace content {

namespace {

// The result is cut at 63 characters; the patterns used here stay far below that.
std::string format_name(const char* pattern, u32 value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

SampleFile sample(const std::string& file_name, std::vector<u8> bytes, const std::string& refusal = "") {
    return {file_name, std::move(bytes), refusal};
}

// Stage 0 is animated over three textures, stage 1 is changed in colour alone, and the remaining
// stages keep their defaults, so one file covers several kinds of stage.
MaterialRecipe sample_material() {
    MaterialRecipe recipe;
    recipe.blend_mode = 1;
    recipe.stages[0] = textured_stage({"rocha", "rocha_b", "rocha_c"}, 12.0f);
    recipe.stages[1].colour = 0x80FF8040;
    return recipe;
}

// A box with a single part that spans the whole mesh. The part asks for the material "casco",
// which the valid set provides as casco.MQZ.
ObjectRecipe sample_object(u32 format) {
    ObjectRecipe recipe;
    recipe.mesh_a = make_box_mesh(format);
    recipe.parts.push_back(whole_mesh_part("corpo", recipe.mesh_a));
    recipe.parts[0].material = "casco";
    return recipe;
}

ParticleRecipe sample_particles(u32 kind) {
    ParticleRecipe recipe;
    // Only the second record is filled in; the first keeps the recipe's default.
    recipe.second = minimal_particle_record(kind);
    return recipe;
}

// Every prefix of a valid file would be refused; the samples keep one cut per field kind.
std::vector<u8> cut(std::vector<u8> bytes, size_t size) {
    // size must be below the current length, since resize would otherwise pad with zeros. The
    // vector comes in by value, so the caller can cut the same bytes again at another place.
    bytes.resize(size);
    return bytes;
}

}  // namespace

std::vector<SampleFile> valid_scene_samples() {
    std::vector<SampleFile> files;
    // Must come ahead of the objects, whose parts name this material.
    files.push_back(sample("casco.MQZ", write_material_file(sample_material())));
    MaterialRecipe plain;
    files.push_back(sample("liso_QL3.MQZ", write_material_file(plain)));

    for (const ParticleKindInfo& info : particle_kinds)
        files.push_back(sample(format_name("particula_%u.QZP", info.kind), write_particle_file(sample_particles(info.kind))));

    for (u32 format : vertex_format_codes_in_files) {
        ObjectRecipe recipe = sample_object(format);
        if (format == 0) {
            // The shadow mesh of position-only format, with a particle system on a second part.
            recipe.mesh_b = make_quad_mesh(1000);
            // The part is built anew because its second range has to cover mesh_b, which did not
            // exist when sample_object made it. The new part has no material, so that is set
            // again.
            recipe.parts[0] = whole_mesh_part("corpo", recipe.mesh_a, &*recipe.mesh_b);
            recipe.parts[0].material = "casco";
            // Covers the same triangles of the first mesh as the other part but is given no second
            // mesh, so its second range keeps the default.
            PartRecipe exhaust = whole_mesh_part("escape", recipe.mesh_a);
            exhaust.particle_system = "particula_1";
            exhaust.material = "liso";
            recipe.parts.push_back(exhaust);
        }
        files.push_back(sample(format_name("objeto_%u.QZO", format), write_object_file(recipe)));
    }
    return files;
}

std::vector<SampleFile> malformed_scene_samples() {
    std::vector<SampleFile> files;
    // Adds the extension and files the written object under its refusal; the sections below that
    // damage finished bytes push their samples directly.
    auto object = [&](const std::string& name, const ObjectRecipe& recipe, const std::string& refusal) {
        files.push_back(sample(name + ".QZO", write_object_file(recipe), refusal));
    };

    // ---- scene objects ----
    {
        ObjectRecipe recipe = sample_object(0);
        // Changes only the announced count: the one part record is still written after it.
        recipe.part_count = 0;
        object("sem_partes", recipe, "part count 0");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        recipe.parts.assign(1025, recipe.parts[0]);
        object("partes_1025", recipe, "part count 1025 above 1024");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // 32 characters fill the name field to its last byte and leave no room for a terminator;
        // 31 would be the longest good name.
        recipe.parts[0].name = std::string(32, 'p');
        object("nome_parte_longo", recipe, "unterminated part name");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // Longer than the field, so the written name is cut at 32 characters and again has no
        // terminator.
        recipe.parts[0].material = std::string(40, 'm');
        object("nome_material_longo", recipe, "unterminated material name");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        recipe.parts[0].particle_system = std::string(32, 's');
        object("nome_particula_longo", recipe, "unterminated particle-system name");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // Only the format word changes; the vertex bytes stay as laid out for format 0.
        recipe.mesh_a.vertex_format = 2;
        object("formato_2", recipe, "vertex format 2 is none of the nine");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // Looks like the next step after 1000, 1100 and 1200, but the table of formats ends there.
        recipe.mesh_a.vertex_format = 1300;
        object("formato_1300", recipe, "vertex format 1300 is none of the nine");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // The box has 24 vertices, so valid indices are 0 to 23 and 24 is the first one outside.
        recipe.mesh_a.indices[4] = static_cast<u16>(recipe.mesh_a.vertex_count);
        object("indice_fora", recipe, "beyond its 24 vertices");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // Overrides the count that would come from the 36 indices, which are still written.
        recipe.mesh_a.triangle_count = 0;
        object("triangulos_0", recipe, "triangle count 0");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // The first count that no longer fits in 16 bits.
        recipe.mesh_a.triangle_count = 65536;
        object("triangulos_65536", recipe, "triangle count 65536");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // The part was made earlier, so its range still speaks of 24 vertices; the refusal has to
        // come from the mesh's own count.
        recipe.mesh_a.vertex_count = 0;
        object("vertices_0", recipe, "vertex count 0");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        recipe.mesh_a.vertex_count = 65536;
        object("vertices_65536", recipe, "vertex count 65536");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // Format 0 takes 32 bytes a vertex, so 25 announced vertices want 800 bytes where 768 are
        // there.
        recipe.mesh_a.vertex_count += 1;  // announces more vertex bytes than the file holds
        object("vertices_curtos", recipe, "mesh data truncated");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        recipe.parts[0].range_a[2] = 10;  // triangles 10..21 of 12
        object("faixa_fora", recipe, "outside the first mesh");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // One vertex more than the box has, with the triangle range left intact.
        recipe.parts[0].range_a[1] = 25;
        object("faixa_vertices_fora", recipe, "outside the first mesh");
    }
    {
        ObjectRecipe recipe = sample_object(0);
        // The second mesh is a quad of two triangles, so a range of three runs past its end.
        recipe.mesh_b = make_quad_mesh(1000);
        recipe.parts[0].range_b[3] = 3;
        object("faixa_sombra_fora", recipe, "outside the second mesh");
    }
    {
        // Part records start at byte 12. Ten bytes end inside the part count, 112 inside the first
        // part record, and PART_RECORD_SIZE + 20 leaves 8 of the 12 bytes that hold the mesh's
        // counts and format. The last cut takes one byte off the vertex data, which ends the file.
        std::vector<u8> bytes = write_object_file(sample_object(0));
        files.push_back(sample("corte_contagem.QZO", cut(bytes, 10), "truncated before its part count"));
        files.push_back(sample("corte_parte.QZO", cut(bytes, 12 + 100), "part record truncated"));
        files.push_back(sample("corte_malha.QZO", cut(bytes, 12 + PART_RECORD_SIZE + 8), "fewer than 12 bytes"));
        files.push_back(sample("corte_vertices.QZO", cut(bytes, bytes.size() - 1), "mesh data truncated"));
    }

    // ---- materials ----
    {
        MaterialRecipe recipe = sample_material();
        // The file keeps its length, because the writer puts out 64 name slots per stage whatever
        // the frame count says.
        recipe.stages[2].frame_count = 65;
        files.push_back(sample("quadros_65.MQZ", write_material_file(recipe), "frame count 65 above 64"));
    }
    {
        MaterialRecipe recipe = sample_material();
        // Replaces the last of the three names in stage 0, so the refusal must give index 2 and
        // not merely the first name.
        recipe.stages[0].textures[2] = std::string(32, 't');
        files.push_back(sample("textura_longa.MQZ", write_material_file(recipe), "texture name 2 has no terminator"));
    }
    {
        std::vector<u8> bytes = write_material_file(sample_material());
        files.push_back(sample("corte_material.MQZ", cut(bytes, bytes.size() - 1), "material file truncated"));
        files.push_back(sample("corte_cabecalho.MQZ", cut(bytes, 6), "material file truncated"));
    }

    // ---- particle systems ----
    auto particles = [&](const std::string& name, const ParticleRecordRecipe& record, const std::string& refusal) {
        // The damaged record goes in second place, behind a default first record; the sample
        // "primeiro_ruim" covers the other place.
        ParticleRecipe recipe;
        recipe.second = record;
        files.push_back(sample(name + ".QZP", write_particle_file(recipe), refusal));
    };
    {
        ParticleRecordRecipe record = minimal_particle_record(1);
        // Capacity and count are both 8 in this record. Here and in the next sample just one of
        // them is raised, so each limit is met separately.
        record.capacity = 10001;
        particles("capacidade_10001", record, "capacity 10001");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(1);
        record.count = 10001;
        particles("contagem_10001", record, "count 10001");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(4);
        // The writer announces the actual length of params, so the file agrees with itself at 1935
        // bytes and only the size belonging to kind 4 is missed.
        record.params.pop_back();
        particles("bloco_curto", record, "parameter chunk of 1935 bytes, 1936 expected");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(5);
        record.params.push_back(0);
        particles("bloco_longo", record, "parameter chunk of 33 bytes, 32 expected");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(3);
        // Count and content agree on two chunks; what is wrong is that kind 3 needs a third, its
        // shape.
        record.chunk_count = 2;
        record.include_shape = false;
        particles("forma_ausente", record, "chunk count 2, 3 expected");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(1);
        // The reverse case: three chunks are announced for a kind that has two, and two are
        // written.
        record.chunk_count = 3;
        particles("pedacos_3", record, "chunk count 3, 2 expected");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(3);
        // The shape is a quad, so its indices run from 0 to 3.
        record.shape_indices[1] = 4;
        particles("forma_indice_fora", record, "beyond its 4 vertices");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(3);
        // Only the announced count changes; the bytes of four vertices follow it.
        record.shape_vertex_count = 65536;
        particles("forma_65536", record, "at most 65535");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(1);
        // The 32 bytes of the texture field are still written, so only the length word is off.
        record.texture_length = 31;
        particles("textura_31", record, "texture chunk of length 31");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(1);
        record.texture = std::string(32, 'x');
        particles("textura_sem_fim", record, "texture name has no terminator");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(2);
        // The minimal record has 1 in both atlas fields, so zeroing one leaves the other valid and
        // fixes which message is due.
        set_param_u32(record, ATLAS_COLUMNS_KIND2_3, 0);
        particles("atlas_colunas_0", record, "atlas column count is 0");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(3);
        set_param_u32(record, ATLAS_ROWS_KIND2_3, 0);
        particles("atlas_linhas_0", record, "atlas row count is 0");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(1001);
        set_param_u32(record, ATLAS_COLUMNS_KIND1001, 0);
        particles("projeteis_colunas_0", record, "atlas column count is 0");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(1005);
        set_param_u32(record, ATLAS_ROWS_KIND1005, 0);
        particles("chao_linhas_0", record, "atlas row count is 0");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(5);
        set_param_f32(record, RIBBON_PERIOD, 0.0f);
        particles("periodo_0", record, "period 0 is not a positive time");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(6);
        // With the next sample this tries both ends of the range, 0 just below 1 and 21 just above
        // 20.
        set_param_u32(record, BEAM_SEGMENT_COUNT, 0);
        particles("feixe_0", record, "segment count 0 outside 1..20");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(6);
        set_param_u32(record, BEAM_SEGMENT_COUNT, 21);
        particles("feixe_21", record, "segment count 21 outside 1..20");
    }
    {
        ParticleRecordRecipe record = minimal_particle_record(1);
        // All chunks before it are intact; only the closing word differs from 0.
        record.end = 7;
        particles("fim_7", record, "without its end word 0");
    }
    {
        ParticleRecipe recipe;
        // The second record is valid, so the refusal can come only from the first and has to say
        // so.
        recipe.first = minimal_particle_record(2);
        recipe.first.kind = 2;
        set_param_u32(recipe.first, ATLAS_COLUMNS_KIND2_3, 0);
        recipe.second = minimal_particle_record(1);
        files.push_back(sample("primeiro_ruim.QZP", write_particle_file(recipe), "first record"));
    }
    {
        std::vector<u8> bytes = write_particle_file(sample_particles(1));
        // The first record starts at byte 12, after 8 header bytes and a zero word, so 14 bytes
        // end halfway through its magic.
        files.push_back(sample("corte_magica.QZP", cut(bytes, 8 + 4 + 2), "truncated before its magic"));
        files.push_back(sample("corte_fim.QZP", cut(bytes, bytes.size() - 1), "without its end word 0"));
        // Changed after the cuts above, which need the bytes intact. The first record has kind 0
        // and so takes 20 bytes: magic, kind, capacity, count and end word. With the next zero
        // word that puts the second magic at byte 36.
        bytes[8 + 4 + 20 + 4] = 'X';  // the second record's magic
        files.push_back(sample("magica_errada.QZP", bytes, "\"QZPB\" magic"));
    }
    return files;
}

}  // namespace content
