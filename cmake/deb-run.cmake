# What the module packages' scripts (apache-deb.cmake, nginx-deb.cmake)
# share: a step run, stopping the package's build with what it said when it
# fails, and what it wrote left in output.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}\n${output}${errors}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()
