# Each subsystem under src/ is one static library made of every .cpp in its folder, named
# tabvert_<folder>. Its headers are included as "<folder>/<file>.h" by its own sources and by
# what links it, and by nothing else: its include folder in the build holds only a link to its
# own folder of src/, so a library sees the headers of what it links and a forbidden include
# does not compile. The link graph is the layering; tabvert_write_layers() records it for the
# include check (scripts/check-includes.sh).
#
#   tabvert_subsystem(<folder>
#                     [LINKS <target>...]            linked publicly: its users see them too
#                     [PRIVATE_LINKS <target>...]    linked for the library's own sources only
#                     [DEFINITIONS <name=value>...]  private compile definitions
#                     [EXCLUDE <file>...])           sources of the folder left out
function(tabvert_subsystem folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;PRIVATE_LINKS;DEFINITIONS;EXCLUDE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tabvert_subsystem(${folder}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  set(directory ${PROJECT_SOURCE_DIR}/src/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${directory}/*.cpp)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${directory}/${excluded})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "tabvert_subsystem(${folder}): no sources in src/${folder}")
  endif()

  set(library tabvert_${folder})
  add_library(${library} STATIC ${sources})
  set(layer ${PROJECT_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${layer})
  file(CREATE_LINK ${directory} ${layer}/${folder} SYMBOLIC)
  target_include_directories(${library} PUBLIC ${layer})
  target_link_libraries(${library} PUBLIC ${arg_LINKS} PRIVATE ${arg_PRIVATE_LINKS}
                                                               tabvert_options)
  if(arg_DEFINITIONS)
    target_compile_definitions(${library} PRIVATE ${arg_DEFINITIONS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TABVERT_SUBSYSTEMS ${folder})
endfunction()

# Writes the link graph between the subsystems into layers/ of the build, for the include
# check: links.txt, a line "<folder>: <folders it links>" for each, with "main" for the
# program (the files at the top of src/); and <folder>.includes, the include folders its
# sources are compiled with, one a line.
function(tabvert_write_layers program)
  get_property(folders GLOBAL PROPERTY TABVERT_SUBSYSTEMS)
  set(graph "")
  foreach(folder IN LISTS folders ITEMS main)
    set(target tabvert_${folder})
    if(folder STREQUAL "main")
      set(target ${program})
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(linked "")
    foreach(link IN LISTS links)
      if(link MATCHES "^tabvert_(.+)$" AND CMAKE_MATCH_1 IN_LIST folders)
        list(APPEND linked ${CMAKE_MATCH_1})
      endif()
    endforeach()
    list(JOIN linked " " linked)
    string(APPEND graph "${folder}: ${linked}\n")
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layers/${folder}.includes
         CONTENT "$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\n>\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers/links.txt "${graph}")
endfunction()
