# Runs the generator into a scratch directory and fails unless every table it writes equals
# the committed one. To bring the committed tables up to date: tabvert_make_examples examples
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
file(GLOB generated RELATIVE ${SCRATCH} ${SCRATCH}/*.DBF)
if(NOT generated)
  message(FATAL_ERROR "the generator wrote no table")
endif()
foreach(name IN LISTS generated)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name}
                          ${COMMITTED}/${name} RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "examples/${name} differs from what the generator writes; "
                        "run tabvert_make_examples examples")
  endif()
endforeach()
