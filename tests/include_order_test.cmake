# The include-order check over small trees made here: cmake -DCHECK=<include_order.cmake>
# -DWORK_DIR=<scratch folder> -P include_order_test.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")
set(case_number 0)

# check_case(name PASS|FAIL "expected text" [UPWARD line] [OUTSIDE line] FILES path "include" ...):
# makes a tree whose each file holds the one include given after it, runs the check over it, and
# wants it to pass, or to fail naming the expected text.
function(check_case name expect expected_text)
  cmake_parse_arguments(C "" "" "UPWARD;OUTSIDE;FILES" ${ARGN})
  math(EXPR n "${case_number} + 1")
  set(case_number ${n} PARENT_SCOPE)
  set(root ${WORK_DIR}/case${n})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  list(LENGTH C_FILES count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET C_FILES ${i} path)
    list(GET C_FILES ${j} include)
    file(APPEND ${root}/${path} "#pragma once\n#include ${include}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} "-DTEST_KNOWN_UPWARD=${C_UPWARD}"
                          "-DTEST_KNOWN_OUTSIDE_COMPAT=${C_OUTSIDE}" -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(problem "")
  if(expect STREQUAL "PASS" AND NOT result EQUAL 0)
    set(problem "should pass")
  elseif(expect STREQUAL "FAIL" AND result EQUAL 0)
    set(problem "should fail")
  elseif(expect STREQUAL "FAIL")
    string(REPLACE "\n" " " flat "${output}")
    string(REGEX REPLACE " +" " " flat "${flat}")
    string(FIND "${flat}" "${expected_text}" at)
    if(at EQUAL -1)
      set(problem "should name \"${expected_text}\"")
    endif()
  endif()
  if(problem)
    set(failures "${failures}  ${name}: ${problem}; the check said:\n${output}\n" PARENT_SCOPE)
  endif()
endfunction()

set(q "\"")
check_case("downward and sideways within a layer" PASS ""
  FILES compat/win32/windows.h "<cstdint>"
        compat/d3d9/d3d9.h "${q}compat/win32/windows.h${q}"
        platform/stream.h "${q}compat/win32/windows.h${q}"
        render/device.h "${q}platform/stream.h${q}"
        scene/level.h "${q}render/device.h${q}"
        game/game_state.h "${q}scene/level.h${q}"
        app/main.cpp "${q}game/game_state.h${q}"
        content/wav_writer.h "${q}scene/level.h${q}"
        demo/demo_data.h "${q}game/game_state.h${q}"
        tools/data_commands.h "${q}demo/demo_data.h${q}"
        plugin_api/records.h "<cstddef>"
        plugin_api/host.h "${q}plugin_api/records.h${q}"
        scene/records.h "${q}plugin_api/records.h${q}"
        plugins/geral/geral.cpp "${q}plugin_api/host.h${q}"
        plugins/geral/geral_guns.cpp "${q}plugins/geral/geral.cpp${q}"
        bench/bench_level.cpp "${q}tests/app/harness.h${q}"
        tests/app/harness.h "${q}app/main.cpp${q}")

check_case("a layer includes the one above" FAIL "render/device.h -> scene/level.h: includes a header of a layer above"
  FILES render/device.h "${q}scene/level.h${q}" scene/level.h "<vector>")
check_case("the same include known" PASS ""
  UPWARD "render/device.h -> scene/level.h"
  FILES render/device.h "${q}scene/level.h${q}" scene/level.h "<vector>")
check_case("a known include freed but still listed" FAIL "no longer occurs, remove its line: render/device.h -> scene/level.h"
  UPWARD "render/device.h -> scene/level.h"
  FILES render/device.h "<vector>" scene/level.h "<vector>")
check_case("game and content side by side" FAIL "game/guns.h -> content/wav_writer.h"
  FILES game/guns.h "${q}content/wav_writer.h${q}" content/wav_writer.h "<vector>")
check_case("plugin_api includes a layer" FAIL "plugin_api/host.h -> platform/stream.h"
  FILES plugin_api/host.h "${q}platform/stream.h${q}" platform/stream.h "<vector>")
check_case("a plug-in includes scene" FAIL "plugins/geral/geral.cpp -> scene/level.h"
  FILES plugins/geral/geral.cpp "${q}scene/level.h${q}" scene/level.h "<vector>")
check_case("a plug-in includes another" FAIL "plugins/geral/geral.cpp -> plugins/other/other.h"
  FILES plugins/geral/geral.cpp "${q}plugins/other/other.h${q}" plugins/other/other.h "<vector>")
check_case("a layer includes a test helper" FAIL "game/guns.cpp -> tests/game/helper.h"
  FILES game/guns.cpp "${q}tests/game/helper.h${q}" tests/game/helper.h "<vector>")
check_case("a sibling by its bare name" PASS ""
  FILES tests/scene/level/support.h "<vector>" tests/scene/level/level_test.cpp "${q}support.h${q}")
check_case("a root folder without a rank" FAIL "extra/ holds sources but has no rank"
  FILES extra/thing.cpp "<vector>")

check_case("tests: what they test, below it, the writers and lower helpers" PASS ""
  FILES tests/platform/stream_test.cpp "${q}platform/stream.h${q}"
        tests/platform/wav_test.cpp "${q}content/wav_writer.h${q}"
        tests/platform/helper.h "${q}compat/win32/windows.h${q}"
        tests/game/guns_test.cpp "${q}tests/platform/helper.h${q}"
        tests/game/level_test.cpp "${q}scene/level.h${q}"
        tests/plugins/real_host_test.cpp "${q}game/game_state.h${q}"
        tests/plugins/geral_test.cpp "${q}plugins/geral/geral.cpp${q}"
        tests/fuzz/fuzz_level.cpp "${q}scene/level.h${q}"
        platform/stream.h "<vector>" content/wav_writer.h "<vector>" compat/win32/windows.h "<vector>"
        game/game_state.h "<vector>" scene/level.h "<vector>" plugins/geral/geral.cpp "<vector>")
check_case("tests of a layer include the one above" FAIL "tests/render/part_test.cpp -> scene/level.h"
  FILES tests/render/part_test.cpp "${q}scene/level.h${q}" scene/level.h "<vector>")
check_case("tests include a higher folder's helper" FAIL "tests/platform/input_test.cpp -> tests/game/helper.h"
  FILES tests/platform/input_test.cpp "${q}tests/game/helper.h${q}" tests/game/helper.h "<vector>")
check_case("the fuzz run includes the game" FAIL "tests/fuzz/fuzz_guns.cpp -> game/guns.h"
  FILES tests/fuzz/fuzz_guns.cpp "${q}game/guns.h${q}" game/guns.h "<vector>")

check_case("compat and its tests use SDL, GL, OpenAL and POSIX" PASS ""
  FILES compat/win32/window.cpp "<SDL.h>" compat/win32/files.cpp "<sys/stat.h>"
        compat/d3d9/device.cpp "<epoxy/gl.h>" compat/dsound/buffer.cpp "<AL/al.h>"
        tests/compat/win32/window_test.cpp "<SDL2/SDL.h>" tests/compat/win32/files_test.cpp "<unistd.h>")
foreach(header "SDL.h" "SDL2/SDL_events.h" "epoxy/gl.h" "GL/gl.h" "AL/alc.h" "unistd.h" "sys/stat.h"
               "dlfcn.h" "pthread.h" "dirent.h" "fcntl.h")
  check_case("<${header}> above compat" FAIL "platform/files.cpp -> ${header}: only compat/ includes"
    FILES platform/files.cpp "<${header}>")
endforeach()
check_case("a test above compat names SDL" FAIL "tests/game/menu_test.cpp -> SDL.h"
  FILES tests/game/menu_test.cpp "<SDL.h>")
check_case("the standard library and the data libraries above compat" PASS ""
  FILES platform/files.cpp "<cstdio>" platform/ogg.cpp "<vorbis/vorbisfile.h>" game/time.cpp "<signal.h>"
        render/maths.cpp "<cmath>" tests/game/guns_test.cpp "<gtest/gtest.h>")
check_case("a known POSIX include" PASS ""
  OUTSIDE "tests/game/menu_test.cpp -> unistd.h"
  FILES tests/game/menu_test.cpp "<unistd.h>")
check_case("a known POSIX include freed but still listed" FAIL "no longer occurs, remove its line: tests/game/menu_test.cpp -> unistd.h"
  OUTSIDE "tests/game/menu_test.cpp -> unistd.h"
  FILES tests/game/menu_test.cpp "<cstdio>")

if(failures)
  message(FATAL_ERROR "include_order_test: ${case_number} cases\n${failures}")
endif()
message(STATUS "include_order_test: ${case_number} cases as expected")
