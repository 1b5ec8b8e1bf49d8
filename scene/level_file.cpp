// The level file "fase.qzf": records back to back, little-endian, read in file order. Every
// fault raises one of the reader's messages, which the reader catches itself: the level is
// then cleared and the result is false. The message stays readable through scene_read_failure.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

#include "platform/byte_order.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "render/lights.h"
#include "scene/level.h"
#include "scene/plugin_module.h"
#include "scene/read_failure.h"
#include "scene/registries.h"

namespace {

struct LevelFault {
    char text[160];
};

[[noreturn]] void fail(const char* text, const char* detail = "") {
    LevelFault fault;
    std::snprintf(fault.text, sizeof fault.text, "%s%s", text, detail);
    throw fault;
}

// The level whose file is being read, and the error flag of its sequence expansion: both are
// program-wide because the expansion reaches the level only through add_level_instance.
Level* level_being_read = nullptr;
bool sequence_expansion_failed = false;

// Reads follow the memory stream's rule: one that starts inside the data but runs past its end
// takes what is there (the rest reads as 0) and moves the cursor by its whole width, so every
// read after it finds the end; one that starts at or past the end reads 0 and fails. A cut file
// therefore never hands one record the bytes of another.
u32 read_u32(Stream& s) { return s.read_u32(); }
i32 read_i32(Stream& s) { return static_cast<i32>(s.read_u32()); }
f32 read_f32(Stream& s) { return s.read_f32(); }

// A 32-byte name; false when the file ended before it. The last byte is forced to 0, as a name
// field may lack its terminator.
bool read_name(Stream& s, char (&name)[32]) {
    std::memset(name, 0, sizeof name);
    const bool read = s.read(sizeof name, name);
    name[31] = '\0';
    return read;
}

u32 flag_word(u32 value) { return value ? 0xFFFFFFFFu : 0u; }

// Index into the name list of the instance's object or behaviour; -1 and every value outside
// the list stay unresolved.
struct PendingInstance {
    i32 object_index;
    i32 behaviour_index;
};

}  // namespace

bool Level::load_file(const char* path) {
    MemoryFile file;
    if (!file.load(path)) return false;
    char title[40];
    split_path(path, title, sizeof title, nullptr, 0, nullptr, 0);
    parse_quality_suffix(title);
    return parse(&file, title);
}

