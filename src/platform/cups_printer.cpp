#include "platform/cups_printer.h"

#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tabvert::platform {
namespace {

constexpr std::string_view kPrinterStateStopped = "5";
constexpr const char* kScheduler = "scheduler";  // what a failure to reach it names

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

Error LastSchedulerError(std::string_view fallback) {
  const char* reason = cupsLastErrorString();
  const ipp_status_t status = cupsLastError();
  // A request whose wait ran out leaves the status of success behind, or an internal error
  // whose text is that of no error at all ("Success"); neither is a reason to show.
  if (reason == nullptr || *reason == '\0' || status < IPP_STATUS_REDIRECTION_OTHER_SITE ||
      std::string_view(reason) == std::strerror(0)) {
    return Error{0, std::string(fallback), {}};
  }
  Error error{0, reason, {}};
  // When the scheduler cannot be reached the reason is only the error of the connection
  // ("No such file or directory"), which says nothing without its subject.
  if (status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    error.name = kScheduler;
  }
  return error;
}

// The job, asked for on the connection alone: the library's own call first looks the
// destination up in further requests, each of which waits a minute more on a silent scheduler.
// Returns the job's number, or 0.
int CreateJob(http_t* http, const std::string& destination) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", destination.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
               "Tabvert screen print");
  ipp_t* response = cupsDoRequest(http, request, "/jobs/");  // frees the request
  ipp_attribute_t* id =
      response != nullptr ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
  const int job_id =
      id != nullptr && cupsLastError() <= IPP_STATUS_OK_CONFLICTING ? ippGetInteger(id, 0) : 0;
  ippDelete(response);
  return job_id;
}

}  // namespace

Result<void> SubmitRawJob(const std::string& destination, std::span<const std::uint8_t> job) {
  const SchedulerConnection connection;
  http_t* const http = connection.get();
  if (http == nullptr) return SystemError(errno, kScheduler);
  const int job_id = CreateJob(http, destination);
  if (job_id == 0) {
    return LastSchedulerError("the print scheduler did not take the job");
  }
  if (cupsStartDocument(http, destination.c_str(), job_id, "screen", CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    Error error = LastSchedulerError("the print scheduler refused the page");
    cupsCancelJob2(http, destination.c_str(), job_id, 0);
    return error;
  }
  const bool written = cupsWriteRequestData(http, reinterpret_cast<const char*>(job.data()),
                                            job.size()) == HTTP_STATUS_CONTINUE;
  const Error write_error = written ? Error{} : LastSchedulerError("the page could not be sent");
  const bool finished = cupsFinishDocument(http, destination.c_str()) == IPP_STATUS_OK;
  if (!written || !finished) {
    Error error =
        written ? LastSchedulerError("the print scheduler did not take the page") : write_error;
    // A job left without its document would wait in the queue until the scheduler gives up.
    cupsCancelJob2(http, destination.c_str(), job_id, 0);
    return error;
  }
  return {};
}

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
