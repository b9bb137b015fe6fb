#pragma once
// The current folder of targets whose readers take file names only: made
// once per process, in memory-backed storage where there is some, and
// removed at exit.
#include <cstddef>
#include <cstdint>
#include <string>

// Makes the folder on the first call and enters it.
void EnterFuzzFolder();
// Writes the bytes to a path relative to the folder, making its folders.
void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size);
void WriteFuzzFile(const std::string& path, const std::string& text);
