# The rules for the build settings, shared by the configure step (cmake/settings.cmake)
# and its tests (tests/unit/cloud/check_settings.cmake).

# tovi_check_dns_name(SETTING NAME): stops unless NAME is a lower-case DNS name of 1 to
# 253 characters in labels of 1 to 63 letters, digits and inner hyphens.
function(tovi_check_dns_name setting name)
  string(LENGTH "${name}" length)
  set(label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
  if(length GREATER 253 OR NOT name MATCHES "^(${label}\\.)*${label}$")
    message(FATAL_ERROR "${setting}: \"${name}\" is not a lower-case DNS name "
      "(letters a-z, digits and inner hyphens in dot-separated labels)")
  endif()
  string(REPLACE "." ";" labels "${name}")
  foreach(part IN LISTS labels)
    string(LENGTH "${part}" part_length)
    if(part_length GREATER 63)
      message(FATAL_ERROR "${setting}: the label \"${part}\" is longer than 63 characters")
    endif()
  endforeach()
endfunction()

# tovi_check_settings(ORIGIN DOMAIN): stops unless ORIGIN is "https://" and a lower-case
# host name (no port, path or trailing slash) and DOMAIN a lower-case DNS name.
function(tovi_check_settings origin domain)
  if(NOT origin MATCHES "^https://(.*)$")
    message(FATAL_ERROR "TOVI_SERVICE_ORIGIN: \"${origin}\" must start with \"https://\" "
      "followed by a host name, with no port, path or trailing slash")
  endif()
  tovi_check_dns_name(TOVI_SERVICE_ORIGIN "${CMAKE_MATCH_1}")
  tovi_check_dns_name(TOVI_FILE_HOST_DOMAIN "${domain}")
endfunction()
