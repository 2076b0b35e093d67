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
  if(NOT status EQUAL 0 OR NOT out MATCHES "^tabvert ${version}\nCopyright ")
    message(FATAL_ERROR "${program} --version: status ${status}, '${out}', '${err}'")
  endif()
endfunction()

# Fails unless every relative link of the Markdown file (`[text](target)`) names a file that is
# there beside it.
function(expect_links_resolve markdown)
  file(READ ${markdown} text)
  string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
  get_filename_component(folder ${markdown} DIRECTORY)
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\]\\(([^)#]*).*$" "\\1" target "${link}")
    if(target MATCHES "^[a-z]+:" OR target STREQUAL "")
      continue()
    endif()
    if(NOT EXISTS ${folder}/${target})
      message(FATAL_ERROR "${markdown} links ${target}, which is not there")
    endif()
  endforeach()
endfunction()

# Makes the Debian package of BUILD_DIR in folder with cpack and sets result_variable to its
# path.
function(make_package folder result_variable)
  execute_process(COMMAND ${CPACK} -G DEB -B ${folder} --config ${BUILD_DIR}/CPackConfig.cmake
                  WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(deb ${folder}/tabvert_${VERSION}-1_${arch}.deb)
  if(NOT status EQUAL 0 OR NOT EXISTS ${deb})
    message(FATAL_ERROR "cpack did not make ${deb} (${status}):\n${out}")
  endif()
  set(${result_variable} ${deb} PARENT_SCOPE)
endfunction()