bool Level::parse(Stream* stream_pointer, const char*) {
    std::vector<u8> blob;
    try {
        if (!objects) fail("GObjeto invalido.");
        if (!level_plugin) fail("Dll n\xE3o especificada.");
        if (!stream_pointer) fail("N\xE3o \xE9 um arquivo de fase.");
        Stream& s = *stream_pointer;

        char magic[8] = {};
        s.read(8, magic);
        if (std::memcmp(magic, "QZF01   ", 8) != 0) fail("N\xE3o \xE9 um arquivo de fase.");

        const f32 header = read_f32(s);
        if (!(header >= 0.0f && header <= 100.0f)) fail("Valor invalido");

        marker_count = 0;
        marker_cursor = 0;
        const u32 markers_in_file = read_u32(s);
        if (markers_in_file > LEVEL_MARKER_SLOTS - 1) fail("Numero de marcos invalido.");
        for (u32 i = 0; i < markers_in_file; ++i) {
            markers[i].tick = read_u32(s);
            markers[i].speed = static_cast<f32>(read_i32(s)) * 0.001f;
        }
        marker_count = markers_in_file;

        instance_count = 0;
        next_instance = 0;
        const u32 file_instances = read_u32(s);
        if (file_instances > LEVEL_INSTANCE_SLOTS - 1) fail("Numero de instancias invalido.");
        std::vector<PendingInstance> pending(file_instances);
        for (u32 i = 0; i < file_instances; ++i) {
            // One read of the whole record: it fails only when the file ended before it.
            u8 record[44] = {};
            if (!s.read(sizeof record, record)) fail("Impossivel ler instancia.");
            const i32 tick = get_i32(record);
            const i32 object_index = get_i32(record + 4);
            const i32 behaviour_index = get_i32(record + 8);
            const f32 x = get_f32(record + 12);
            const f32 z = get_f32(record + 16);
            const u32 type = get_u32(record + 20);  // the reserved word at 24 is not read
            SpawnRecord& r = instances[i];
            for (u32 k = 0; k < 4; ++k) r.params[k] = get_u32(record + 28 + 4 * k);
            // A negative tick never comes round and would hold the timeline's cursor for ever.
            if (object_index == -1 || behaviour_index == -1 || tick < 0)
                fail("Instancia invalida no marco : ", format_int(tick));
            r.tick = static_cast<u32>(tick);
            place_level_instance(type, x, z, &r.x, &r.y, &r.z);
            r.pool = type;
            r.template_object = nullptr;
            r.execute = nullptr;
            r.evento = nullptr;
            pending[i] = {object_index, behaviour_index};
            instance_count = i + 1;
        }

        const u32 object_names = read_u32(s);
        for (u32 j = 0; j < object_names; ++j) {
            char name[32];
            if (!read_name(s, name)) fail("Impossivel ler nome de objeto.");
            bool named = false;
            for (u32 i = 0; i < instance_count; ++i) named |= pending[i].object_index == static_cast<i32>(j);
            if (!named) continue;
            SceneObject* object = objects->find(name);
            if (!object) fail("Objeto nao encontrado : ", name);
            for (u32 i = 0; i < instance_count; ++i)
                if (pending[i].object_index == static_cast<i32>(j)) instances[i].template_object = object;
        }
        for (u32 i = 0; i < instance_count; ++i)
            if (!instances[i].template_object) fail("Instancia sem objeto , marco : ", format_int(instances[i].tick));

        const u32 behaviour_names = read_u32(s);
        for (u32 j = 0; j < behaviour_names; ++j) {
            char name[32];
            if (!read_name(s, name)) fail("Impossivel ler nome de comportamento.");
            bool named = false;
            for (u32 i = 0; i < instance_count; ++i) named |= pending[i].behaviour_index == static_cast<i32>(j);
            if (!named) continue;
            BehaviourExecuteFn execute = level_plugin->find_execute(name);
            BehaviourEventFn evento = level_plugin->find_event(name);
            if (!execute || !evento) fail("Comportamento nao encontrado : ", name);
            for (u32 i = 0; i < instance_count; ++i)
                if (pending[i].behaviour_index == static_cast<i32>(j)) {
                    instances[i].execute = execute;
                    instances[i].evento = evento;
                }
        }
        for (u32 i = 0; i < instance_count; ++i)
            if (!instances[i].execute || !instances[i].evento)
                fail("Instancia sem comportamento , marco : ", format_int(instances[i].tick));

        colour_key_count = 0;
        const u32 colour_keys_in_file = read_u32(s);
        if (colour_keys_in_file > LEVEL_KEY_SLOTS - 1) fail("Numero luz dia invalido.");
        for (u32 i = 0; i < colour_keys_in_file; ++i) {
            colour_keys[i].time = read_i32(s);
            const u32 colour = read_u32(s);  // 0x00BBGGRR
            colour_keys[i].r = static_cast<f32>(colour & 0xFF) * 0.003921569f;
            colour_keys[i].g = static_cast<f32>((colour >> 8) & 0xFF) * 0.003921569f;
            colour_keys[i].b = static_cast<f32>((colour >> 16) & 0xFF) * 0.003921569f;
        }
        colour_key_count = colour_keys_in_file;

        direction_key_count = 0;
        const u32 direction_keys_in_file = read_u32(s);
        // The table holds 256 keys: a larger count would write past it.
        if (direction_keys_in_file > LEVEL_KEY_SLOTS) fail("Numero de direcoes de luz invalido.");
        for (u32 i = 0; i < direction_keys_in_file; ++i) {
            direction_keys[i].time = read_i32(s);
            direction_keys[i].yaw = static_cast<f32>(read_i32(s)) * 0.017453292f;
            direction_keys[i].pitch = static_cast<f32>(read_i32(s)) * 0.017453292f;
        }
        direction_key_count = direction_keys_in_file;

        for (int list = 0; list < 2; ++list) {
            const u32 length = read_u32(s);
            // A list that the file ends in the middle of is refused rather than expanded with
            // bytes that were never read. (An empty one reads nothing, even past the end.)
            if (length && !s.has_bytes(length)) fail("Erro ao carregar sequ\xEAncias.");
            blob.assign((static_cast<size_t>(length) + 3) & ~size_t{3}, 0);
            if (length) s.read(length, blob.data());
            sequence_expansion_failed = false;
            level_being_read = this;
            const bool expanded =
                !sequences ||
                sequences->expand_list(reinterpret_cast<const u32*>(blob.data()), length, add_level_instance);
            level_being_read = nullptr;
            if (!expanded) sequence_expansion_failed = true;
            if (sequence_expansion_failed) fail("Erro ao carregar sequ\xEAncias.");
        }
        blob.clear();

        // The exchange order decides which of the instances with equal ticks spawns first.
        for (u32 i = 0; i < instance_count; ++i)
            for (u32 j = 0; j < instance_count; ++j)
                if (static_cast<i32>(instances[i].tick) < static_cast<i32>(instances[j].tick))
                    std::swap(instances[i], instances[j]);

        LightingSettings& lighting = lighting_settings;
        for (auto& row : lighting.light_heights)
            for (f32& h : row) h = read_f32(s);
        for (u32& flag : lighting.flags) flag = flag_word(read_u32(s));
        lighting.shadow_height = read_f32(s);
        const f32 ambient_brightness = read_f32(s);
        BackgroundMaterial* material = get_background_material();
        const u32 ambient = read_u32(s), diffuse = read_u32(s), specular = read_u32(s);
        const f32 power = read_f32(s), term = read_f32(s);
        if (material) {
            material->ambient = ambient;
            material->diffuse = diffuse;
            material->specular = specular;
            material->specular_power = power;
            material->lighting_term = term;
        }

        set_light_direction_keys(direction_key_count ? direction_keys : nullptr, direction_key_count);
        set_light_colour_keys(colour_key_count ? colour_keys : nullptr, colour_key_count);
        set_light_brightness(ambient_brightness);

        music_time = 0.0f;
        music_state = 0;
        music_fade_start = 0.0f;
        music_switch_delay = 0.0f;
        music_names[0][0] = music_names[1][0] = '\0';
        if (read_u32(s) == 4) {
            music_fade_start = read_f32(s);
            music_switch_delay = read_f32(s);
            for (auto& name : music_names)
                if (!read_name(s, name)) name[0] = '\0';
            // The names become paths under the level folder.
            for (auto& name : music_names)
                if (!is_safe_music_name(name)) fail("Nome de musica invalido : ", name);
        }

        suspend_count = 0;
        suspend_cursor = 0;
        const u32 suspends_in_file = read_u32(s);
        if (suspends_in_file > LEVEL_SUSPEND_SLOTS - 1) fail("Numero suspende invalido.");
        for (u32 i = 0; i < suspends_in_file; ++i) suspend_ticks[i] = read_u32(s);
        suspend_count = suspends_in_file;

        takeoff_flag = read_u32(s);

        const u32 water = read_u32(s);
        lighting.water = flag_word(water);
        if (water) {
            set_water_sim_a(read_f32(s));
            set_water_sim_b(read_f32(s));
            set_water_sim_c(read_f32(s));
            set_water_drop_strength(read_f32(s));
            set_water_distortion(read_f32(s));
            set_water_reflection_strength(read_f32(s));
            set_water_ambient_colour(read_u32(s));
            set_water_diffuse_colour(read_u32(s));
            set_water_specular_level(read_u32(s));
            set_water_specular_power(static_cast<f32>(read_u32(s)) * 0.086f + 10.0f);
        }

        draw_background = lighting.flags[1] != 0;
        draw_reflection = lighting.flags[0] != 0;
        draw_water = water != 0;

        const f32 alpha = read_f32(s);
        const u32 plain = read_u32(s);
        if (backgrounds) {
            backgrounds->set_alpha(alpha);
            backgrounds->set_plain(plain != 0);
        }
        return true;
    } catch (const LevelFault& fault) {
        level_being_read = nullptr;
        clear();
        set_scene_read_failure("%s", fault.text);
        return false;
    }
}

