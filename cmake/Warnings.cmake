# ds_warnings(target): the project's warning set, errors when DS_WERROR is on.
function(ds_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(DS_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
