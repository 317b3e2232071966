# The rule for the update signing key, shared by the configure step
# (cmake/update_key.cmake) and its tests (tests/unit/cloud/check_update_key.cmake).

# tovi_check_update_key(KEY WORKDIR): stops unless KEY is 44 characters of canonical
# standard base64 of an Ed25519 public key that the build machine's libgcrypt can verify
# with (a point of the curve outside the small subgroup). The checker is built in
# WORKDIR with the host's C compiler.
function(tovi_check_update_key key workdir)
  string(LENGTH "${key}" key_length)
  if(NOT key_length EQUAL 44)
    message(FATAL_ERROR "TOVI_UPDATE_KEY: expected 44 characters, got ${key_length}")
  endif()
  # 32 bytes: 42 free characters, one that carries 4 bits (two zero bits follow), "=".
  if(NOT key MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
    message(FATAL_ERROR "TOVI_UPDATE_KEY: \"${key}\" is not 32 bytes of canonical "
      "standard base64")
  endif()

  find_program(TOVI_HOST_CC NAMES cc gcc REQUIRED)
  set(checker ${workdir}/check_update_key)
  execute_process(
    COMMAND ${TOVI_HOST_CC} -O1 -o ${checker} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_update_key.c
            -lgcrypt -lgpg-error
    RESULT_VARIABLE built ERROR_VARIABLE build_errors)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "TOVI_UPDATE_KEY: the key checker did not build:\n${build_errors}")
  endif()
  execute_process(COMMAND ${checker} ${key}
    RESULT_VARIABLE checked ERROR_VARIABLE why OUTPUT_QUIET)
  if(NOT checked EQUAL 0)
    string(STRIP "${why}" why)
    if(NOT checked MATCHES "^[0-9]+$")
      set(why "libgcrypt aborts on it: ${why}")
    endif()
    message(FATAL_ERROR "TOVI_UPDATE_KEY: \"${key}\" is not a usable Ed25519 public key "
      "(${why})")
  endif()
endfunction()
