// What the harnesses share: a private content folder (a copy of the shipped content, so
// every reference of a fuzzed file can resolve), writing a file, and quiet logging.
#pragma once

#include <cstddef>
#include <cstdint>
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

/// Keeps log lines off the terminal for the whole run: a harness feeds bad files by design.
void QuietLog();

}  // namespace fuzz
