# Common compile settings for every target of the project.
function(sumiro_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                           $<$<BOOL:${SUMIRO_WERROR}>:-Werror>)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_ASCII
                               QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH)
endfunction()
