# Compiles sumiro.rc with windres to a COFF object, as a MinGW build links it, then reads the
# object back and checks that the icon, version information (VERSION, the four numbers
# comma-separated, and VERSION_STRING) and manifest all made it in. The files the rc names are
# looked up in RC_INCLUDE.
if(NOT WINDRES)
    message(FATAL_ERROR "x86_64-w64-mingw32-windres not found (package binutils-mingw-w64-x86-64)")
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
# The host compiler preprocesses, so no MinGW compiler is needed.
set(preprocess --preprocessor=${PREPROCESSOR} --preprocessor-arg=-E --preprocessor-arg=-xc
               --preprocessor-arg=-DRC_INVOKED)
execute_process(COMMAND "${WINDRES}" ${preprocess} --input-format=rc --output-format=coff
                        --include-dir=${RC_INCLUDE} -i "${RC}" -o "${OUT}/sumiro.res.o"
                WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres could not compile ${RC}")
endif()
execute_process(COMMAND "${WINDRES}" --input-format=coff --output-format=rc
                        -i "${OUT}/sumiro.res.o" -o "${OUT}/readback.rc"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres could not read back its own object")
endif()
file(READ "${OUT}/readback.rc" readback)

set(failed FALSE)
function(expect what text)
    string(FIND "${readback}" "${text}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "missing ${what}: ${text}")
        set(failed TRUE PARENT_SCOPE)
    endif()
endfunction()

expect("U.S. English resources" "LANGUAGE 9, 1")
# One 48 x 48 image with an 8-bit palette of 256 colours (stored as 0).
expect("48 x 48, 8-bit icon" [["\060\060\000\000", 1, 8,]])
string(REPLACE "," ", " version_numbers "${VERSION}")
expect("file version" "FILEVERSION ${version_numbers}")
expect("product version" "PRODUCTVERSION ${version_numbers}")
expect("English, code page 1252 strings" [[BLOCK "040904E4"]])
expect("file version string" "VALUE \"FileVersion\", \"${VERSION_STRING}\"")
expect("product version string" "VALUE \"ProductVersion\", \"${VERSION_STRING}\"")
expect("file description" [[VALUE "FileDescription", "Sumiro"]])
expect("product name" [[VALUE "ProductName", "Sumiro"]])
expect("translation" [[VALUE "Translation", 0x409, 1252]])
expect("manifest resource" "1 24 ")
expect("manifest content" "Microsoft.Windows.Common-Controls")
if(failed)
    message(FATAL_ERROR "sumiro.rc does not produce the expected resources")
endif()
