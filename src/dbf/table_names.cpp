#include "dbf/table_names.h"

#include "platform/dos_names.h"

namespace tabvert::dbf {
namespace {

constexpr std::size_t kLongestPattern = 78;

// The names that match the pattern, in directory order; none for a pattern the listing does
// not take.
platform::Result<std::vector<std::string>> ReadMatches(platform::FileSystem& files,
                                                       std::string_view pattern) {
  if (pattern.empty() || pattern.size() > kLongestPattern) return std::vector<std::string>();
  return files.ListMatches(pattern);
}

}  // namespace

// No separator is added: "DATA" would give "DATA*.DBF", which matches names beginning with DATA
// instead of the directory's contents.
std::string SearchPatternFor(std::string_view data_path) {
  return std::string(data_path) + "*.DBF";
}

TableNames NamesOf(std::string_view data_path, std::string_view name) {
  TableNames names;
  names.TableFile = std::string(data_path) + std::string(name);
  names.BasePath = std::string(data_path) + std::string(platform::WithoutExtension(name));
  names.OutputName = names.BasePath + ".KRV";
  return names;
}

std::string SpelledAsOnDisk(platform::FileSystem& files, std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  std::string spelled(path);
  // The name as the directory spells it, found as every name is.
  if (const platform::Result<platform::FileSystem::Found> found = files.Find(path);
      found && found->entry.kind == platform::EntryKind::kRegularFile) {
    const std::size_t found_start = found->path.find_last_of("/\\");
    spelled.replace(name_start, std::string::npos,
                    found->path.substr(found_start == std::string::npos ? 0 : found_start + 1));
  }
  return spelled;
}

TableNames NamesForPath(platform::FileSystem& files, std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t name_start = separator == std::string_view::npos ? 0 : separator + 1;
  return NamesOf(path.substr(0, name_start), SpelledAsOnDisk(files, path).substr(name_start));
}

std::array<std::string, 2> CompanionNames(std::string_view base_path) {
  return {std::string(base_path) + ".LOG", std::string(base_path) + ".NOT"};
}

platform::Result<std::vector<std::string>> ListTables(platform::FileSystem& files,
                                                      std::string_view data_path) {
  return ReadMatches(files, SearchPatternFor(data_path));
}

}  // namespace tabvert::dbf
