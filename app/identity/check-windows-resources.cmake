# Compiles one program's rc with windres to a COFF object, as a MinGW build links it, then reads
# the object back and checks that its icon (the bytes of ICON), version information (VERSION, the
# four numbers comma-separated, VERSION_STRING and the program's FILE_DESCRIPTION, INTERNAL_NAME
# and ORIGINAL_FILENAME) and manifest (named ASSEMBLY_NAME) all made it in. The files the rc
# names are looked up in RC_INCLUDE, folders separated by commas.
if(NOT WINDRES)
    message(FATAL_ERROR "x86_64-w64-mingw32-windres not found (package binutils-mingw-w64-x86-64)")
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
# The host compiler preprocesses, so no MinGW compiler is needed.
set(preprocess --preprocessor=${PREPROCESSOR} --preprocessor-arg=-E --preprocessor-arg=-xc
               --preprocessor-arg=-DRC_INVOKED)
string(REPLACE "," ";" include_dirs "${RC_INCLUDE}")
list(TRANSFORM include_dirs PREPEND "--include-dir=")

# Compiles <rc> and reads the object back as rc text into <var>.
function(compile_and_read_back rc name var)
    execute_process(COMMAND "${WINDRES}" ${preprocess} --input-format=rc --output-format=coff
                            ${include_dirs} -i "${rc}" -o "${OUT}/${name}.res.o"
                    WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "windres could not compile ${rc}")
    endif()
    execute_process(COMMAND "${WINDRES}" --input-format=coff --output-format=rc
                            -i "${OUT}/${name}.res.o" -o "${OUT}/${name}.readback.rc"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "windres could not read back its own object")
    endif()
    file(READ "${OUT}/${name}.readback.rc" text)
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The image data of the first icon in read-back rc text.
function(icon_data text var)
    if(NOT text MATCHES "1 3 /\\* RT_ICON \\*/\nBEGIN\n([^E]*)END")
        set(${var} "" PARENT_SCOPE)
        return()
    endif()
    set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

compile_and_read_back("${RC}" program readback)
# What windres makes of the icon file alone is what the program's icon must read back as.
file(WRITE "${OUT}/icon.rc" "1 ICON \"${ICON}\"\n")
compile_and_read_back("${OUT}/icon.rc" icon icon_readback)

set(failed FALSE)
function(expect what text)
    string(FIND "${readback}" "${text}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "missing ${what}: ${text}")
        set(failed TRUE PARENT_SCOPE)
    endif()
endfunction()

icon_data("${readback}" program_icon)
icon_data("${icon_readback}" expected_icon)
if(expected_icon STREQUAL "")
    message(FATAL_ERROR "windres made no icon of ${ICON}")
endif()
if(NOT program_icon STREQUAL expected_icon)
    message(SEND_ERROR "the program's first icon is not ${ICON}")
    set(failed TRUE)
endif()

expect("U.S. English resources" "LANGUAGE 9, 1")
# One 48 x 48 image with an 8-bit palette of 256 colours (stored as 0).
expect("48 x 48, 8-bit icon" [["\060\060\000\000", 1, 8,]])
string(REPLACE "," ", " version_numbers "${VERSION}")
expect("file version" "FILEVERSION ${version_numbers}")
expect("product version" "PRODUCTVERSION ${version_numbers}")
expect("English, code page 1252 strings" [[BLOCK "040904E4"]])
expect("translation" [[VALUE "Translation", 0x409, 1252]])
foreach(field IN ITEMS
        "FileVersion|${VERSION_STRING}" "ProductVersion|${VERSION_STRING}"
        "FileDescription|${FILE_DESCRIPTION}" "InternalName|${INTERNAL_NAME}"
        "OriginalFilename|${ORIGINAL_FILENAME}" "ProductName|Sumiro"
        "CompanyName|The Sumiro authors")
    string(REPLACE "|" ";" field "${field}")
    list(GET field 0 name)
    list(GET field 1 value)
    expect("${name}" "VALUE \"${name}\", \"${value}\"\n")
endforeach()
expect("manifest resource" "1 24 /* RT_MANIFEST */")
# windres doubles the quotes inside the manifest's text.
expect("manifest's name" "<assemblyIdentity type=\"\"win32\"\" name=\"\"${ASSEMBLY_NAME}\"\"")
expect("manifest's description" "<description>${FILE_DESCRIPTION}</description>")
expect("common controls 6" [[name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""]])
expect("per-monitor DPI awareness" ">PerMonitorV2, PerMonitor</dpiAwareness>")
if(failed)
    message(FATAL_ERROR "${RC} does not produce the expected resources")
endif()
