# Build options shared by every folder.
option(VQ_SANITIZE "Build with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer" OFF)
option(VQ_BUILD_BENCH "Build the benchmarks of bench/ (needs Google Benchmark)" OFF)
option(VQ_BUILD_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)
# CTest's switch: the product itself builds without GoogleTest when it is off.
option(BUILD_TESTING "Build the tests of tests/ (needs GoogleTest)" ON)

if(VQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()

# Links TARGET to each listed library that exists as a target in this build, so that a
# folder still builds while a layer below it is being written.
function(vq_link_existing target)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      target_link_libraries(${target} PUBLIC ${lib})
    endif()
  endforeach()
endfunction()

# A shared library of the product: versioned file name, and the major version as its ABI name.
function(vq_shared_library target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# A layer of the module (services, list frame, workspace): a static library linked into the
# module library, its symbols hidden there, so the module exports its entry and nothing else.
# Tests link the layer itself.
function(vq_module_layer target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()
