# Common compile settings for every target of the project.
function(sumiro_target_defaults target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /utf-8 $<$<BOOL:${SUMIRO_WERROR}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                               $<$<BOOL:${SUMIRO_WERROR}>:-Werror>)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_ASCII
                               QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH)
endfunction()
