# Included after project() in a cross build for Windows that runs its
# programs under wine: creates the build's wine prefix as part of the
# build. Setting up a prefix takes several seconds, longer than the time
# CTest allows for listing a test program's cases.
find_program(GROUPDEAL_WINESERVER NAMES wineserver wineserver-stable)
set(groupdeal_wine_ready "${CMAKE_BINARY_DIR}/wineprefix.ready")
add_custom_command(
    OUTPUT "${groupdeal_wine_ready}"
    # Each under a limit, so that a wine that hangs fails the build instead
    # of holding it.
    COMMAND timeout --kill-after=10 300 env "WINEPREFIX=${GROUPDEAL_WINEPREFIX}" WINEDEBUG=-all "${GROUPDEAL_WINE}" wineboot --init
    # The prefix's registry is on disk once the wine server has stopped.
    COMMAND timeout --kill-after=10 120 env "WINEPREFIX=${GROUPDEAL_WINEPREFIX}" "${GROUPDEAL_WINESERVER}" --wait
    COMMAND "${CMAKE_COMMAND}" -E touch "${groupdeal_wine_ready}"
    COMMENT "Setting up the wine prefix ${GROUPDEAL_WINEPREFIX}"
    VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS "${groupdeal_wine_ready}")
