# The engine as one static library per layer of src/layers.txt, bottom up. Each layer
# links the one below it and the libraries its line names, and compiles against an
# include root of its own (symbolic links in the build folder) that shows only its
# headers and those of the layers below, so an upward include does not build. A layer
# holds the files of its folder and of the subfolders that are no layer of their own.
# Before anything compiles, cmake/check_layer_includes.sh names every include that breaks
# a rule of the list; the compiler's messages show the linked headers by their own paths
# under src/ (cmake/layer_compile.sh).
#   velk_layer_target(<var> <layer>)   the library of a layer: platform/linux is velk_platform_linux
#   velk_add_layers([UP_TO <layer>] [EXCLUDE <sources>...] [DEPENDS <libraries>...])
#       the libraries from the bottom up to <layer> (all by default), less the sources
#       named; DEPENDS are linked by the bottom layer, for all above it. Sets
#       VELK_LAYER_TARGETS to the libraries made, bottom up.
#   velk_check_layer_calls(<target>)
#       building <target> first checks that no layer's library calls up
#       (cmake/check_layer_calls.sh).
# A library a layer names is the build's target of that name, else a pkg-config module.
# VELK_SOURCE_ROOT may be set before this file is included (the guards' probes do).
if(NOT DEFINED VELK_SOURCE_ROOT)
  get_filename_component(VELK_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
endif()
set(VELK_LAYER_GUARDS ${CMAKE_CURRENT_LIST_DIR})
set(VELK_LAYER_LIST ${VELK_SOURCE_ROOT}/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELK_LAYER_LIST})

function(velk_layer_target out layer)
  string(REPLACE "/" "_" name ${layer})
  set(${out} velk_${name} PARENT_SCOPE)
endfunction()

# The files of the layer's folder and its subfolders that match the patterns, less those
# of the layers nested in it.
function(velk_layer_files out layer layers)
  list(TRANSFORM ARGN PREPEND ${VELK_SOURCE_ROOT}/${layer}/ OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${patterns})
  set(nested)
  foreach(other ${layers})
    cmake_path(IS_PREFIX layer ${other} inside)
    if(inside AND NOT other STREQUAL layer)
      list(APPEND nested ${VELK_SOURCE_ROOT}/${other})
    endif()
  endforeach()
  set(kept)
  foreach(file ${files})
    set(keep TRUE)
    foreach(folder ${nested})
      cmake_path(IS_PREFIX folder ${file} inside)
      if(inside)
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# The layer's include root holds a link for each of the headers, at its path under src/.
function(velk_layer_include_root root headers)
  file(REMOVE_RECURSE ${root})
  foreach(header ${headers})
    file(RELATIVE_PATH name ${VELK_SOURCE_ROOT} ${header})
    cmake_path(GET name PARENT_PATH folder)
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${header} ${root}/${name} SYMBOLIC)
  endforeach()
endfunction()

# The target a layer links for a library it names.
function(velk_layer_library out name)
  if(TARGET ${name})
    set(${out} ${name} PARENT_SCOPE)
    return()
  endif()
  string(MAKE_C_IDENTIFIER ${name} id)
  if(NOT TARGET PkgConfig::VELK_LIBRARY_${id})
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELK_LIBRARY_${id} REQUIRED IMPORTED_TARGET GLOBAL ${name})
  endif()
  set(${out} PkgConfig::VELK_LIBRARY_${id} PARENT_SCOPE)
endfunction()

