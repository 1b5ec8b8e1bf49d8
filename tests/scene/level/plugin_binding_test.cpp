/*
 * Checks how a behaviour name becomes a pair of functions exported by one of two plug-in
 * libraries, and how those libraries get the host's function table. Each test starts from the
 * reset program state with both libraries loaded and one template registered. Some tests call the
 * host's binding functions directly; others fetch an export and let the plug-in call back through
 * the table, which must be linked first.
 */
#include "level_test_support.h"
#include "scene/host_services.h"

namespace {

class PluginBindingTest : public LevelTest {
protected:
    // The base reset unloads both modules and clears the object registry, so it has to run before
    // the loading and the registration below.
    void SetUp() override {
        LevelTest::SetUp();
        load_plugins();
        add_template("nave");
    }
    // The cast checks nothing: Fn must match the export's real signature. A missing export gives
    // null, and a pointer must not outlive the library it came from.
    template <typename Fn>
    static Fn plugin_export(PluginModule& module, const char* name) {
        return reinterpret_cast<Fn>(GetProcAddress(module.module, name));
    }
};

TEST_F(PluginBindingTest, BindingTakesBothFunctionsFromOneLibraryFcFirst) {
    struct Case {
        const char* behaviour;
        PluginModule* from;  // null: no binding
    };
    const Case cases[] = {
        {"inimigo", &fc_module},     // both in fc
        {"alvo", &geral_module},     // only the step in fc: both from Geral
        {"so_geral", &geral_module},
        {"emprestado", nullptr},     // exported by a library fc depends on, not by fc
        {"nenhum", nullptr},
    };
    for (const Case& c : cases) {
        BehaviourBinding binding{};
        const bool bound = try_bind_behaviour("nave", c.behaviour, &binding);
        EXPECT_EQ(bound, c.from != nullptr) << c.behaviour;
        if (!c.from) {
            // The binding began zeroed, so a failed bind must leave no template in it. The checks
            // after the continue would dereference the null module.
            EXPECT_EQ(binding.template_object, nullptr) << c.behaviour;
            continue;
        }
        EXPECT_EQ(binding.template_object, object_registry.find("NAVE")) << c.behaviour;
        EXPECT_EQ(binding.execute, c.from->find_execute(c.behaviour)) << c.behaviour;
        EXPECT_EQ(binding.evento, c.from->find_event(c.behaviour)) << c.behaviour;
    }
    EXPECT_EQ(fc_module.find_execute("emprestado"), nullptr);
    EXPECT_EQ(plugin_export<int (*)()>(fc_module, "usa_dependencia")(), 7);  // the dependency is loaded
}

TEST_F(PluginBindingTest, BindBehaviourThrowsOneForAMissingTemplateOrBehaviour) {
    EXPECT_THROW(bind_behaviour("ausente", "inimigo"), int);
    // EXPECT_THROW checks only the type, so the value needs a catch. FAIL() returns from the test
    // if nothing was thrown.
    try {
        bind_behaviour("nave", "nenhum");
        FAIL();
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
    // The template stays registered, so the throw below can only come from the missing behaviour.
    geral_module.unload();
    fc_module.unload();
    EXPECT_THROW(bind_behaviour("nave", "inimigo"), int);  // no library loaded
}

TEST_F(PluginBindingTest, SlotZeroFailsWithAZeroedBindingInsideThePlugin) {
    link_host_functions(fc_module, geral_module);
    auto vincula = plugin_export<int (*)(const char*, const char*)>(fc_module, "teste_vincula");
    ASSERT_NE(vincula, nullptr);
    EXPECT_EQ(vincula("nave", "inimigo"), 0);
    EXPECT_EQ(vincula("ausente", "inimigo"), 1);  // returned normally: nothing unwound the plug-in
    EXPECT_EQ(vincula("nave", "nenhum"), 1);
    BehaviourBinding zeroed{};
    EXPECT_EQ(create_instance(&zeroed, ENEMY_POOL, 0, 0, 0, nullptr), nullptr);
}

TEST_F(PluginBindingTest, LinkFunctionsReachBothLibrariesAndANullTableIsForgotten) {
    auto links = plugin_export<int (*)()>(geral_module, "quantas_ligacoes");
    auto has_table = plugin_export<int (*)()>(fc_module, "tem_tabela");
    link_host_functions(fc_module, geral_module);
    EXPECT_EQ(links(), 1);
    EXPECT_EQ(has_table(), 1);
    fc_module.call_link_functions(nullptr);
    EXPECT_EQ(has_table(), 0);
    auto vincula = plugin_export<int (*)(const char*, const char*)>(fc_module, "teste_vincula");
    EXPECT_EQ(vincula("nave", "inimigo"), -1);  // every slot is null now: the plug-in skips
    // Loading again starts the plug-in's globals afresh.
    ASSERT_TRUE(geral_module.load(TEST_GERAL_PLUGIN));
    // The earlier pointer belongs to the previous load, so the export is fetched again.
    links = plugin_export<int (*)()>(geral_module, "quantas_ligacoes");
    EXPECT_EQ(links(), 0);
}

TEST_F(PluginBindingTest, ModuleWithoutLibraryFindsNothing) {
    PluginModule empty;
    EXPECT_FALSE(empty.load("./no-such-plugin.dll"));
    EXPECT_EQ(empty.find_execute("inimigo"), nullptr);
    EXPECT_EQ(empty.find_event("inimigo"), nullptr);
    empty.call_link_functions(nullptr);  // nothing to call
    empty.call_update_info(nullptr);
    // The fixture has loaded fc, so null here is due to the name and not to an absent library.
    const std::string long_name(300, 'a');
    EXPECT_EQ(fc_module.find_execute(long_name.c_str()), nullptr);
}

}  // namespace
