# Build-time settings: where the account service and the file host live. The defaults
# name the reserved ".example" domain, so a build without settings talks to nobody and
# its account features simply fail, as they do when the service is unreachable.
set(TOVI_SERVICE_ORIGIN "https://tovimere.example" CACHE STRING
  "The account service's origin: https:// and a lower-case host name, no port, no trailing slash")
set(TOVI_FILE_HOST_DOMAIN "files.tovimere.example" CACHE STRING
  "The file host's DNS domain (lower case); downloads come only from its sub-hosts")

include(${CMAKE_CURRENT_LIST_DIR}/settings_rules.cmake)
tovi_check_settings("${TOVI_SERVICE_ORIGIN}" "${TOVI_FILE_HOST_DOMAIN}")

set(TOVI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/cloud/settings.h.in
  ${TOVI_GENERATED_DIR}/cloud/settings.h @ONLY)
