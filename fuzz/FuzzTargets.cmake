# The fuzz targets and the libraries each entry point fuzz/<target>.cpp links. Read by
# fuzz/CMakeLists.txt (the libFuzzer builds) and by tests/fuzz (the same entry points
# replaying their corpora in the plain suite).
# One line: scripts/fuzz reads the list from it.
set(VQ_FUZZ_TARGETS record_set_xml column_spec look_field decrypt_text server_request ini_value ini_write param_key_file stored_value ole_date vqserver_arguments vqhost_arguments xml_operator)
# The network service's request decoding, where the service is built.
if(TARGET vq_daemon)
  list(APPEND VQ_FUZZ_TARGETS service_request)
endif()

function(vq_fuzz_target_libraries target out)
  set(module vq_listframe vq_services)
  if(target STREQUAL "record_set_xml")
    set(libs vq_data)
  elseif(target STREQUAL "column_spec" OR target STREQUAL "look_field")
    set(libs ${module} vq_grid vq_ui vq_data vq_hostlib)
  elseif(target STREQUAL "decrypt_text")
    set(libs ${module} vq_crypto)
  elseif(target STREQUAL "server_request" OR target STREQUAL "stored_value" OR target STREQUAL "ole_date")
    set(libs vq_server vq_data vq_hostlib)
  elseif(target STREQUAL "vqserver_arguments")
    set(libs vq_server_cli vq_server vq_data vq_hostlib)
  elseif(target STREQUAL "param_key_file")
    set(libs vq_crypto)
  elseif(target STREQUAL "service_request")
    set(libs vq_daemon)
  elseif(target STREQUAL "ini_value" OR target STREQUAL "ini_write" OR target STREQUAL "xml_operator"
         OR target STREQUAL "vqhost_arguments")
    set(libs vq_hostlib)
  else()
    message(FATAL_ERROR "unknown fuzz target ${target}")
  endif()
  set(${out} ${libs} Qt6::Widgets PARENT_SCOPE)
endfunction()

# Sources a target builds in beside its entry point, and the folders they need: code of an
# executable (the host's command line) or of the tests' support (the switch invariants).
function(vq_fuzz_target_sources target sources_out includes_out)
  set(sources "")
  set(includes "")
  if(target STREQUAL "server_request")
    set(sources ${CMAKE_SOURCE_DIR}/tests/server/support/SwitchInvariants.cpp)
    set(includes ${CMAKE_SOURCE_DIR}/tests/server/support)
  elseif(target STREQUAL "vqhost_arguments")
    set(sources ${CMAKE_SOURCE_DIR}/host/app/HostOptions.cpp)
    set(includes ${CMAKE_SOURCE_DIR}/host/app)
  endif()
  set(${sources_out} ${sources} PARENT_SCOPE)
  set(${includes_out} ${includes} PARENT_SCOPE)
endfunction()
