# The include order of the source tree: cmake -DSOURCE_DIR=<root> -P include_order.cmake
#
# Rule 1: a file includes only headers of its own folder and of folders ranked below it.
#   compat 0 < platform 1 < render 2 < scene 3 < game 4 < app 5, the libraries' order.
#   plugin_api: records and the plug-in interface; it includes nothing of ours but itself, and
#     every folder may include it.
#   content 4: the data writers build on the scene's file formats (scene/scene_files.h,
#     scene/resource_package.h), so they sit beside game, which does not include them.
#   demo 5: the demo data and its level plug-in drive the game's own records.
#   tools 6: korvan-data reads through scene and render and builds the demo data.
#   plugins/<name> 5: a plug-in includes only plugin_api and its own folder; it ranks above game
#     because its tests run it against the game's real host table.
#   tests/<folder>: the folder it tests (tests/plugins: any plug-in) and what ranks below that,
#     content/ (tests make their fixtures in code with the data writers), and the helpers in
#     tests/<other> ranked no higher; tests/fuzz ranks as content: it drives the readers of scene
#     and below with what the writers make.
#   bench 7: benchmarks and the soak run measure any layer, and may use any test helper.
#   tests/layers 5: one program per library, each linked against that library alone: its link,
#     not this check, holds each program to its layer.
# Rule 2: only compat/ and tests/compat/ include SDL, GL (epoxy, EGL), OpenAL or POSIX headers;
#   everything above sees the Windows-shaped interfaces of compat/ only.
#
# Each known exception is one line "file -> header". The lists only shrink: a line that no longer
# occurs fails the check too, so that whoever frees one also removes its line.

cmake_minimum_required(VERSION 3.25)

set(known_upward
)

set(known_outside_compat
)

# The check's own test runs it over a small tree it makes, with lists of its own.
if(DEFINED TEST_KNOWN_UPWARD)
  set(known_upward ${TEST_KNOWN_UPWARD})
endif()
if(DEFINED TEST_KNOWN_OUTSIDE_COMPAT)
  set(known_outside_compat ${TEST_KNOWN_OUTSIDE_COMPAT})
endif()

set(rank_compat 0)
set(rank_platform 1)
set(rank_render 2)
set(rank_scene 3)
set(rank_game 4)
set(rank_content 4)
set(rank_app 5)
set(rank_demo 5)
set(rank_plugins 5)
set(rank_tools 6)
set(rank_bench 7)
set(rank_fuzz 4)
set(rank_layers 5)

# SDL, GL and OpenAL by folder or name; POSIX and Linux headers that ISO C and C++ do not have.
set(compat_only_regex
  "^(SDL2?/|SDL[_.]|GL/|GLES[0-9]*/|EGL/|KHR/|epoxy/|AL/|sys/|arpa/|net/|netinet/|linux/|asm/|bits/|X11/)")
set(compat_only_names
  aio.h cpio.h dirent.h dlfcn.h elf.h endian.h err.h execinfo.h fcntl.h fnmatch.h ftw.h glob.h
  grp.h iconv.h langinfo.h libgen.h link.h malloc.h mqueue.h netdb.h nl_types.h poll.h pthread.h
  pty.h pwd.h regex.h sched.h search.h semaphore.h spawn.h strings.h syslog.h tar.h termios.h
  ulimit.h unistd.h utime.h utmpx.h wordexp.h)

set(source_folders compat platform render scene game app plugin_api content demo tools plugins tests bench)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "include_order: give -DSOURCE_DIR=<source root>")
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

