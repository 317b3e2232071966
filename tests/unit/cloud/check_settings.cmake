# cmake -DORIGIN=... -DDOMAIN=... -P check_settings.cmake: applies the build settings'
# rules to one pair of values, as the configure step does.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/settings_rules.cmake)
tovi_check_settings("${ORIGIN}" "${DOMAIN}")
message(STATUS "settings accepted")
