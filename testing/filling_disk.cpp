#include "testing/filling_disk.h"

#include <algorithm>
#include <utility>

namespace tavlorix {

namespace {

class FillingFile : public HostFile {
 public:
  FillingFile(FillingDisk& disk, std::string name, std::unique_ptr<HostFile> inner)
      : disk_(disk), name_(std::move(name)), inner_(std::move(inner)) {}
  std::size_t Read(char* buffer, std::size_t n) override { return inner_->Read(buffer, n); }
  std::size_t Write(const char* buffer, std::size_t n) override {
    std::size_t admitted = disk_.Admit(name_, n);
    return admitted == 0 ? 0 : inner_->Write(buffer, admitted);
  }
  void Truncate() override { inner_->Truncate(); }
  std::string HostPath() const override { return inner_->HostPath(); }
  void Finished() override { inner_->Finished(); }
  void Commit() override { inner_->Commit(); }

 private:
  FillingDisk& disk_;
  std::string name_;
  std::unique_ptr<HostFile> inner_;
};

}  // namespace

std::size_t FillingDisk::Admit(const std::string& file, std::size_t n) {
  std::size_t stored = room_ ? std::min(n, *room_) : n;
  if (refusal_ != 0 && stored < n) Raise(refusal_);
  if (room_) *room_ -= stored;
  writes.push_back({file, n, stored, where ? where() : Place{}});
  return stored;
}

std::unique_ptr<HostFile> FillingDisk::OpenOutput(const FullName& name) {
  return std::make_unique<FillingFile>(*this, name.ToString(), inner_.OpenOutput(name));
}

std::unique_ptr<HostFile> FillingDisk::OpenReplacement(const FullName& name) {
  return std::make_unique<FillingFile>(*this, name.ToString(), inner_.OpenReplacement(name));
}

std::unique_ptr<HostFile> FillingDisk::OpenHostReplacement(const std::string& path) {
  return std::make_unique<FillingFile>(*this, path, inner_.OpenHostReplacement(path));
}

std::unique_ptr<HostFile> FillingDisk::OpenNewHostFile(const std::string& path) {
  return std::make_unique<FillingFile>(*this, path, inner_.OpenNewHostFile(path));
}

}  // namespace tavlorix
