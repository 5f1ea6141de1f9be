# Build options shared by every folder.
option(VQ_SANITIZE "Build with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer" OFF)
option(VQ_BUILD_BENCH "Build the benchmarks of bench/" OFF)
option(VQ_BUILD_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)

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
