# Third-party libraries, all from Debian packages (see scripts/setup).
# tovi_deps carries their include directories and link libraries to every target.
add_library(tovi_deps INTERFACE)

if(WIN32)
  # The cross compiler must not see the host's /usr/include, so the header-only
  # libraries (nlohmann-json, stb) are exposed through a folder of their own.
  set(header_dir ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${header_dir})
  foreach(lib nlohmann stb)
    if(NOT EXISTS ${header_dir}/${lib})
      file(CREATE_LINK /usr/include/${lib} ${header_dir}/${lib} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(tovi_deps SYSTEM INTERFACE ${header_dir})
  target_link_libraries(tovi_deps INTERFACE z gcrypt gpg-error ws2_32)
else()
  find_package(ZLIB REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(tovi_deps INTERFACE ZLIB::ZLIB nlohmann_json::nlohmann_json gcrypt gpg-error)
  target_include_directories(tovi_deps SYSTEM INTERFACE /usr/include/stb)
endif()
