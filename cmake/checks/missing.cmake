# The test of a check whose tool was not found when the build was
# configured: it fails, saying so, rather than going missing.
#   cmake -DWHAT=<check> -DTOOL=<program> -DPACKAGE=<Debian package> -P missing.cmake
message(FATAL_ERROR "${WHAT}: ${TOOL} was not found when this build was configured "
                    "(Debian package ${PACKAGE}; ./dev installs it); reconfigure after installing it")
