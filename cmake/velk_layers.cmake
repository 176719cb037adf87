# The engine as one static library per layer of src/layers.txt, bottom up. Each layer
# links the one below it and compiles against an include root of its own (symbolic links
# in the build folder) that shows only its headers and those of the layers below, so an
# upward include does not build. A nested layer's folder shows only its own files.
#   velk_layer_target(<var> <layer>)   the library of a layer: platform/linux is velk_platform_linux
#   velk_add_layers([UP_TO <layer>] [EXCLUDE <sources>...] [DEPENDS <libraries>...])
#       the libraries from the bottom up to <layer> (all by default), less the sources
#       named; DEPENDS are linked by the bottom layer, for all above it. Sets
#       VELK_LAYER_TARGETS to the libraries made, bottom up.
get_filename_component(VELK_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)
set(VELK_LAYER_LIST ${VELK_SOURCE_ROOT}/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELK_LAYER_LIST})

function(velk_layer_target out layer)
  string(REPLACE "/" "_" name ${layer})
  set(${out} velk_${name} PARENT_SCOPE)
endfunction()

# The layer's include root holds a folder of links for each visible layer.
function(velk_layer_include_root root visible)
  file(REMOVE_RECURSE ${root})
  foreach(layer ${visible})
    file(GLOB headers CONFIGURE_DEPENDS ${VELK_SOURCE_ROOT}/${layer}/*.h)
    file(MAKE_DIRECTORY ${root}/${layer})
    foreach(header ${headers})
      cmake_path(GET header FILENAME name)
      file(CREATE_LINK ${header} ${root}/${layer}/${name} SYMBOLIC)
    endforeach()
  endforeach()
endfunction()

function(velk_add_layers)
  cmake_parse_arguments(ARG "" "UP_TO" "EXCLUDE;DEPENDS" ${ARGN})
  file(STRINGS ${VELK_LAYER_LIST} layers REGEX "^[^#]")
  set(visible)
  set(below)
  set(made)
  foreach(layer ${layers})
    list(APPEND visible ${layer})
    velk_layer_target(target ${layer})
    file(GLOB sources CONFIGURE_DEPENDS ${VELK_SOURCE_ROOT}/${layer}/*.cpp ${VELK_SOURCE_ROOT}/${layer}/*.c)
    if(ARG_EXCLUDE)
      list(REMOVE_ITEM sources ${ARG_EXCLUDE})
    endif()
    set(root ${CMAKE_BINARY_DIR}/layer_include/${target})
    velk_layer_include_root(${root} "${visible}")
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PRIVATE ${root})
    target_compile_options(${target} PRIVATE ${VELK_WARNINGS})
    if(below)
      target_link_libraries(${target} PUBLIC ${below})
    else()
      target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    endif()
    set(below ${target})
    list(APPEND made ${target})
    if(layer STREQUAL ARG_UP_TO)
      break()
    endif()
  endforeach()
  set(VELK_LAYER_TARGETS ${made} PARENT_SCOPE)
endfunction()
