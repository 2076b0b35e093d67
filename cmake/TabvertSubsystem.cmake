# Each subsystem under src/ is one static library made of every .cpp in its folder, named
# tabvert_<folder>, and includes from src/ down; only what it links differs.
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
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${library} PUBLIC ${arg_LINKS} PRIVATE ${arg_PRIVATE_LINKS}
                                                               tabvert_options)
  if(arg_DEFINITIONS)
    target_compile_definitions(${library} PRIVATE ${arg_DEFINITIONS})
  endif()
endfunction()
