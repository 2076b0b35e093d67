#include "platform/cups_printer.h"

#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tabvert::platform {
namespace {

constexpr std::string_view kPrinterStateStopped = "5";

// A scheduler that takes the connection and never answers would otherwise hold the program
// for a minute per request; each readiness test and each job gets this long in all.
constexpr std::chrono::milliseconds kSchedulerBudget{5000};
constexpr double kWaitSlice = 0.25;  // seconds between looks at the budget

using Clock = std::chrono::steady_clock;

// A connection to the scheduler whose every wait ends at one deadline.
class SchedulerConnection {
 public:
  SchedulerConnection() : deadline_(Clock::now() + kSchedulerBudget) {
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(kSchedulerBudget.count()), nullptr);
    if (http_ != nullptr) httpSetTimeout(http_, kWaitSlice, &SchedulerConnection::GoOn, this);
  }
  ~SchedulerConnection() {
    if (http_ != nullptr) httpClose(http_);
  }
  SchedulerConnection(const SchedulerConnection&) = delete;
  SchedulerConnection& operator=(const SchedulerConnection&) = delete;

  http_t* get() const { return http_; }

 private:
  // Called by libcups when a wait runs out: 1 waits once more, 0 gives up.
  static int GoOn(http_t*, void* user) {
    return Clock::now() < static_cast<SchedulerConnection*>(user)->deadline_ ? 1 : 0;
  }

  Clock::time_point deadline_;
  http_t* http_ = nullptr;
};

std::string LastSchedulerError(std::string_view fallback) {
  const char* reason = cupsLastErrorString();
  std::string text = reason != nullptr && *reason != '\0' ? reason : std::string(fallback);
  // When the scheduler cannot be reached the reason is only the error of the connection
  // ("No such file or directory"), which says nothing without its subject.
  const ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    text = "scheduler: " + text;
  }
  return text;
}

// One raw job, so that the scheduler hands the bytes to the device untouched.
std::string SubmitRawJob(const std::string& destination, std::span<const std::uint8_t> job) {
  const SchedulerConnection connection;
  http_t* const http = connection.get();
  if (http == nullptr) return std::string("scheduler: ") + std::strerror(errno);
  const int job_id = cupsCreateJob(http, destination.c_str(), "Tabvert screen print", 0, nullptr);
  if (job_id == 0) {
    return LastSchedulerError("the print scheduler refused the job");
  }
  if (cupsStartDocument(http, destination.c_str(), job_id, "screen", CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    std::string reason = LastSchedulerError("the print scheduler refused the page");
    cupsCancelJob2(http, destination.c_str(), job_id, 0);
    return reason;
  }
  const bool written = cupsWriteRequestData(http, reinterpret_cast<const char*>(job.data()),
                                            job.size()) == HTTP_STATUS_CONTINUE;
  const std::string write_reason =
      written ? std::string() : LastSchedulerError("the page could not be sent");
  const bool finished = cupsFinishDocument(http, destination.c_str()) == IPP_STATUS_OK;
  if (!written || !finished) {
    std::string reason =
        written ? LastSchedulerError("the print scheduler did not take the page") : write_reason;
    // A job left without its document would wait in the queue until the scheduler gives up.
    cupsCancelJob2(http, destination.c_str(), job_id, 0);
    return reason;
  }
  return {};
}

}  // namespace

std::optional<PrinterFound> FindSchedulerDefault() {
  const SchedulerConnection connection;
  if (connection.get() == nullptr) return std::nullopt;
  cups_dest_t* destination = cupsGetNamedDest(connection.get(), nullptr, nullptr);
  if (destination == nullptr) {
    return std::nullopt;
  }
  const char* state =
      cupsGetOption("printer-state", destination->num_options, destination->options);
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", destination->num_options, destination->options);
  // What the scheduler does not report is not held against the printer; a job it then
  // refuses is reported when the print ends.
  const bool stopped = state != nullptr && std::string_view(state) == kPrinterStateStopped;
  const bool refusing = accepting != nullptr && std::string_view(accepting) != "true";
  std::string name = destination->name;
  cupsFreeDests(1, destination);
  return PrinterFound{stopped || refusing ? kPrinterNotReadyStatus : kPrinterReadyStatus,
                      [name = std::move(name)](std::span<const std::uint8_t> job) {
                        return SubmitRawJob(name, job);
                      }};
}

}  // namespace tabvert::platform