u32 add_level_instance(u32 tick, const char* object, const char* behaviour, f32 x, f32 z, u32 type,
                       const u32 params[4]) {
    Level* l = level_being_read;
    if (!l) return 0;
    if (l->instance_count + 1 >= LEVEL_INSTANCE_SLOTS) sequence_expansion_failed = true;
    // At most index 1999: the record is written even when it will not be counted.
    SpawnRecord& r = l->instances[l->instance_count];
    r.tick = tick;
    r.pool = type;
    place_level_instance(type, x, z, &r.x, &r.y, &r.z);
    for (int i = 0; i < 4; ++i) r.params[i] = params ? params[i] : 0;
    r.template_object = l->objects ? l->objects->find(object) : nullptr;
    r.execute = l->level_plugin ? l->level_plugin->find_execute(behaviour) : nullptr;
    r.evento = l->level_plugin ? l->level_plugin->find_event(behaviour) : nullptr;
    // Ticks above the signed range would sort before every other and never come round.
    if (!r.template_object || tick > static_cast<u32>(INT_MAX)) sequence_expansion_failed = true;
    if (!r.execute || !r.evento) {
        sequence_expansion_failed = true;
        return l->instance_count;
    }
    if (sequence_expansion_failed) return l->instance_count;
    return ++l->instance_count;
}
