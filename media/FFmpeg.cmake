# The engine's FFmpeg on Linux: the version of the system's own (Debian's source package of the
# installed libavcodec-dev), built with only what plays our clips and linked into the module.
# Debian's shared libraries link over a hundred others (encoders, network protocols, renderers),
# all loaded with them and costing memory and start-up work, for the three components it uses.
include(ExternalProject)
# FFmpeg's x86 assembly, as in Debian's libraries: without it the colour conversion rounds
# differently, by a level or two in most of a frame's pixels.
find_program(SUMIRO_NASM nasm REQUIRED)

execute_process(COMMAND dpkg-query -W -f=\${Version} libavcodec-dev
                OUTPUT_VARIABLE _ffmpeg_debian_version RESULT_VARIABLE _ffmpeg_query)
if(NOT _ffmpeg_query EQUAL 0)
    message(FATAL_ERROR "libavcodec-dev is not installed: its source package is the engine's")
endif()
# 7:5.1.9-0+deb12u1 unpacks as ffmpeg-5.1.9.
string(REGEX REPLACE "^([0-9]+:)?([^-]+)-.*$" "\\2" _ffmpeg_upstream "${_ffmpeg_debian_version}")
file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/ffmpeg-options.txt" _ffmpeg_options REGEX "^--")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_SOURCE_DIR}/ffmpeg-options.txt")

set(_ffmpeg_dir "${CMAKE_BINARY_DIR}/ffmpeg")
set(_ffmpeg_install "${_ffmpeg_dir}/install")
set(_ffmpeg_libraries)
set(_ffmpeg_headers)
foreach(library IN ITEMS avformat avcodec swscale avutil)
    list(APPEND _ffmpeg_libraries "${_ffmpeg_install}/lib/lib${library}.a")
    list(APPEND _ffmpeg_headers "${_ffmpeg_install}/include/lib${library}/version.h")
endforeach()
ExternalProject_Add(ffmpeg_engine_build
    PREFIX "${_ffmpeg_dir}"
    SOURCE_DIR "${_ffmpeg_dir}/src/ffmpeg-${_ffmpeg_upstream}"
    INSTALL_DIR "${_ffmpeg_install}"
    DOWNLOAD_COMMAND "${PROJECT_SOURCE_DIR}/scripts/debian-source.sh" ffmpeg
                     "${_ffmpeg_debian_version}" "${_ffmpeg_dir}/src"
    # PIC, for the module; no debug information, which nothing reads.
    CONFIGURE_COMMAND <SOURCE_DIR>/configure --prefix=<INSTALL_DIR> --enable-static
                      --disable-shared --enable-pic --disable-debug ${_ffmpeg_options}
    # Installed in the build step, whose products ninja looks at again when it ends: a new build
    # of FFmpeg then compiles and links the engine again in the same run.
    BUILD_COMMAND make -j2 COMMAND make install
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${_ffmpeg_libraries} ${_ffmpeg_headers}
    LOG_DOWNLOAD ON LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)

find_package(Threads REQUIRED)
add_library(ffmpeg_engine INTERFACE)
target_include_directories(ffmpeg_engine SYSTEM INTERFACE "${_ffmpeg_install}/include")
target_link_libraries(ffmpeg_engine INTERFACE ${_ffmpeg_libraries} Threads::Threads m atomic)
add_dependencies(ffmpeg_engine ffmpeg_engine_build)
