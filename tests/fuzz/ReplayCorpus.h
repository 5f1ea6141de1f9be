// The fuzz entry point linked into a replay test, and where its corpus lies.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The folder of the target's corpus (fuzz/corpus/TARGET), and the target's name.
extern const char* const ReplayCorpusFolder;
extern const char* const ReplayTargetName;
