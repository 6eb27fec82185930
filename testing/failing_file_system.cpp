#include "testing/failing_file_system.h"

#include <algorithm>
#include <utility>

#include "common/error.h"

namespace tavlorix {

// A host file of the inner file system whose requests go through the plans of
// the file system that opened it.
class FailingHostFile : public HostFile {
 public:
  FailingHostFile(FailingFileSystem& owner, std::unique_ptr<HostFile> inner)
      : owner_(owner), inner_(std::move(inner)) {}

  std::size_t Read(char* buffer, std::size_t n) override {
    ++owner_.counts_.reads;
    return inner_->Read(buffer, n);
  }

  std::size_t Write(const char* buffer, std::size_t n) override {
    std::size_t passed = owner_.BeforeWrite(n);
    std::size_t stored = inner_->Write(buffer, passed);
    return std::min(stored, passed);
  }

  void Truncate() override {
    owner_.BeforeTruncate();
    inner_->Truncate();
  }

  std::string HostPath() const override { return inner_->HostPath(); }
  std::int64_t Modified() const override { return inner_->Modified(); }
  void Finished() override {
    ++owner_.counts_.finished;
    inner_->Finished();
  }
  void Commit() override { inner_->Commit(); }

 private:
  FailingFileSystem& owner_;
  std::unique_ptr<HostFile> inner_;
};

void FailingFileSystem::ShortWrite(int nth, std::size_t stored) {
  short_write_ = {nth, 0, stored};
}

void FailingFileSystem::RefuseWrite(int nth, int error) {
  refused_write_ = {nth, error, 0};
}

void FailingFileSystem::RefuseTruncate(int nth, int error) {
  refused_truncate_ = {nth, error, 0};
}

void FailingFileSystem::RefuseDelete(std::string full_name, int error) {
  refused_delete_ = std::move(full_name);
  delete_error_ = error;
}

std::unique_ptr<HostFile> FailingFileSystem::OpenInput(const FullName& name) {
  ++counts_.open_input;
  RaiseIfOpenRefused();
  return std::make_unique<FailingHostFile>(*this, inner_.OpenInput(name));
}

std::unique_ptr<HostFile> FailingFileSystem::OpenOutput(const FullName& name) {
  ++counts_.open_output;
  RaiseIfOpenRefused();
  return std::make_unique<FailingHostFile>(*this, inner_.OpenOutput(name));
}

std::unique_ptr<HostFile> FailingFileSystem::OpenReplacement(const FullName& name) {
  ++counts_.open_output;
  RaiseIfOpenRefused();
  return std::make_unique<FailingHostFile>(*this, inner_.OpenReplacement(name));
}

std::vector<FullName> FailingFileSystem::Match(const FullName& pattern) {
  ++counts_.matches;
  return inner_.Match(pattern);
}

void FailingFileSystem::Delete(const FullName& name) {
  ++counts_.deletes;
  if (delete_error_ != 0 && name.ToString() == refused_delete_) Raise(delete_error_);
  inner_.Delete(name);
}

bool FailingFileSystem::Due(Planned& plan) {
  if (plan.nth == 0) return false;
  return --plan.nth == 0;
}

void FailingFileSystem::RaiseIfOpenRefused() {
  if (open_error_ != 0) Raise(std::exchange(open_error_, 0));
}

std::size_t FailingFileSystem::BeforeWrite(std::size_t n) {
  ++counts_.writes;
  write_sizes_.push_back(n);
  if (Due(refused_write_)) Raise(refused_write_.error);
  if (Due(short_write_)) return std::min(n, short_write_.stored);
  return n;
}

void FailingFileSystem::BeforeTruncate() {
  ++counts_.truncates;
  if (Due(refused_truncate_)) Raise(refused_truncate_.error);
}

}  // namespace tavlorix
