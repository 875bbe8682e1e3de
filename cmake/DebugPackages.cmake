# Run by CPack after it made the packages: mends the md5sums of each debug-symbols package (.ddeb).
# This CPack writes them with the absolute paths of its own work folder
# instead of the paths in the package, so dpkg --verify could not read them
# and packages made in two folders differed. Each .ddeb is taken apart, its
# md5sums given the package's paths, and put together again as CPack makes
# it (owner root, the time SOURCE_DATE_EPOCH, gzip -9n).
foreach(_ds_package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT _ds_package MATCHES "\\.ddeb$")
        continue()
    endif()
    set(_ds_work "${_ds_package}.mend")
    file(REMOVE_RECURSE "${_ds_work}")
    file(MAKE_DIRECTORY "${_ds_work}/control")
    # run(DIR COMMAND...): COMMAND in DIR, stopping CPack when it fails.
    macro(_ds_run dir)
        execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE _ds_status
                        ERROR_VARIABLE _ds_error)
        if(NOT _ds_status EQUAL 0)
            message(FATAL_ERROR "mending ${_ds_package}: ${ARGN} failed: ${_ds_error}")
        endif()
    endmacro()
    _ds_run("${_ds_work}" ar x "${_ds_package}")
    _ds_run("${_ds_work}/control" tar -xzf ../control.tar.gz)
    file(READ "${_ds_work}/control/md5sums" _ds_sums)
    string(REGEX REPLACE "  [^\n]*-dbgsym/" "  " _ds_sums "${_ds_sums}")
    file(WRITE "${_ds_work}/control/md5sums" "${_ds_sums}")
    _ds_run("${_ds_work}/control" tar --owner=0 --group=0 --numeric-owner --mtime=@$ENV{SOURCE_DATE_EPOCH}
            --mode=0644 -cf ../control.tar ./md5sums ./control)
    _ds_run("${_ds_work}" gzip -9nf control.tar)
    file(REMOVE "${_ds_package}")
    _ds_run("${_ds_work}" ar qcD "${_ds_package}" debian-binary control.tar.gz data.tar.gz)
    file(REMOVE_RECURSE "${_ds_work}")
endforeach()
