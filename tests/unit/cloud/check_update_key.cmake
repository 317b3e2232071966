# cmake -DKEY=... -DWORKDIR=... -P check_update_key.cmake: applies the update key's rule
# to one value, as the configure step does.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/update_key_rules.cmake)
tovi_check_update_key("${KEY}" "${WORKDIR}")
message(STATUS "update key accepted")
