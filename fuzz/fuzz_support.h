// What the harnesses share: a private content folder (a copy of the shipped content, so
// every reference of a fuzzed file can resolve), writing a file, and quiet logging.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// A copy of the shipped content in a new temporary folder, made on first use and
/// removed when the process ends; the resource store reads from it.
const std::string& ContentCopy();

void WriteFile(const std::string& path, std::string_view bytes);

/// The input split at each "\n@@\n" into at most `parts` pieces (the last takes the rest).
std::vector<std::string_view> Split(const std::uint8_t* data, std::size_t size, std::size_t parts);

/// Readies the resource store for a harness: registers the game's types, points the
/// store at the content copy and makes a first world (loaders and asset types register
/// with it, and it lives for the run). The paths, under "resources/Fuzz/", of `names`.
std::vector<std::string> FuzzResources(std::initializer_list<const char*> names);

/// Writes each part of the input (split at "\n@@\n") to its file, and "" to the files
/// past the last part; the resource store is then emptied, so every file is read anew.
void WriteParts(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& files);

/// Keeps log lines off the terminal for the whole run: a harness feeds bad files by design.
void QuietLog();

}  // namespace fuzz