# A folder at the root that holds sources must have a place above.
file(GLOB top_entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry ${top_entries})
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT entry MATCHES "^\\." AND NOT EXISTS ${SOURCE_DIR}/${entry}/CMakeCache.txt
     AND NOT entry IN_LIST source_folders AND NOT entry STREQUAL "scripts")
    file(GLOB_RECURSE stray RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${entry}/*.cpp ${SOURCE_DIR}/${entry}/*.h)
    if(stray)
      fail("${entry}/ holds sources but has no rank in this check")
    endif()
  endif()
endforeach()

# The place of a path: its folder (plugins/<name> for a plug-in) and that folder's rank.
function(place_of path out_unit out_rank)
  string(REGEX MATCH "^[^/]+" top "${path}")
  set(unit ${top})
  if(top STREQUAL "plugins")
    string(REGEX MATCH "^plugins/[^/]+" unit "${path}")
  endif()
  set(${out_unit} ${unit} PARENT_SCOPE)
  set(${out_rank} "${rank_${top}}" PARENT_SCOPE)
endfunction()

# Whether `file` (in source folder `unit`, ranked `rank`) may include `header` (in `hunit`, `hrank`).
function(source_may_include unit rank hunit hrank out)
  set(ok FALSE)
  if(hunit STREQUAL unit OR hunit STREQUAL "plugin_api")
    set(ok TRUE)
  elseif(unit STREQUAL "plugin_api" OR unit MATCHES "^plugins/")
    set(ok FALSE)
  elseif(NOT hrank STREQUAL "" AND hrank LESS rank)
    set(ok TRUE)
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

set(files "")
foreach(folder ${source_folders})
  if(IS_DIRECTORY ${SOURCE_DIR}/${folder})
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
      ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.c
      ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.inc)
    list(APPEND files ${found})
  endif()
endforeach()
list(SORT files)

set(seen_upward "")
set(seen_outside "")
foreach(file ${files})
  get_filename_component(dir ${file} DIRECTORY)
  string(REGEX MATCH "^[^/]+" top "${file}")
  if(top STREQUAL "tests")
    string(REGEX MATCH "^tests/([^/]+)" tested "${file}")
    set(tested ${CMAKE_MATCH_1})
    set(rank "${rank_${tested}}")
    if(rank STREQUAL "")
      fail("${file}: tests/${tested}/ has no rank in this check")
      continue()
    endif()
  else()
    place_of(${file} unit rank)
  endif()
  set(in_compat FALSE)
  if(top STREQUAL "compat" OR file MATCHES "^tests/compat/")
    set(in_compat TRUE)
  endif()

  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${line}")
    set(header ${CMAKE_MATCH_1})
    set(pair "${file} -> ${header}")

    if(NOT in_compat)
      get_filename_component(header_name ${header} NAME)
      if(header MATCHES "${compat_only_regex}" OR (header STREQUAL header_name AND header IN_LIST compat_only_names))
        list(APPEND seen_outside "${pair}")
        if(NOT pair IN_LIST known_outside_compat)
          fail("${pair}: only compat/ includes SDL, GL, OpenAL or POSIX headers")
        endif()
        continue()
      endif()
    endif()

    # Ours: a path from the source root, or a name beside the including file.
    string(REGEX MATCH "^[^/]+" htop "${header}")
    if(htop IN_LIST source_folders AND NOT header STREQUAL htop)
      set(hpath ${header})
    elseif(EXISTS ${SOURCE_DIR}/${dir}/${header})
      set(hpath ${dir}/${header})
    else()
      continue()
    endif()

    if(top STREQUAL "tests")
      # A test's own folder, the helpers of tests ranked no higher, the folder it tests and the
      # folders below it, and the data writers.
      set(ok FALSE)
      if(hpath MATCHES "^tests/([^/]+)/")
        set(htested ${CMAKE_MATCH_1})
        if(htested STREQUAL tested OR (NOT "${rank_${htested}}" STREQUAL "" AND NOT rank_${htested} GREATER rank))
          set(ok TRUE)
        endif()
      else()
        place_of(${hpath} hunit hrank)
        if(hunit STREQUAL "content" OR hunit STREQUAL "plugin_api" OR hunit STREQUAL tested
           OR (tested STREQUAL "plugins" AND hunit MATCHES "^plugins/")
           OR (NOT hrank STREQUAL "" AND hrank LESS rank))
          set(ok TRUE)
        endif()
      endif()
    else()
      place_of(${hpath} hunit hrank)
      source_may_include("${unit}" "${rank}" "${hunit}" "${hrank}" ok)
      if(unit STREQUAL "bench" AND hpath MATCHES "^tests/")
        set(ok TRUE)
      endif()
    endif()
    if(NOT ok)
      list(APPEND seen_upward "${pair}")
      if(NOT pair IN_LIST known_upward)
        fail("${pair}: includes a header of a layer above its own (or beside it)")
      endif()
    endif()
  endforeach()
endforeach()

foreach(pair ${known_upward})
  if(NOT pair IN_LIST seen_upward)
    fail("known upward include no longer occurs, remove its line: ${pair}")
  endif()
endforeach()
foreach(pair ${known_outside_compat})
  if(NOT pair IN_LIST seen_outside)
    fail("known include outside compat/ no longer occurs, remove its line: ${pair}")
  endif()
endforeach()

list(LENGTH files file_count)
if(failures)
  message(FATAL_ERROR "include_order: ${file_count} files checked in ${SOURCE_DIR}\n${failures}")
endif()
message(STATUS "include_order: ${file_count} files checked, every include in order")
