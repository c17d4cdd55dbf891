# skip_test(NAME REASON): a test this build cannot run. CTest lists it as
# skipped, its output gives the reason, and skipped-tests.txt in the build
# folder (written at the end of the configuration) lists every such test with
# its reason, for `make test` to print after the run.
function(skip_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"skipped: $1\"; exit 77" skip "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  set_property(GLOBAL APPEND PROPERTY skipped_tests "${name}: ${reason}")
endfunction()

function(write_skipped_tests)
  get_property(skipped GLOBAL PROPERTY skipped_tests)
  list(JOIN skipped "\n" text)
  if(text)
    string(APPEND text "\n")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/skipped-tests.txt "${text}")
endfunction()
