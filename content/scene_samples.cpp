#include "content/scene_samples.h"

#include <cstdio>

#include "content/scene_writers.h"
#include "scene/scene_files.h"

namespace content {

namespace {

std::string format_name(const char* pattern, u32 value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

SampleFile sample(const std::string& file_name, std::vector<u8> bytes, const std::string& refusal = "") {
    return {file_name, std::move(bytes), refusal};
}

MaterialFileSpec sample_material() {
    MaterialFileSpec spec;
    spec.blend_mode = 1;
    spec.stages[0] = textured_stage({"rocha", "rocha_b", "rocha_c"}, 12.0f);
    spec.stages[1].colour = 0x80FF8040;
    return spec;
}

ObjectFileSpec sample_object(u32 format) {
    ObjectFileSpec spec;
    spec.mesh_a = make_box_mesh(format);
    spec.parts.push_back(whole_mesh_part("corpo", spec.mesh_a));
    spec.parts[0].material = "casco";
    return spec;
}

ParticleFileSpec sample_particles(u32 kind) {
    ParticleFileSpec spec;
    spec.second = minimal_particle_record(kind);
    return spec;
}

// Every prefix of a valid file would be refused; the samples keep one cut per field kind.
std::vector<u8> cut(std::vector<u8> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

}  // namespace

std::vector<SampleFile> valid_scene_samples() {
    std::vector<SampleFile> files;
    files.push_back(sample("casco.MQZ", write_material_file(sample_material())));
    MaterialFileSpec plain;
    files.push_back(sample("liso_QL3.MQZ", write_material_file(plain)));

    for (const ParticleKindInfo& info : particle_kinds)
        files.push_back(sample(format_name("particula_%u.QZP", info.kind), write_particle_file(sample_particles(info.kind))));

    for (u32 format : vertex_format_codes_in_files) {
        ObjectFileSpec spec = sample_object(format);
        if (format == 0) {
            // The shadow mesh of position-only format, with a particle system on a second part.
            spec.mesh_b = make_quad_mesh(1000);
            spec.parts[0] = whole_mesh_part("corpo", spec.mesh_a, &*spec.mesh_b);
            spec.parts[0].material = "casco";
            PartSpec exhaust = whole_mesh_part("escape", spec.mesh_a);
            exhaust.particle_system = "particula_1";
            exhaust.material = "liso";
            spec.parts.push_back(exhaust);
        }
        files.push_back(sample(format_name("objeto_%u.QZO", format), write_object_file(spec)));
    }
    return files;
}

std::vector<SampleFile> malformed_scene_samples() {
    std::vector<SampleFile> files;
    auto object = [&](const std::string& name, const ObjectFileSpec& spec, const std::string& refusal) {
        files.push_back(sample(name + ".QZO", write_object_file(spec), refusal));
    };

    // ---- scene objects ----
    {
        ObjectFileSpec spec = sample_object(0);
        spec.part_count = 0;
        object("sem_partes", spec, "part count 0");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.parts.assign(1025, spec.parts[0]);
        object("partes_1025", spec, "part count 1025 above 1024");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.parts[0].name = std::string(32, 'p');
        object("nome_parte_longo", spec, "unterminated part name");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.parts[0].material = std::string(40, 'm');
        object("nome_material_longo", spec, "unterminated material name");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.parts[0].particle_system = std::string(32, 's');
        object("nome_particula_longo", spec, "unterminated particle-system name");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_a.vertex_format = 2;
        object("formato_2", spec, "vertex format 2 is none of the nine");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_a.vertex_format = 1300;
        object("formato_1300", spec, "vertex format 1300 is none of the nine");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_a.indices[4] = static_cast<u16>(spec.mesh_a.vertex_count);
        object("indice_fora", spec, "beyond its 24 vertices");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_a.triangle_count = 0;
        object("triangulos_0", spec, "triangle count 0");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_a.triangle_count = 65536;
        object("triangulos_65536", spec, "triangle count 65536");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_a.vertex_count = 0;
        object("vertices_0", spec, "vertex count 0");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_a.vertex_count = 65536;
        object("vertices_65536", spec, "vertex count 65536");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_a.vertex_count += 1;  // announces more vertex bytes than the file holds
        object("vertices_curtos", spec, "mesh data truncated");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.parts[0].range_a[2] = 10;  // triangles 10..21 of 12
        object("faixa_fora", spec, "outside the first mesh");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.parts[0].range_a[1] = 25;
        object("faixa_vertices_fora", spec, "outside the first mesh");
    }
    {
        ObjectFileSpec spec = sample_object(0);
        spec.mesh_b = make_quad_mesh(1000);
        spec.parts[0].range_b[3] = 3;
        object("faixa_sombra_fora", spec, "outside the second mesh");
    }
    {
        std::vector<u8> bytes = write_object_file(sample_object(0));
        files.push_back(sample("corte_contagem.QZO", cut(bytes, 10), "truncated before its part count"));
        files.push_back(sample("corte_parte.QZO", cut(bytes, 12 + 100), "part record truncated"));
        files.push_back(sample("corte_malha.QZO", cut(bytes, 12 + PART_RECORD_SIZE + 8), "fewer than 12 bytes"));
        files.push_back(sample("corte_vertices.QZO", cut(bytes, bytes.size() - 1), "mesh data truncated"));
    }

    // ---- materials ----
    {
        MaterialFileSpec spec = sample_material();
        spec.stages[2].frame_count = 65;
        files.push_back(sample("quadros_65.MQZ", write_material_file(spec), "frame count 65 above 64"));
    }
    {
        MaterialFileSpec spec = sample_material();
        spec.stages[0].textures[2] = std::string(32, 't');
        files.push_back(sample("textura_longa.MQZ", write_material_file(spec), "texture name 2 has no terminator"));
    }
    {
        std::vector<u8> bytes = write_material_file(sample_material());
        files.push_back(sample("corte_material.MQZ", cut(bytes, bytes.size() - 1), "material file truncated"));
        files.push_back(sample("corte_cabecalho.MQZ", cut(bytes, 6), "material file truncated"));
    }

    // ---- particle systems ----
    auto particles = [&](const std::string& name, const ParticleRecordSpec& record, const std::string& refusal) {
        ParticleFileSpec spec;
        spec.second = record;
        files.push_back(sample(name + ".QZP", write_particle_file(spec), refusal));
    };
    {
        ParticleRecordSpec record = minimal_particle_record(1);
        record.capacity = 10001;
        particles("capacidade_10001", record, "capacity 10001");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(1);
        record.count = 10001;
        particles("contagem_10001", record, "count 10001");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(4);
        record.params.pop_back();
        particles("bloco_curto", record, "parameter chunk of 1935 bytes, 1936 expected");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(5);
        record.params.push_back(0);
        particles("bloco_longo", record, "parameter chunk of 33 bytes, 32 expected");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(3);
        record.chunk_count = 2;
        record.include_shape = false;
        particles("forma_ausente", record, "chunk count 2, 3 expected");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(1);
        record.chunk_count = 3;
        particles("pedacos_3", record, "chunk count 3, 2 expected");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(3);
        record.shape_indices[1] = 4;
        particles("forma_indice_fora", record, "beyond its 4 vertices");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(3);
        record.shape_vertex_count = 65536;
        particles("forma_65536", record, "at most 65535");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(1);
        record.texture_length = 31;
        particles("textura_31", record, "texture chunk of length 31");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(1);
        record.texture = std::string(32, 'x');
        particles("textura_sem_fim", record, "texture name has no terminator");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(2);
        set_param_u32(record, ATLAS_COLUMNS_KIND2_3, 0);
        particles("atlas_colunas_0", record, "atlas column count is 0");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(3);
        set_param_u32(record, ATLAS_ROWS_KIND2_3, 0);
        particles("atlas_linhas_0", record, "atlas row count is 0");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(1001);
        set_param_u32(record, ATLAS_COLUMNS_KIND1001, 0);
        particles("projeteis_colunas_0", record, "atlas column count is 0");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(1005);
        set_param_u32(record, ATLAS_ROWS_KIND1005, 0);
        particles("chao_linhas_0", record, "atlas row count is 0");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(5);
        set_param_f32(record, RIBBON_PERIOD, 0.0f);
        particles("periodo_0", record, "period 0 is not a positive time");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(6);
        set_param_u32(record, BEAM_SEGMENT_COUNT, 0);
        particles("feixe_0", record, "segment count 0 outside 1..20");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(6);
        set_param_u32(record, BEAM_SEGMENT_COUNT, 21);
        particles("feixe_21", record, "segment count 21 outside 1..20");
    }
    {
        ParticleRecordSpec record = minimal_particle_record(1);
        record.end = 7;
        particles("fim_7", record, "without its end word 0");
    }
    {
        ParticleFileSpec spec;
        spec.first = minimal_particle_record(2);
        spec.first.kind = 2;
        set_param_u32(spec.first, ATLAS_COLUMNS_KIND2_3, 0);
        spec.second = minimal_particle_record(1);
        files.push_back(sample("primeiro_ruim.QZP", write_particle_file(spec), "first record"));
    }
    {
        std::vector<u8> bytes = write_particle_file(sample_particles(1));
        files.push_back(sample("corte_magica.QZP", cut(bytes, 8 + 4 + 2), "truncated before its magic"));
        files.push_back(sample("corte_fim.QZP", cut(bytes, bytes.size() - 1), "without its end word 0"));
        bytes[8 + 4 + 20 + 4] = 'X';  // the second record's magic
        files.push_back(sample("magica_errada.QZP", bytes, "\"QZPB\" magic"));
    }
    return files;
}

}  // namespace content