# The header files a pkg-config module's Debian package ships under the compiler's own
# folders, where no include folder of the module shows them (zlib.h, curl/curl.h, AL/al.h).
function(velk_layer_package_headers out name)
  set(${out} "" PARENT_SCOPE)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=pcfiledir ${name}
                  OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS ${folder}/${name}.pc)
    return()
  endif()
  execute_process(COMMAND dpkg-query -S ${folder}/${name}.pc
                  OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(WARNING "No package owns ${folder}/${name}.pc: the include check knows ${name}'s headers only by its include folders")
    return()
  endif()
  string(REGEX REPLACE ":.*" "" package "${owner}")
  execute_process(COMMAND dpkg-query -L ${package} OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
  string(REGEX MATCHALL "/usr/include/[^\n]*" listed "${listed}")
  set(headers)
  foreach(file ${listed})
    if(NOT IS_DIRECTORY ${file})
      list(APPEND headers ${file})
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# "<library> <header>" for each name by which an include reaches a header of a named
# library: its path under each of the library's include folders and under the compiler's
# own folders. The include check tells by them whose header an include is.
function(velk_layer_library_headers out name target)
  get_target_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT folders)
    set(folders)
  endif()
  list(FILTER folders EXCLUDE REGEX "\\$<")
  set(files)
  foreach(folder ${folders})
    if(folder AND NOT folder IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      file(GLOB_RECURSE found LIST_DIRECTORIES false ${folder}/*)
      list(APPEND files ${found})
    endif()
  endforeach()
  if(NOT TARGET ${name})
    velk_layer_package_headers(packaged ${name})
    list(APPEND files ${packaged})
  endif()
  list(REMOVE_DUPLICATES files)
  set(roots ${folders} ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  list(REMOVE_DUPLICATES roots)
  set(lines)
  foreach(file ${files})
    foreach(folder ${roots})
      cmake_path(IS_PREFIX folder ${file} NORMALIZE inside)
      if(inside)
        file(RELATIVE_PATH header ${folder} ${file})
        string(APPEND lines "${name} ${header}\n")
      endif()
    endforeach()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Runs the include check before any layer compiles.
function(velk_layer_include_check library_headers)
  set(list_of_headers ${CMAKE_BINARY_DIR}/layer_libraries.txt)
  file(CONFIGURE OUTPUT ${list_of_headers} CONTENT "${library_headers}")
  # Every file, so that one of a kind the build does not compile is named too.
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${VELK_SOURCE_ROOT}/*)
  set(stamp ${CMAKE_BINARY_DIR}/layer_includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${VELK_LAYER_GUARDS}/check_layer_includes.sh ${VELK_SOURCE_ROOT} ${list_of_headers}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked} ${VELK_LAYER_LIST} ${list_of_headers} ${VELK_LAYER_GUARDS}/check_layer_includes.sh
    COMMENT "Checking the layers' includes" VERBATIM)
  add_custom_target(velk_layer_includes DEPENDS ${stamp})
endfunction()

# The compiler runs through layer_compile.sh (before any launcher already set), which
# shows the include roots' links by the paths under src/ they stand for.
function(velk_layer_messages_at_sources target)
  foreach(language C CXX)
    get_target_property(launcher ${target} ${language}_COMPILER_LAUNCHER)
    set(wrapped ${VELK_LAYER_GUARDS}/layer_compile.sh ${CMAKE_BINARY_DIR}/layer_include ${VELK_SOURCE_ROOT})
    if(launcher)
      list(APPEND wrapped ${launcher})
    endif()
    set_property(TARGET ${target} PROPERTY ${language}_COMPILER_LAUNCHER ${wrapped})
  endforeach()
endfunction()

function(velk_add_layers)
  cmake_parse_arguments(ARG "" "UP_TO" "EXCLUDE;DEPENDS" ${ARGN})
  file(STRINGS ${VELK_LAYER_LIST} lines REGEX "^[^#]")
  set(layers)
  foreach(line ${lines})
    separate_arguments(fields UNIX_COMMAND "${line}")
    list(POP_FRONT fields layer)
    list(APPEND layers ${layer})
    set(libraries_of_${layer} ${fields})
  endforeach()
  set(visible_headers)
  set(below)
  set(made)
  set(library_headers)
  foreach(layer ${layers})
    velk_layer_files(headers ${layer} "${layers}" *.h)
    list(APPEND visible_headers ${headers})
    velk_layer_target(target ${layer})
    velk_layer_files(sources ${layer} "${layers}" *.cpp *.c)
    if(ARG_EXCLUDE)
      list(REMOVE_ITEM sources ${ARG_EXCLUDE})
    endif()
    set(root ${CMAKE_BINARY_DIR}/layer_include/${target})
    velk_layer_include_root(${root} "${visible_headers}")
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PRIVATE ${root})
    target_compile_options(${target} PRIVATE ${VELK_WARNINGS})
    velk_layer_messages_at_sources(${target})
    if(below)
      target_link_libraries(${target} PUBLIC ${below})
    else()
      target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    endif()
    foreach(name ${libraries_of_${layer}})
      velk_layer_library(library ${name})
      target_link_libraries(${target} PUBLIC ${library})
      velk_layer_library_headers(headers_of_library ${name} ${library})
      string(APPEND library_headers "${headers_of_library}")
    endforeach()
    set(below ${target})
    list(APPEND made ${target})
    if(layer STREQUAL ARG_UP_TO)
      break()
    endif()
  endforeach()
  velk_layer_include_check("${library_headers}")
  foreach(target ${made})
    add_dependencies(${target} velk_layer_includes)
  endforeach()
  set(VELK_LAYER_TARGETS ${made} PARENT_SCOPE)
endfunction()

function(velk_check_layer_calls target)
  set(files)
  foreach(layer_target ${VELK_LAYER_TARGETS})
    list(APPEND files $<TARGET_FILE:${layer_target}>)
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/layer_calls.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${VELK_LAYER_GUARDS}/check_layer_calls.sh ${files}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${VELK_LAYER_TARGETS} ${VELK_LAYER_GUARDS}/check_layer_calls.sh
    COMMENT "Checking the layers' calls" VERBATIM)
  add_custom_target(layer_calls ALL DEPENDS ${stamp})
  add_dependencies(${target} layer_calls)
endfunction()
