# A kana table is one data file of rows (clip number, kana, clip name, reading): the program's
# table is generated from it and the clip build reads it, so the order is written once.

# Adds <target>, the C++ table of katakanatable.h over the rows of <data>. The rows are written
# into the target's own generated include at configure time; the data file stays on the target
# for sumiro_kana_rows.
function(sumiro_kana_table target data)
    cmake_path(ABSOLUTE_PATH data BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    add_library(${target} STATIC
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/katakanatable.cpp"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/katakanatable.h"
        "${generated}/kanarows.inc")
    set_target_properties(${target} PROPERTIES SUMIRO_KANA_DATA "${data}")
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_FUNCTION_LIST_DIR}"
                               PRIVATE "${generated}")
    target_link_libraries(${target} PUBLIC Qt6::Core)
    sumiro_target_defaults(${target})

    sumiro_kana_rows(${target} row)
    cmake_path(GET data FILENAME data_name)
    set(rows "// Generated from ${data_name} by the configure step.\n")
    foreach(n RANGE 1 ${row_COUNT})
        string(APPEND rows "{${n}, u'${row_${n}_KANA}', \"${row_${n}_NAME}\", "
                           "\"${row_${n}_READING}\"},\n")
    endforeach()
    file(CONFIGURE OUTPUT "${generated}/kanarows.inc" CONTENT "${rows}" @ONLY)
endfunction()

# Reads the rows of <table>'s data file into <prefix>_COUNT and, for row n, <prefix>_<n>_KANA,
# _CODE_POINT (lower-case hex, as KanjiVG names its files), _NAME (the clip name as written),
# _STORED (the name the clip is stored under, in capitals) and _READING. A malformed row stops
# the configure step, naming its line.
function(sumiro_kana_rows table prefix)
    get_target_property(data ${table} SUMIRO_KANA_DATA)
    if(NOT data)
        message(FATAL_ERROR "${table} is not a kana table")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${data}")
    file(STRINGS "${data}" lines ENCODING UTF-8)
    set(count 0)
    set(stored_names)
    foreach(line IN LISTS lines)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        math(EXPR count "${count} + 1")
        string(REPLACE "\t" ";" fields "${line}")
        list(LENGTH fields field_count)
        if(NOT field_count EQUAL 4)
            message(FATAL_ERROR "${data}: row ${count} has ${field_count} fields, not 4: ${line}")
        endif()
        list(GET fields 0 number)
        list(GET fields 1 kana)
        list(GET fields 2 name)
        list(GET fields 3 reading)
        if(NOT number STREQUAL count)
            message(FATAL_ERROR "${data}: row ${count} is numbered ${number}: ${line}")
        endif()
        if(NOT name MATCHES "^[A-Za-z]+$" OR NOT reading MATCHES "^[a-z]+$")
            message(FATAL_ERROR "${data}: row ${count}: names and readings are Latin letters")
        endif()
        # One character of three UTF-8 bytes (all kana are): decode its code point.
        string(HEX "${kana}" bytes)
        if(NOT bytes MATCHES "^e[0-9a-f][89ab][0-9a-f][89ab][0-9a-f]$")
            message(FATAL_ERROR "${data}: row ${count}: \"${kana}\" is not one kana")
        endif()
        string(SUBSTRING "${bytes}" 0 2 b0)
        string(SUBSTRING "${bytes}" 2 2 b1)
        string(SUBSTRING "${bytes}" 4 2 b2)
        math(EXPR code_point "((0x${b0} & 0x0f) << 12) | ((0x${b1} & 0x3f) << 6) | (0x${b2} & 0x3f)"
             OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" code_point "${code_point}")
        string(TOLOWER "${code_point}" code_point)
        string(TOUPPER "${name}" stored)
        if(stored IN_LIST stored_names)
            message(FATAL_ERROR "${data}: row ${count}: a second clip stored as ${stored}")
        endif()
        list(APPEND stored_names "${stored}")
        set(${prefix}_${count}_KANA "${kana}" PARENT_SCOPE)
        set(${prefix}_${count}_CODE_POINT "${code_point}" PARENT_SCOPE)
        set(${prefix}_${count}_NAME "${name}" PARENT_SCOPE)
        set(${prefix}_${count}_STORED "${stored}" PARENT_SCOPE)
        set(${prefix}_${count}_READING "${reading}" PARENT_SCOPE)
    endforeach()
    set(${prefix}_COUNT ${count} PARENT_SCOPE)
endfunction()
