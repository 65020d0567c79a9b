# One room's arrows: its control (an include of its own and each lower room's header) must build,
# and each include of a room it must not see must fail, because that header is not found and for
# no other reason.
#   cmake -D BUILD_DIR=<build tree> -D CONFIG=<configuration> -D CONTROL=<target>
#         -D UNSEEN=<target>:<header>,... -P check_room.cmake
foreach(variable BUILD_DIR CONTROL UNSEEN)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_room.cmake needs -D ${variable}=...")
  endif()
endforeach()

function(build target result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${target}"
                          --config "${CONFIG}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${result} "${code}" PARENT_SCOPE)
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

set(faults)
build("${CONTROL}" code text)
if(NOT code EQUAL 0)
  string(APPEND faults "${CONTROL} (includes along the arrows) does not build:\n${text}\n")
endif()

string(REPLACE "," ";" cases "${UNSEEN}")
foreach(case IN LISTS cases)
  string(FIND "${case}" ":" colon REVERSE)
  string(SUBSTRING "${case}" 0 ${colon} target)
  math(EXPR start "${colon} + 1")
  string(SUBSTRING "${case}" ${start} -1 header)
  build("${target}" code text)
  # g++: "fatal error: room/file.h: No such file or directory"; clang: "'room/file.h' file not
  # found".
  string(REPLACE "." "\\." pattern "${header}")
  if(code EQUAL 0)
    string(APPEND faults "${target} builds: ${header} is seen against the arrows\n")
  elseif(NOT text MATCHES "${pattern}'?(: No such file or directory| file not found)")
    string(APPEND faults "${target} fails, but not for want of ${header}:\n${text}\n")
  else()
    message(STATUS "${header}: not found, as it should be")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "${faults}")
endif()
