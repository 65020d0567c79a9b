# cmake --install of the build tree: every program, page and sample file lands in the prefix (the
# demo's generator does not); and from a tree that has not built one of the programs the install
# stops before it installs anything, naming the program.
#   cmake -D BUILD_DIR=<build tree> -D SCRATCH=<empty directory to use> -P check_install.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${SCRATCH}/whole"
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the install failed (${code}): ${errors}")
endif()
foreach(file bin/tallypay bin/tallypay-orders share/man/man1/tallypay.1
             share/man/man1/tallypay-orders.1 share/tallypay/sample/door.cfg
             share/tallypay/sample/TALLYPAY.DAT share/tallypay/sample/MERCHANT.TXT
             share/tallypay/sample/MAIN.ANS share/tallypay/sample/CARDNOTE.ANS
             share/tallypay/sample/BANKNOTE.RIP)
  if(NOT EXISTS "${SCRATCH}/whole/${file}")
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
if(EXISTS "${SCRATCH}/whole/share/tallypay/sample/make_screens.py")
  message(FATAL_ERROR "the demo's generator was installed with the sample")
endif()

# The same install script, with the merchant's tool where nothing was built.
file(READ "${BUILD_DIR}/cmake_install.cmake" script)
string(REPLACE "${BUILD_DIR}/tallypay-orders" "${SCRATCH}/unbuilt/tallypay-orders" script
       "${script}")
string(REPLACE "${BUILD_DIR}/\${CMAKE_INSTALL_MANIFEST}" "${SCRATCH}/\${CMAKE_INSTALL_MANIFEST}"
       script "${script}")
file(WRITE "${SCRATCH}/partial_install.cmake" "${script}")
execute_process(COMMAND "${CMAKE_COMMAND}" -D "CMAKE_INSTALL_PREFIX=${SCRATCH}/partial"
                        -D CMAKE_INSTALL_LOCAL_ONLY=ON -P "${SCRATCH}/partial_install.cmake"
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE errors)
if(code EQUAL 0)
  message(FATAL_ERROR "an install without build/tallypay-orders reported success")
endif()
# CMake wraps its messages where a line grows long.
string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
if(NOT errors MATCHES "unbuilt/tallypay-orders has not been built")
  message(FATAL_ERROR "the failed install does not name the missing program: ${errors}")
endif()
if(EXISTS "${SCRATCH}/partial")
  message(FATAL_ERROR "the failed install left files behind in the prefix")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
