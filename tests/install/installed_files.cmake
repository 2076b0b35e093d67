# Helpers of the install and package checks.

# Fails unless the tree under root holds exactly the expected files (paths relative to root).
function(expect_exactly root)
  file(GLOB_RECURSE found RELATIVE ${root} ${root}/*)
  list(SORT found)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${found}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    message(FATAL_ERROR "installed:\n  ${found_text}\nexpected:\n  ${expected_text}")
  endif()
endfunction()

# Fails unless the program prints its version and ends with status 0.
function(expect_version program version)
  execute_process(COMMAND ${program} --version RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "tabvert ${version}\n")
    message(FATAL_ERROR "${program} --version: status ${status}, '${out}', '${err}'")
  endif()
endfunction()
