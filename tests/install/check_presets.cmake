# The README's commands by hand, one preset after another in the same build folder: each preset
# sets what it builds, whatever the one before it left in the cache. Configured only; what the
# build would hold is read from the cache and the build file.
file(REMOVE_RECURSE ${SCRATCH})

function(configure preset)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset ${preset} -B ${SCRATCH}
                  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status OUTPUT_QUIET
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --preset ${preset} failed (${status}):\n${errors}")
  endif()
endfunction()

# Each name with the value the preset must leave, and a target of the build file that shows it.
function(expect preset)
  configure(${preset})
  file(READ ${SCRATCH}/build.ninja ninja)
  set(targets BUILD_TESTING tests/e2e/tabvert_e2e_tests TABVERT_BENCH
              bench/tabvert_convert_bench TABVERT_FUZZ fuzz/tabvert_fuzz_dbf_table)
  while(targets)
    list(POP_FRONT targets variable target)
    load_cache(${SCRATCH} READ_WITH_PREFIX cached_ ${variable})
    string(REGEX MATCH "\nbuild ${target}[ :]" built "${ninja}")
    if(ARGN STREQUAL "ON" AND (NOT cached_${variable} OR built STREQUAL ""))
      message(FATAL_ERROR "after ${preset}: ${variable} is '${cached_${variable}}', "
                          "${target} in the build: '${built}'")
    elseif(ARGN STREQUAL "OFF" AND (cached_${variable} OR NOT built STREQUAL ""))
      message(FATAL_ERROR "after ${preset}: ${variable} is '${cached_${variable}}', "
                          "${target} in the build: '${built}'")
    endif()
  endwhile()
endfunction()

expect(program OFF)
expect(default ON)
expect(program OFF)
expect(default ON)
file(REMOVE_RECURSE ${SCRATCH})
