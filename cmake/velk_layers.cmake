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

# "<library> <folder>" for each include folder of a named library beyond the compiler's
# own: the include check tells by them whose header an include is.
function(velk_layer_library_folders out name target)
  get_target_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(lines)
  foreach(folder ${folders})
    if(folder AND NOT folder IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES AND NOT folder MATCHES "\\$<")
      string(APPEND lines "${name} ${folder}\n")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Runs the include check before any layer compiles.
function(velk_layer_include_check library_folders)
  set(list_of_folders ${CMAKE_BINARY_DIR}/layer_libraries.txt)
  file(CONFIGURE OUTPUT ${list_of_folders} CONTENT "${library_folders}")
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${VELK_SOURCE_ROOT}/*.h ${VELK_SOURCE_ROOT}/*.cpp ${VELK_SOURCE_ROOT}/*.c)
  set(stamp ${CMAKE_BINARY_DIR}/layer_includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${VELK_LAYER_GUARDS}/check_layer_includes.sh ${VELK_SOURCE_ROOT} ${list_of_folders}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked} ${VELK_LAYER_LIST} ${list_of_folders} ${VELK_LAYER_GUARDS}/check_layer_includes.sh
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
  set(library_folders)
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
      velk_layer_library_folders(folders ${name} ${library})
      string(APPEND library_folders "${folders}")
    endforeach()
    set(below ${target})
    list(APPEND made ${target})
    if(layer STREQUAL ARG_UP_TO)
      break()
    endif()
  endforeach()
  velk_layer_include_check("${library_folders}")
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
