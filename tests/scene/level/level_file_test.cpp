/*
 * Builds level files in memory with the content writer, runs them through parse_level and compares
 * the result with the fields of level and with the lighting and background globals. Plug-ins and
 * templates have to be in place before a parse, because the reader turns the names in the file
 * into template and function pointers. Most refusals start from the small good level with one
 * thing spoilt, and are recognised by the start of the message in scene_read_failure. That message
 * is shared state, so it is cleared before a parse whose message is checked in a loop.
 */
#include <cmath>
#include <functional>
#include <string>

#include "content/level_file_writer.h"
#include "level_test_support.h"
#include "render/lights.h"
#include "scene/level_light.h"
#include "scene/read_failure.h"

namespace {

using content::LevelFile;
using content::LevelFileInstance;

// One instance of "caixa" bound to "inimigo" (both functions in the test "fc.dll").
LevelFile small_level() {
    LevelFile l;
    l.object_names = {"caixa"};
    l.behaviour_names = {"inimigo"};
    // Fields are the tick, two name indices, x, z, the type and the params. Ticks 30, 10, 20 are
    // out of order on purpose, and type 1 is a ground unit while 2 and 6 fly.
    l.instances = {{30, 0, 0, 1.0f, 2.0f, 1, {1, 2, 3, 4}},
                   {10, 0, 0, 1.0f, 2.0f, 2, {5, 6, 7, 8}},
                   {20, 0, 0, 0.0f, 0.0f, 6, {0, 0, 0, 0}}};
    return l;
}

class LevelFileTest : public LevelTest {
protected:
    // Registers "caixa" and loads the plug-ins, without which the names in small_level would not
    // resolve and even a good file would be refused.
    void SetUp() override {
        LevelTest::SetUp();
        load_plugins();
        caixa = add_template("caixa");
    }
    SceneObject* caixa = nullptr;
};

TEST_F(LevelFileTest, RoundTripKeepsEveryRecord) {
    LevelFile l = small_level();
    l.markers = {{0, 1000}, {50, 2500}};
    l.colour_keys = {{0, 0x00FF8000}, {100, 0x000000FF}};
    l.direction_keys = {{0, 90, -45}};
    l.lighting_flags[0] = 7;  // reflection
    l.lighting_flags[1] = 0;  // no background
    l.shadow_plane = 0.25f;
    l.ambient_brightness = 0.6f;
    // Only tag 4 is followed by the fade, delay and name fields set below.
    l.music_tag = 4;
    l.music_fade_start = 60.0f;
    l.music_switch_delay = 5.0f;
    l.music_names[0] = "abertura";
    l.music_names[1] = "chefe";
    l.suspend_ticks = {100, 200};
    l.takeoff_flag = 1;
    l.water_flag = 1;
    // Above the range on purpose: the reader is expected to limit it to 1.
    l.background_alpha = 1.5f;
    l.background_plain = 1;
    ASSERT_TRUE(parse_level(content::write_level_file(l))) << scene_read_failure();

    ASSERT_EQ(level.marker_count, 2u);
    EXPECT_EQ(level.markers[1].tick, 50u);
    // Speeds are stored in thousandths, so 2500 in the file reads as 2.5.
    EXPECT_FLOAT_EQ(level.markers[1].speed, 2.5f);
    // Sorted by tick; placement by type: ground units for 0 and 1, flying height for 2 and up.
    ASSERT_EQ(level.instance_count, 3u);
    EXPECT_EQ(level.instances[0].tick, 10u);
    EXPECT_EQ(level.instances[1].tick, 20u);
    EXPECT_EQ(level.instances[2].tick, 30u);
    const SpawnRecord& flying = level.instances[0];
    EXPECT_FLOAT_EQ(flying.x, 1.0f);
    EXPECT_FLOAT_EQ(flying.y, 3.5f);
    EXPECT_FLOAT_EQ(flying.z, 2.0f);
    EXPECT_EQ(flying.params[3], 8u);
    const SpawnRecord& ground = level.instances[2];
    // Ground positions are in cells of 2.4, so x = 1 and z = 2 become 2.4 and 4.8 at height 0. A
    // flying unit keeps its x and z and is put at height 3.5.
    EXPECT_FLOAT_EQ(ground.x, 2.4f);
    EXPECT_FLOAT_EQ(ground.y, 0.0f);
    EXPECT_FLOAT_EQ(ground.z, 4.8f);
    EXPECT_EQ(ground.pool, 1u);
    EXPECT_EQ(ground.template_object, caixa);
    // The step and event functions must be the plug-in's own pointers, looked up under the one
    // behaviour name.
    EXPECT_EQ(ground.execute, fc_module.find_execute("inimigo"));
    EXPECT_EQ(ground.evento, fc_module.find_event("inimigo"));

    ASSERT_EQ(level.colour_key_count, 2u);
    // Red is the lowest byte: 0x00FF8000 has red 0x00, green 0x80 = 128 and blue 0xFF, each scaled
    // by about 1/255.
    EXPECT_FLOAT_EQ(level.colour_keys[0].r, 0.0f);
    EXPECT_FLOAT_EQ(level.colour_keys[0].g, 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(level.colour_keys[0].b, 1.0f);
    EXPECT_FLOAT_EQ(level.colour_keys[1].r, 1.0f);
    // The light code points into the level's own tables and holds no copy, so clearing the level
    // must also reset these pointers.
    EXPECT_EQ(light_colour_keys, level.colour_keys);
    EXPECT_EQ(light_direction_keys, level.direction_keys);
    // Angles are whole degrees in the file and radians once loaded: 90 becomes pi / 2 and -45
    // becomes -pi / 4.
    EXPECT_NEAR(level.direction_keys[0].yaw, 1.5707963f, 1e-6);
    EXPECT_NEAR(level.direction_keys[0].pitch, -0.7853982f, 1e-6);
    EXPECT_FLOAT_EQ(light_brightness, 0.6f);

    // A flag that is not zero, here 7, is widened to all ones; the water flag, written as 1, ends
    // up the same.
    EXPECT_EQ(lighting_settings.flags[0], 0xFFFFFFFFu);
    EXPECT_EQ(lighting_settings.flags[1], 0u);
    EXPECT_FLOAT_EQ(lighting_settings.shadow_height, 0.25f);
    EXPECT_EQ(lighting_settings.water, 0xFFFFFFFFu);
    EXPECT_EQ(level.draw_reflection, 1);
    EXPECT_EQ(level.draw_background, 0);
    EXPECT_EQ(level.draw_water, 1);

    EXPECT_FLOAT_EQ(level.music_fade_start, 60.0f);
    EXPECT_FLOAT_EQ(level.music_switch_delay, 5.0f);
    EXPECT_STREQ(level.music_names[0], "abertura");
    EXPECT_STREQ(level.music_names[1], "chefe");
    ASSERT_EQ(level.suspend_count, 2u);
    EXPECT_EQ(level.suspend_ticks[1], 200u);
    EXPECT_EQ(level.takeoff_flag, 1u);
    EXPECT_FLOAT_EQ(background_layers.alpha, 1.0f);
    EXPECT_EQ(background_layers.plain, 1);
}

TEST_F(LevelFileTest, MusicTagOtherThanFourHasNoFurtherFields) {
    LevelFile l = small_level();
    l.music_tag = 3;
    // The suspend list comes straight after the music fields. If the reader looked for names that
    // are not there, it would swallow this list and the count below would be wrong.
    l.suspend_ticks = {40};
    ASSERT_TRUE(parse_level(content::write_level_file(l)));
    EXPECT_STREQ(level.music_names[0], "");
    EXPECT_STREQ(level.music_names[1], "");
    EXPECT_EQ(level.suspend_count, 1u);
    EXPECT_EQ(level.suspend_ticks[0], 40u);
}

TEST_F(LevelFileTest, EqualTicksKeepTheExchangeOrder) {
    LevelFile l = small_level();
    // Params tell the records apart: ticks 5, 3, 5, 3 in the file.
    l.instances = {{5, 0, 0, 0, 0, 2, {1}}, {3, 0, 0, 0, 0, 2, {2}}, {5, 0, 0, 0, 0, 2, {3}}, {3, 0, 0, 0, 0, 2, {4}}};
    ASSERT_TRUE(parse_level(content::write_level_file(l)));
    // The reader's exchange procedure gives 3(2), 3(4), 5(3), 5(1): not a stable sort.
    const u32 expected[4] = {2, 4, 3, 1};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(level.instances[i].params[0], expected[i]) << i;
}

// Damaged files, each made from a good one; every one is refused and leaves the level empty.
struct Damage {
    const char* what;
    // Changes a good level before it is written, so the bytes still come from the normal writer
    // and only the chosen field is wrong.
    std::function<void(LevelFile&)> damage;
    const char* message;  // the start of the reader's message
};

TEST_F(LevelFileTest, DamagedFilesAreRefusedAndLeaveTheLevelEmpty) {
    // The value is taken by copy, so an element of the same vector can be passed as the filler.
    auto fill = [](auto& v, size_t n, auto value) { v.assign(n, value); };
    // An index of -1 or a negative tick makes the instance invalid, while another index outside
    // the names, such as -7, or 1 when there is one name, is reported as a missing object or
    // behaviour. The counts are one above the largest ones that LargestCountsLoad accepts, for
    // example 256 markers against 255.
    const Damage cases[] = {
        {"magic", [](LevelFile& l) { l.magic = "QZF02   "; }, "N\xE3o \xE9 um arquivo de fase."},
        {"header below 0", [](LevelFile& l) { l.header_value = -0.5f; }, "Valor invalido"},
        {"header above 100", [](LevelFile& l) { l.header_value = 100.5f; }, "Valor invalido"},
        {"header NaN", [](LevelFile& l) { l.header_value = std::nanf(""); }, "Valor invalido"},
        {"256 markers", [&](LevelFile& l) { fill(l.markers, 256, content::LevelFileMarker{0, 1000}); },
         "Numero de marcos invalido."},
        {"2000 instances", [&](LevelFile& l) { fill(l.instances, 2000, l.instances[0]); },
         "Numero de instancias invalido."},
        // The table runs on over the records after it: none of their words may read as a negative
        // tick or a -1 index, so that the table ends only where the file does.
        {"short instance",
         [](LevelFile& l) {
             l.instance_count_override = 1000;
             l.object_names.clear();
             l.behaviour_names.clear();
             // A word with its top bit set would read as a negative tick, so the colours are set
             // to 0 and the float to a positive value.
             l.background_colours[1] = l.background_colours[2] = 0;
             l.background_floats[1] = 0.75f;
         },
         "Impossivel ler instancia."},
        {"object index -1", [](LevelFile& l) { l.instances[1].object_index = -1; }, "Instancia invalida no marco : 10"},
        {"behaviour index -1", [](LevelFile& l) { l.instances[0].behaviour_index = -1; }, "Instancia invalida no marco : 30"},
        {"negative tick", [](LevelFile& l) { l.instances[0].tick = -3; }, "Instancia invalida no marco : -3"},
        {"object index past the names", [](LevelFile& l) { l.instances[2].object_index = 1; },
         "Instancia sem objeto , marco : 20"},
        {"object index below -1", [](LevelFile& l) { l.instances[2].object_index = -7; },
         "Instancia sem objeto , marco : 20"},
        {"behaviour index past the names", [](LevelFile& l) { l.instances[2].behaviour_index = 5; },
         "Instancia sem comportamento , marco : 20"},
        {"unknown object", [](LevelFile& l) { l.object_names = {"nada"}; }, "Objeto nao encontrado : nada"},
        {"behaviour with its step only", [](LevelFile& l) { l.behaviour_names = {"alvo"}; },
         "Comportamento nao encontrado : alvo"},
        {"behaviour found only in Geral", [](LevelFile& l) { l.behaviour_names = {"so_geral"}; },
         "Comportamento nao encontrado : so_geral"},
        {"256 colour keys", [&](LevelFile& l) { fill(l.colour_keys, 256, content::LevelFileColourKey{0, 0}); },
         "Numero luz dia invalido."},
        {"257 direction keys", [&](LevelFile& l) { fill(l.direction_keys, 257, content::LevelFileDirectionKey{0, 0, 0}); },
         "Numero de direcoes"},
        {"sequence list cut by the end of the file",
         [](LevelFile& l) { l.sequence_length_override[1] = 100000; },
         "Erro ao carregar sequ\xEAncias."},
        {"64 suspend points", [&](LevelFile& l) { fill(l.suspend_ticks, 64, 10u); }, "Numero suspende invalido."},
        {"music name with a separator",
         [](LevelFile& l) { l.music_tag = 4; l.music_names[0] = "..\\..\\segredo"; }, "Nome de musica invalido"},
        {"music name going up", [](LevelFile& l) { l.music_tag = 4; l.music_names[1] = ".."; }, "Nome de musica invalido"},
    };
    for (const Damage& c : cases) {
        // A good level first, so that the refusal has something to clear.
        ASSERT_TRUE(parse_level(content::write_level_file(small_level()))) << c.what;
        // Puts a live object beside the loaded tables, so the refusal has to empty the pools as
        // well.
        spawn_instance(&level.instances[0]);
        LevelFile l = small_level();
        c.damage(l);
        // Without this, a message left from an earlier case could be taken for the one this parse
        // should give.
        clear_scene_read_failure();
        EXPECT_FALSE(parse_level(content::write_level_file(l))) << c.what;
        // Finding the text at position 0 is a prefix test; the expected string may be only the
        // start of the message.
        EXPECT_EQ(std::string(scene_read_failure()).rfind(c.message, 0), 0u) << c.what << ": " << scene_read_failure();
        EXPECT_EQ(level.instance_count, 0u) << c.what;
        EXPECT_EQ(level.marker_count, 0u) << c.what;
        EXPECT_EQ(level.colour_key_count, 0u) << c.what;
        EXPECT_EQ(level.suspend_count, 0u) << c.what;
        // The light keys pointed into the table that has just been emptied, so the pointer must be
        // gone too.
        EXPECT_EQ(light_colour_keys, nullptr) << c.what;
        EXPECT_EQ(live_count(ENEMY_POOL), 0u) << c.what;
    }
}

// A file cut after every one of its bytes. A read that starts inside the data but runs past its
// end takes what is there (zeros for the rest) and leaves the cursor at the end; one that starts
// at the end fails. So a cut record reads as its own first bytes and every field after it as 0,
// and the verdict follows from the record the cut falls in, never from another record's bytes.
TEST_F(LevelFileTest, EveryCutOfTheFileIsJudgedByTheRecordItFallsIn) {
    LevelFile l = small_level();
    // Two records are enough to have a cut fall inside the first, between the two and inside the
    // second.
    l.instances.resize(2);  // ticks 30, 10
    l.markers = {{0, 1000}, {50, 2000}};
    l.colour_keys = {{0, 0x00FF8000}, {100, 0x000000FF}};
    l.direction_keys = {{0, 90, -45}};
    l.sequence_lists[0] = content::write_sequence_list({{}});  // one empty group: 8 bytes
    l.sequence_lists[1] = content::write_sequence_list({});    // no group: 4 bytes
    l.music_tag = 4;
    l.music_names[0] = "abertura";
    l.music_names[1] = "segunda";
    l.suspend_ticks = {100, 200};
    l.takeoff_flag = 1;
    l.water_flag = 1;
    const std::vector<u8> file = content::write_level_file(l);

    // Where each record starts, from the widths of the format.
    const u32 instance_count_at = 8 + 4 + 4 + 2 * 8;
    const u32 object_count_at = instance_count_at + 4 + 2 * 44;
    const u32 object_name_at = object_count_at + 4;
    const u32 behaviour_count_at = object_name_at + 32;
    const u32 behaviour_name_at = behaviour_count_at + 4;
    // After the 32-byte behaviour name come the colour count with two 8-byte keys and the
    // direction count with one 12-byte key, so the first sequence list starts at 232.
    const u32 list_1_at = behaviour_name_at + 32 + 4 + 2 * 8 + 4 + 12;
    // Each list is preceded by a 4-byte length: 4 + 8 bytes for the first and 4 + 4 for the
    // second.
    const u32 list_2_at = list_1_at + 4 + 8;
    const u32 lighting_at = list_2_at + 4 + 4;
    const u32 music_names_at = lighting_at + 20 * 4 + 12;
    // Ties the offsets worked out by hand to the bytes the writer produced, 476 in all; if a field
    // changes width, the test stops here and not with misleading verdicts.
    ASSERT_EQ(file.size(), music_names_at + 64 + 4 + 8 + 4 + 4 + 40 + 8);

    // The expected verdict for each length: "" is accepted, else the start of the message.
    std::vector<std::string> verdict(file.size() + 1, "");
    auto refuse = [&](u32 from, u32 to, const std::string& message) {  // lengths from..to, inclusive
        for (u32 n = from; n <= to; ++n) verdict[n] = message;
    };
    refuse(0, 7, "N\xE3o \xE9 um arquivo de fase.");
    // A cut count still reads its low byte (2), and then the first record is missing.
    refuse(instance_count_at + 1, instance_count_at + 4 + 44, "Impossivel ler instancia.");
    // The second instance is cut or just complete and the object count reads as 0. Records are
    // checked in file order, so the message names tick 30 although 10 would sort first.
    refuse(instance_count_at + 4 + 44 + 1, object_count_at, "Instancia sem objeto , marco : 30");
    refuse(object_count_at + 1, object_name_at, "Impossivel ler nome de objeto.");
    // The field is filled up with zeros, so a cut after n letters asks for an object called "c",
    // "ca" and so on; from the fifth letter the name is whole.
    for (u32 n = 1; n < 5; ++n) refuse(object_name_at + n, object_name_at + n, "Objeto nao encontrado : " + std::string("caixa", n));
    refuse(object_name_at + 5, behaviour_count_at, "Instancia sem comportamento , marco : 30");
    refuse(behaviour_count_at + 1, behaviour_name_at, "Impossivel ler nome de comportamento.");
    for (u32 n = 1; n < 7; ++n)
        refuse(behaviour_name_at + n, behaviour_name_at + n, "Comportamento nao encontrado : " + std::string("inimigo", n));
    // A length cut after its first byte still reads as 8, but the list it promises is not all
    // there. A cut exactly at the start of the length is accepted, as no list.
    refuse(list_1_at + 1, list_1_at + 4 + 8 - 1, "Erro ao carregar sequ\xEAncias.");
    refuse(list_2_at + 1, list_2_at + 4 + 4 - 1, "Erro ao carregar sequ\xEAncias.");

    for (u32 n = 0; n <= file.size(); ++n) {
        SCOPED_TRACE(::testing::Message() << "cut at " << n << " of " << file.size());
        clear_scene_read_failure();
        const bool accepted = parse_level(std::vector<u8>(file.begin(), file.begin() + n));
        if (verdict[n].empty()) {
            EXPECT_TRUE(accepted) << scene_read_failure();
            // What was read is a record's own bytes or nothing.
            EXPECT_TRUE(level.instance_count == 0 || level.instance_count == 2) << level.instance_count;
            EXPECT_TRUE(level.suspend_count == 0 || level.suspend_count == 2) << level.suspend_count;
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(l.music_names[k].rfind(level.music_names[k], 0), 0u) << level.music_names[k];
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(std::string(scene_read_failure()).rfind(verdict[n], 0), 0u) << scene_read_failure();
        }
    }
}

// Counterpart of the count cases in DamagedFilesAreRefusedAndLeaveTheLevelEmpty: each table holds
// the most entries it may, so a limit set one too low fails here.
TEST_F(LevelFileTest, LargestCountsLoad) {
    LevelFile l = small_level();
    l.markers.assign(255, {0, 1000});
    l.instances.assign(1999, l.instances[1]);
    l.colour_keys.assign(255, {0, 0});
    l.direction_keys.assign(256, {0, 0, 0});
    l.suspend_ticks.assign(63, 0);
    ASSERT_TRUE(parse_level(content::write_level_file(l))) << scene_read_failure();
    EXPECT_EQ(level.marker_count, 255u);
    EXPECT_EQ(level.instance_count, 1999u);
    EXPECT_EQ(level.colour_key_count, 255u);
    EXPECT_EQ(level.direction_key_count, 256u);
    EXPECT_EQ(level.suspend_count, 63u);
}

TEST_F(LevelFileTest, ReaderNeedsRegistryAndPlugin) {
    const std::vector<u8> bytes = content::write_level_file(small_level());
    level.level_plugin = nullptr;
    EXPECT_FALSE(parse_level(bytes));
    EXPECT_STREQ(scene_read_failure(), "Dll n\xE3o especificada.");
    // Put back before the registry is taken away, so that the second refusal has only one possible
    // cause.
    level.level_plugin = &fc_module;
    ObjectRegistry* objects = level.objects;
    level.objects = nullptr;
    EXPECT_FALSE(parse_level(bytes));
    EXPECT_STREQ(scene_read_failure(), "GObjeto invalido.");
    // The fixture goes on using the level after the test body, so the registry is restored.
    level.objects = objects;
}

TEST_F(LevelFileTest, UnterminatedNamesAreCutAtTheirField) {
    LevelFile l = small_level();
    // Fills all 32 bytes of the name field and leaves no room for a terminator. The reader keeps
    // 31 characters, which is why the template is registered under 31.
    const std::string long_name(32, 'x');
    add_template(std::string(31, 'x').c_str());
    l.object_names = {long_name};
    l.music_tag = 4;
    l.music_names[0] = long_name;
    ASSERT_TRUE(parse_level(content::write_level_file(l))) << scene_read_failure();
    EXPECT_EQ(std::strlen(level.music_names[0]), 31u);
}

TEST_F(LevelFileTest, LoadFileReadsTheWholeFile) {
    const std::string path = std::string(KORVAN_TEST_OUTPUT) + "/fase.qzf";
    const std::vector<u8> bytes = content::write_level_file(small_level());
    // Binary mode keeps the bytes as they are; text mode on Windows would add a byte before each
    // 0x0A and shift the fields after it.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_TRUE(level.load_file(path.c_str()));
    EXPECT_EQ(level.instance_count, 3u);
    // A file that does not exist gives false.
    EXPECT_FALSE(level.load_file((path + ".absent").c_str()));
}

}  // namespace
