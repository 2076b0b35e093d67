#include "platform/lp_device_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/write_all.h"

namespace tabvert::platform {
namespace {

constexpr const char* kLpDevices[] = {"/dev/usb/lp0", "/dev/lp0"};

// A printer that takes no byte for this long is given up on, so that the program does not
// hang on a printer switched off in the middle of a page.
constexpr std::chrono::seconds kStallLimit{20};
constexpr std::chrono::milliseconds kRetryPause{50};

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Without O_NONBLOCK the parallel-port driver may refuse to open a printer that is off line,
// and a write to a stalled printer would block the program.
int OpenDevice(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

std::uint8_t PcStatusFromLpStatus(int kernel_status) {
  const int status_lines =
      kernel_status & (LP_PBUSY | LP_PACK | LP_POUTPA | LP_PSELECD | LP_PERRORP);
  return static_cast<std::uint8_t>(status_lines ^ (LP_PACK | LP_PERRORP));
}

PrinterFound ProbeLpDevice(const std::string& path) {
  PrinterFound found{kPrinterNotReadyStatus, [path](std::span<const std::uint8_t> job) {
                       return WriteToLpDevice(path, job);
                     }};
  const Descriptor device(OpenDevice(path));
  int kernel_status = 0;
  if (device.get() >= 0 && ioctl(device.get(), LPGETSTATUS, &kernel_status) == 0) {
    found.status = PcStatusFromLpStatus(kernel_status);
  }
  return found;
}

Result<void> WriteToLpDevice(const std::string& path, std::span<const std::uint8_t> job) {
  const Descriptor device(OpenDevice(path));
  if (device.get() < 0) {
    return SystemError(errno, path);
  }
  // A stalled printer gets a short pause between tries, until it has taken nothing for too long.
  auto stalled_since = std::chrono::steady_clock::now();
  bool stopped = false;
  const int code = WriteAll(device.get(), job.data(), job.size(), [&](int /*code*/, int in_a_row) {
    const auto now = std::chrono::steady_clock::now();
    if (in_a_row == 1) stalled_since = now;
    if (now - stalled_since > kStallLimit) {
      stopped = true;
      return false;
    }
    std::this_thread::sleep_for(kRetryPause);
    return true;
  });
  if (stopped) return Error{0, "the printer stopped taking the page", {}};
  if (code != 0) return SystemError(code, path);
  return {};
}

std::optional<PrinterFound> FindLpDevice() {
  for (const char* path : kLpDevices) {
    struct stat info {};
    if (stat(path, &info) == 0 && S_ISCHR(info.st_mode)) {
      return ProbeLpDevice(path);
    }
  }
  return std::nullopt;
}

}  // namespace tabvert::platform
