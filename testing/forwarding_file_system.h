// A file system for tests that passes every request on to another one: the
// base of the test file systems that change only a few of them.
#ifndef TAVLORIX_TESTING_FORWARDING_FILE_SYSTEM_H_
#define TAVLORIX_TESTING_FORWARDING_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tavlorix {

class ForwardingFileSystem : public FileSystem {
 public:
  // *inner must outlive this file system and every file opened through it.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::unique_ptr<HostFile> OpenInput(const FullName& name) override {
    return inner_.OpenInput(name);
  }
  std::unique_ptr<HostFile> OpenOutput(const FullName& name) override {
    return inner_.OpenOutput(name);
  }
  std::unique_ptr<HostFile> OpenReplacement(const FullName& name) override {
    return inner_.OpenReplacement(name);
  }
  void RemoveLink(const FullName& name) override { inner_.RemoveLink(name); }
  std::unique_ptr<HostFile> OpenHostReplacement(const std::string& path) override {
    return inner_.OpenHostReplacement(path);
  }
  void ConfineLinks(const std::optional<FullName>& directory) override {
    inner_.ConfineLinks(directory);
  }
  std::vector<FullName> Match(const FullName& pattern) override { return inner_.Match(pattern); }
  void Delete(const FullName& name) override { inner_.Delete(name); }
  std::vector<DirEntry> List(const FullName& directory) override { return inner_.List(directory); }
  bool IsDirectory(const FullName& name) override { return inner_.IsDirectory(name); }
  WriteRefusal ProbeWrite(const FullName& name) override { return inner_.ProbeWrite(name); }
  bool WritesInPlaceUnstaged(const FullName& name) override {
    return inner_.WritesInPlaceUnstaged(name);
  }
  std::optional<ShortName> SeenAs(const FullName& directory, std::string_view host_name) override {
    return inner_.SeenAs(directory, host_name);
  }
  std::optional<std::time_t> ModifiedAt(const FullName& name) override {
    return inner_.ModifiedAt(name);
  }
  std::optional<std::uint64_t> SizeOf(const FullName& name) override { return inner_.SizeOf(name); }
  std::uint64_t FreeBytes() override { return inner_.FreeBytes(); }
  void ExpectInput(const std::vector<FullName>& names, std::size_t bytes, bool whole) override {
    inner_.ExpectInput(names, bytes, whole);
  }
  std::optional<std::string> HostPathOf(const FullName& name) override {
    return inner_.HostPathOf(name);
  }
  std::string ReadHostFile(const std::string& path) override { return inner_.ReadHostFile(path); }
  std::unique_ptr<HostFile> OpenNewHostFile(const std::string& path) override {
    return inner_.OpenNewHostFile(path);
  }
  bool HostEntryExists(const std::string& path) override { return inner_.HostEntryExists(path); }
  WriteRefusal ProbeHostDirectory(const std::string& directory) override {
    return inner_.ProbeHostDirectory(directory);
  }

 protected:
  FileSystem& inner_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_FORWARDING_FILE_SYSTEM_H_
