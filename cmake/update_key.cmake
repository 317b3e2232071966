# Build-time setting TOVI_UPDATE_KEY: the public half of the update signing key, 44
# characters of standard base64 (32 bytes of Ed25519). Empty embeds no key: every
# update check then fails closed and nothing is downloaded. A key that is set is checked
# hard here, on the build machine, before the program may ever verify with it.
set(TOVI_UPDATE_KEY "" CACHE STRING
  "Ed25519 public key of the update signatures, 44 characters of standard base64; empty: no updates")

if(NOT TOVI_UPDATE_KEY STREQUAL "")
  # 32 bytes: 42 free characters, one that carries 4 bits (two zero bits follow), "=".
  if(NOT TOVI_UPDATE_KEY MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
    message(FATAL_ERROR "TOVI_UPDATE_KEY: \"${TOVI_UPDATE_KEY}\" is not 32 bytes of "
      "canonical standard base64")
  endif()
  string(LENGTH "${TOVI_UPDATE_KEY}" key_length)
  if(NOT key_length EQUAL 44)
    message(FATAL_ERROR "TOVI_UPDATE_KEY: expected 44 characters, got ${key_length}")
  endif()

  # The host's libgcrypt decides whether the key is a usable Ed25519 point.
  find_program(TOVI_HOST_CC NAMES cc gcc REQUIRED)
  set(checker ${CMAKE_BINARY_DIR}/check_update_key)
  execute_process(
    COMMAND ${TOVI_HOST_CC} -O1 -o ${checker} ${CMAKE_SOURCE_DIR}/cmake/check_update_key.c
            -lgcrypt -lgpg-error
    RESULT_VARIABLE built ERROR_VARIABLE build_errors)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "TOVI_UPDATE_KEY: the key checker did not build:\n${build_errors}")
  endif()
  execute_process(COMMAND ${checker} ${TOVI_UPDATE_KEY}
    RESULT_VARIABLE checked ERROR_VARIABLE why OUTPUT_QUIET)
  if(NOT checked EQUAL 0)
    string(STRIP "${why}" why)
    if(NOT checked MATCHES "^[0-9]+$")
      set(why "libgcrypt aborts on it: ${why}")
    endif()
    message(FATAL_ERROR "TOVI_UPDATE_KEY: \"${TOVI_UPDATE_KEY}\" is not a usable Ed25519 "
      "public key (${why})")
  endif()
endif()

configure_file(${CMAKE_SOURCE_DIR}/src/cloud/update_key.h.in
  ${TOVI_GENERATED_DIR}/cloud/update_key.h @ONLY)
