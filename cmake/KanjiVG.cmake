# Installs the pinned KanjiVG stroke data from the committed lock file into the build tree.
# npm runs again only when the lock file changes.
set(KANJIVG_PREFIX "${CMAKE_BINARY_DIR}/stroke-data")
set(KANJIVG_DIR "${KANJIVG_PREFIX}/node_modules/@madcat/kanjivg/dist/main")
file(SHA256 "${PROJECT_SOURCE_DIR}/package-lock.json" _lock_hash)
set(_stamp "${KANJIVG_PREFIX}/lock.sha256")
if(EXISTS "${_stamp}")
    file(READ "${_stamp}" _installed_hash)
endif()
if(NOT _installed_hash STREQUAL _lock_hash OR NOT EXISTS "${KANJIVG_DIR}/030a2.svg")
    find_program(NPM npm REQUIRED)
    file(MAKE_DIRECTORY "${KANJIVG_PREFIX}")
    configure_file("${PROJECT_SOURCE_DIR}/package.json" "${KANJIVG_PREFIX}/package.json" COPYONLY)
    configure_file("${PROJECT_SOURCE_DIR}/package-lock.json" "${KANJIVG_PREFIX}/package-lock.json"
                   COPYONLY)
    message(STATUS "Installing KanjiVG stroke data with npm ci")
    execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --ignore-scripts
                    WORKING_DIRECTORY "${KANJIVG_PREFIX}" RESULT_VARIABLE _npm_result)
    if(NOT _npm_result EQUAL 0)
        message(FATAL_ERROR "npm ci failed (${_npm_result})")
    endif()
    file(WRITE "${_stamp}" "${_lock_hash}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/package-lock.json")
