# Builds the Debian package from the build tree with cpack into OUT, then checks it: its name, its
# control fields, and its files with their modes and owners against the committed list EXPECTED.
# Depends must name the Qt and FFmpeg libraries, the Japanese fonts, fonts-wine and Qt's
# translations (TRANSLATIONS), and nothing that only builds or tests (DEPS_LIST's other
# packages, -dev packages).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
endif()
set(deb "${OUT}/${DEB_NAME}")
if(NOT EXISTS "${deb}")
    file(GLOB made "${OUT}/*.deb")
    message(FATAL_ERROR "no ${DEB_NAME}; cpack made: ${made}")
endif()

set(failed FALSE)
function(fail text)
    message(SEND_ERROR "${text}")
    set(failed TRUE PARENT_SCOPE)
endfunction()

function(control_field name out)
    execute_process(COMMAND dpkg-deb --field "${deb}" ${name} OUTPUT_VARIABLE value
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
foreach(pair "Package=sumiro" "Version=${VERSION}" "Architecture=${architecture}"
             "Section=education" "Priority=optional")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 want)
    control_field(${name} value)
    if(NOT value STREQUAL want)
        fail("${name}: ${value}, not ${want}")
    endif()
endforeach()
control_field(Maintainer maintainer)
if(NOT maintainer MATCHES "^[^<]+ <[^@> ]+@[^@> ]+>$")
    fail("Maintainer is no name with an address: ${maintainer}")
endif()

# Depends: each entry is one package or alternatives; versions aside, by name.
control_field(Depends depends)
message(STATUS "Depends: ${depends}")
string(REPLACE ", " ";" entries "${depends}")
set(names)
set(bare_entries)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE " \\([^)]*\\)" "" bare "${entry}")
    list(APPEND bare_entries "${bare}")
    string(REPLACE " | " ";" alternatives "${bare}")
    list(APPEND names ${alternatives})
endforeach()
foreach(library libqt6core6 libqt6gui6 libqt6widgets6
                libavformat59 libavcodec59 libswscale6 libavutil57 fonts-wine ${TRANSLATIONS})
    if(NOT library IN_LIST bare_entries)
        fail("Depends does not name ${library}")
    endif()
endforeach()
if(NOT "${FONTS}" IN_LIST bare_entries)
    fail("Depends does not name the Japanese fonts as ${FONTS}")
endif()
file(STRINGS "${DEPS_LIST}" build_packages REGEX "^[a-z0-9]")
foreach(name IN LISTS names)
    if(name MATCHES "-dev$" OR (name IN_LIST build_packages AND NOT name MATCHES "^fonts-"
                                AND NOT name STREQUAL "${TRANSLATIONS}"))
        fail("Depends names ${name}, which only builds or tests")
    endif()
endforeach()

# The files: mode, owner and path, as dpkg-deb lists them.
execute_process(COMMAND dpkg-deb --contents "${deb}" OUTPUT_VARIABLE listing
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
set(got)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ([^ ]+) +[0-9]+ [^ ]+ [^ ]+ (.*)$")
        list(APPEND got "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}")
    endif()
endforeach()
file(STRINGS "${EXPECTED}" want REGEX "^[^#]")
foreach(line IN LISTS want)
    if(NOT line IN_LIST got)
        fail("missing or different: ${line}")
    endif()
endforeach()
foreach(line IN LISTS got)
    if(NOT line IN_LIST want)
        fail("not expected: ${line}")
    endif()
endforeach()

# Every installed program and the engine stripped of symbols.
file(REMOVE_RECURSE "${OUT}/root")
execute_process(COMMAND dpkg-deb --extract "${deb}" "${OUT}/root" COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE elves "${OUT}/root/usr/bin/*" "${OUT}/root/usr/lib/*.so")
foreach(elf IN LISTS elves)
    execute_process(COMMAND readelf --section-headers "${elf}" OUTPUT_VARIABLE sections
                    COMMAND_ERROR_IS_FATAL ANY)
    if(sections MATCHES "\\.symtab|\\.debug_")
        fail("not stripped: ${elf}")
    endif()
endforeach()

if(failed)
    message(FATAL_ERROR "the package is not as expected")
endif()
