# Installs the build into a scratch prefix and checks where the programs, their manual pages and
# their desktop files land.
file(REMOVE_RECURSE "${PREFIX}")
# A DESTDIR from the caller's environment would send the files elsewhere.
unset(ENV{DESTDIR})
if(CONFIG)
    set(config --config "${CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()

set(failed FALSE)
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
string(REPLACE "," ";" IDS "${IDS}")
foreach(program IN LISTS PROGRAMS)
    foreach(installed "${BINDIR}/${program}" "${MANDIR}/man1/${program}.1.gz")
        if(NOT EXISTS "${PREFIX}/${installed}" OR IS_DIRECTORY "${PREFIX}/${installed}")
            message(SEND_ERROR "not installed: ${installed}")
            set(failed TRUE)
        endif()
    endforeach()
endforeach()

# The modules (the playback engine, the printing) where the program looks for them, relative to
# itself.
string(REPLACE "," ";" MODULES "${MODULES}")
foreach(module IN LISTS MODULES)
    if(NOT EXISTS "${PREFIX}/${BINDIR}/${module}")
        message(SEND_ERROR "not installed where the program finds it: ${BINDIR}/${module}")
        set(failed TRUE)
    endif()
endforeach()

# Installed path, then the file it must be a copy of (in SOURCE_DIR, or GENERATED_DIR for what the
# configure step writes), for each edition.
set(expected)
foreach(ID IN LISTS IDS)
    list(APPEND expected
        "${DATADIR}/applications/${ID}.desktop" "${SOURCE_DIR}/${ID}.desktop"
        "${DATADIR}/icons/hicolor/48x48/apps/${ID}.png" "${SOURCE_DIR}/${ID}.png"
        "${DATADIR}/icons/hicolor/scalable/apps/${ID}.svg" "${SOURCE_DIR}/${ID}.svg"
        "${DATADIR}/metainfo/${ID}.metainfo.xml" "${GENERATED_DIR}/${ID}.metainfo.xml")
endforeach()
while(expected)
    list(POP_FRONT expected installed source)
    if(NOT EXISTS "${PREFIX}/${installed}")
        message(SEND_ERROR "not installed: ${installed}")
        set(failed TRUE)
        continue()
    endif()
    file(SHA256 "${PREFIX}/${installed}" installed_hash)
    file(SHA256 "${source}" source_hash)
    if(NOT installed_hash STREQUAL source_hash)
        message(SEND_ERROR "${installed} is not a copy of ${source}")
        set(failed TRUE)
    endif()
endwhile()

# Across files: the metainfo's launchable must name a desktop entry that was installed beside it.
if(APPSTREAMCLI AND NOT failed)
    execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net "${PREFIX}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "appstreamcli validate-tree rejects the installed tree")
        set(failed TRUE)
    endif()
endif()

if(failed)
    message(FATAL_ERROR "the install tree is incomplete")
endif()
