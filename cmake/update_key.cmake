# Build-time setting TOVI_UPDATE_KEY: the public half of the update signing key, 44
# characters of standard base64 (32 bytes of Ed25519). Empty embeds no key: every
# update check then fails closed and nothing is downloaded. A key that is set is checked
# hard here, on the build machine, before the program may ever verify with it.
set(TOVI_UPDATE_KEY "" CACHE STRING
  "Ed25519 public key of the update signatures, 44 characters of standard base64; empty: no updates")

include(${CMAKE_CURRENT_LIST_DIR}/update_key_rules.cmake)
if(NOT TOVI_UPDATE_KEY STREQUAL "")
  tovi_check_update_key("${TOVI_UPDATE_KEY}" "${CMAKE_BINARY_DIR}")
endif()

configure_file(${CMAKE_SOURCE_DIR}/src/cloud/update_key.h.in
  ${TOVI_GENERATED_DIR}/cloud/update_key.h @ONLY)
