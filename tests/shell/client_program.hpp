#pragma once
// The client program that the real-program tests of the shell start; the build gives its path.

#include <filesystem>

inline const std::filesystem::path kClient = QLM_CLIENT;
