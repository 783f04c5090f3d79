#pragma once
// mDataMod: small routines on lists of line numbers and of strings. Lists
// changed in place are the caller's own vectors.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarsivel {

void mDataMod_OpenThisModule();
// Lines of a text file (LF, CR or CR LF); 0 when path is empty or the file
// does not exist. Throws std::runtime_error when the file exists but cannot
// be opened or read (for example a folder).
int32_t mDataMod_CountTextFileLines(const std::filesystem::path& file);
void mDataMod_ExtractDuplicateInts(std::vector<int32_t>& values, std::vector<int32_t>& duplicates);
int32_t mDataMod_BoolToSign(bool value);
void mDataMod_ReverseStrArray(std::vector<std::string>& list);
void mDataMod_AppendStrArray(std::vector<std::string>& destination,
                             const std::vector<std::string>& source);
void mDataMod_IntArrayFromStrArray(std::vector<int32_t>& integers, std::vector<std::string>& strings);
void mDataMod_StrArrayFromIntArray(std::vector<std::string>& strings,
                                   const std::vector<int32_t>& integers);
void mDataMod_RemoveAdjacentDuplicates(std::vector<int32_t>& values);

} // namespace tarsivel
