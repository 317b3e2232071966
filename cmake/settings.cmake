# Build-time settings: where the account service and the file host live. The defaults
# name the reserved ".example" domain, so a build without settings talks to nobody and
# its account features simply fail, as they do when the service is unreachable.
set(TOVI_SERVICE_ORIGIN "https://tovimere.example" CACHE STRING
  "The account service's origin: https:// and a lower-case host name, no port, no trailing slash")
set(TOVI_FILE_HOST_DOMAIN "files.tovimere.example" CACHE STRING
  "The file host's DNS domain (lower case); downloads come only from its sub-hosts")

# tovi_check_dns_name(SETTING NAME): stops the configure unless NAME is a lower-case DNS
# name of 1 to 253 characters in labels of 1 to 63 letters, digits and inner hyphens.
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

if(NOT TOVI_SERVICE_ORIGIN MATCHES "^https://(.*)$")
  message(FATAL_ERROR "TOVI_SERVICE_ORIGIN: \"${TOVI_SERVICE_ORIGIN}\" must start with "
    "\"https://\" followed by a host name, with no port, path or trailing slash")
endif()
tovi_check_dns_name(TOVI_SERVICE_ORIGIN "${CMAKE_MATCH_1}")
tovi_check_dns_name(TOVI_FILE_HOST_DOMAIN "${TOVI_FILE_HOST_DOMAIN}")

set(TOVI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/cloud/settings.h.in
  ${TOVI_GENERATED_DIR}/cloud/settings.h @ONLY)
