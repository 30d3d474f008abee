# Runs the guide tool (TOOL) on a fixture page (HTML) and compares the plain
# text it writes with the expected text (EXPECTED), trailing blanks aside.
# The outputs go to a folder of their own (WORK), removed at the end.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                        "${TOOL}" "${HTML}" "${WORK}/guide.pdf" "${WORK}/guide.txt"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/guide.txt")
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "the guide tool failed (${rc})")
endif()
file(READ "${WORK}/guide.txt" got)
file(READ "${EXPECTED}" want)
file(REMOVE_RECURSE "${WORK}")
foreach(v got want)
  string(REGEX REPLACE " +\n" "\n" ${v} "${${v}}")
  string(REGEX REPLACE "\n+$" "" ${v} "${${v}}")
endforeach()
if(NOT got STREQUAL want)
  message(FATAL_ERROR "the text of the guide is not the expected one; it is:\n${got}")
endif()
