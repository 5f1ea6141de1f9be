# The fuzz targets and the libraries each entry point fuzz/<target>.cpp links. Read by
# fuzz/CMakeLists.txt (the libFuzzer builds) and by tests/fuzz_replay (the same entry points
# replaying their corpora in the plain suite).
set(VQ_FUZZ_TARGETS record_set_xml column_spec look_field decrypt_text server_request ini_value ini_write)

function(vq_fuzz_target_libraries target out)
  set(module vq_listframe vq_services)
  if(target STREQUAL "record_set_xml")
    set(libs vq_data)
  elseif(target STREQUAL "column_spec" OR target STREQUAL "look_field")
    set(libs ${module} vq_grid vq_ui vq_data vq_hostlib)
  elseif(target STREQUAL "decrypt_text")
    set(libs ${module} vq_crypto)
  elseif(target STREQUAL "server_request")
    set(libs vq_server vq_data vq_hostlib)
  elseif(target STREQUAL "ini_value" OR target STREQUAL "ini_write")
    set(libs vq_hostlib)
  else()
    message(FATAL_ERROR "unknown fuzz target ${target}")
  endif()
  set(${out} ${libs} Qt6::Widgets PARENT_SCOPE)
endfunction()
