#include "platform/cups_printer.h"

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/cups_library.h"
#include "platform/result.h"

namespace tabvert::platform {
namespace {

constexpr std::string_view kPrinterStateStopped = "5";
constexpr const char* kScheduler = "scheduler";  // what a failure to reach it names
constexpr const char* kSchedulerLate = "the print scheduler did not answer in time";
constexpr const char* kNoLibrary = "the print scheduler's library (libcups.so.2) is missing";

// A scheduler that takes the connection and never answers, or one that trickles its answer a
// byte at a time, would otherwise hold the program for minutes; each readiness test and each
// job gets this long in all.
constexpr std::chrono::milliseconds kSchedulerBudget{5000};
constexpr double kWaitSlice = 0.25;  // seconds between looks at the budget
// How often the watchdog cuts the connection again once the budget is spent, for a request the
// library has meanwhile started afresh on a new socket.
constexpr std::chrono::milliseconds kCutAgainEvery{50};

using Clock = std::chrono::steady_clock;

Error LastSchedulerError(const CupsLibrary& cups, std::string_view fallback) {
  const char* reason = cups.cupsLastErrorString();
  const ipp_status_t status = cups.cupsLastError();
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

// A connection to the scheduler that is done with by one deadline, however the scheduler
// answers. A wait that runs out gives up once the deadline has passed; but data that keeps
// coming never lets a wait run out, so a watchdog also shuts the socket down at the deadline,
// and every read and write of the library then fails at once.
class SchedulerConnection {
 public:
  explicit SchedulerConnection(const CupsLibrary& cups)
      : cups_(cups), deadline_(Clock::now() + kSchedulerBudget) {
    // Connecting has the whole budget from the same instant, so it too ends by the deadline.
    http_ = cups_.httpConnect2(cups_.cupsServer(), cups_.ippPort(), nullptr, AF_UNSPEC,
                               cups_.cupsEncryption(), 1,
                               static_cast<int>(kSchedulerBudget.count()), nullptr);
    if (http_ == nullptr) return;
    cups_.httpSetTimeout(http_, kWaitSlice, &SchedulerConnection::GoOn, this);
    try {
      watchdog_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
      // Without a thread to spare the waits alone still end a scheduler that falls silent.
    }
  }
  // The watchdog ends before the connection closes, so it never touches a descriptor that
  // has been closed or given to something else.
  ~SchedulerConnection() {
    if (watchdog_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        closing_ = true;
      }
      wake_.notify_one();
      watchdog_.join();
    }
    if (http_ != nullptr) cups_.httpClose(http_);
  }
  SchedulerConnection(const SchedulerConnection&) = delete;
  SchedulerConnection& operator=(const SchedulerConnection&) = delete;

  http_t* get() const { return http_; }

  // Whether a further request may start: none does once the deadline has passed, as it
  // would only be cut off.
  bool TimeLeft() {
    if (Clock::now() >= deadline_) cut_off_ = true;
    return !cut_off_;
  }

  // Why a request failed: that the deadline cut it off, when it did, since the library's own
  // reason is then only that of the broken connection; else the scheduler's reason.
  Error Failure(std::string_view fallback) const {
    if (cut_off_) return Error{0, kSchedulerLate, {}};
    return LastSchedulerError(cups_, fallback);
  }

 private:
  // Called by libcups when a wait runs out: 1 waits once more, 0 gives up.
  static int GoOn(http_t*, void* user) {
    auto* const connection = static_cast<SchedulerConnection*>(user);
    return connection->TimeLeft() ? 1 : 0;
  }

  void Watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_until(lock, deadline_, [this] { return closing_; })) return;
    cut_off_ = true;
    // The socket is looked up each time, as the library may have opened a new one. It does so
    // on the thread that waits, so a number read here is that of the socket in use or of one
    // just closed for the new one; nothing else in the program opens a socket meanwhile that
    // could take that number, and shutdown() leaves anything but a socket alone.
    do {
      const int socket = cups_.httpGetFd(http_);
      if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
    } while (!wake_.wait_for(lock, kCutAgainEvery, [this] { return closing_; }));
  }

  const CupsLibrary& cups_;
  const Clock::time_point deadline_;
  http_t* http_ = nullptr;
  std::atomic<bool> cut_off_{false};  // the deadline has ended, or would end, a request
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;  // under mutex_
  std::thread watchdog_;
};

// The job, asked for on the connection alone: the library's own call first looks the
// destination up in further requests, each of which waits a minute more on a silent scheduler.
// Returns the job's number; none when the scheduler made no job.
std::optional<int> CreateJob(const CupsLibrary& cups, http_t* http,
                             const std::string& destination) {
  char uri[HTTP_MAX_URI];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                        cups.ippPort(), "/printers/%s", destination.c_str());
  ipp_t* request = cups.ippNewRequest(IPP_OP_CREATE_JOB);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                    "Tabvert screen print");
  ipp_t* response = cups.cupsDoRequest(http, request, "/jobs/");  // frees the request
  ipp_attribute_t* id =
      response != nullptr ? cups.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
  const int job_id = id != nullptr && cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING
                         ? cups.ippGetInteger(id, 0)
                         : 0;
  cups.ippDelete(response);
  if (job_id == 0) return std::nullopt;  // no job has the number 0
  return job_id;
}

}  // namespace

Result<void> SubmitRawJob(const std::string& destination, std::span<const std::uint8_t> job) {
  const CupsLibrary* const library = LoadCupsLibrary();
  if (library == nullptr) return Error{0, kNoLibrary, {}};
  const CupsLibrary& cups = *library;
  SchedulerConnection connection(cups);
  http_t* const http = connection.get();
  if (http == nullptr) return SystemError(errno, kScheduler);
  const std::optional<int> created = CreateJob(cups, http, destination);
  if (!created) return connection.Failure("the print scheduler did not take the job");
  const int job_id = *created;
  // A job left without its document would wait in the queue until the scheduler gives up on
  // it, so it is cancelled; but not once the time is spent, as that would wait on it again.
  const auto cancel = [&] {
    if (connection.TimeLeft()) cups.cupsCancelJob2(http, destination.c_str(), job_id, 0);
  };
  if (!connection.TimeLeft() ||
      cups.cupsStartDocument(http, destination.c_str(), job_id, "screen", CUPS_FORMAT_RAW, 1) !=
          HTTP_STATUS_CONTINUE) {
    Error error = connection.Failure("the print scheduler refused the page");
    cancel();
    return error;
  }
  const bool written = cups.cupsWriteRequestData(http, reinterpret_cast<const char*>(job.data()),
                                                 job.size()) == HTTP_STATUS_CONTINUE;
  const Error write_error = written ? Error{} : connection.Failure("the page could not be sent");
  const bool finished =
      connection.TimeLeft() && cups.cupsFinishDocument(http, destination.c_str()) == IPP_STATUS_OK;
  if (!written || !finished) {
    Error error =
        written ? connection.Failure("the print scheduler did not take the page") : write_error;
    cancel();
    return error;
  }
  return {};
}

std::optional<PrinterFound> FindSchedulerDefault() {
  const CupsLibrary* const library = LoadCupsLibrary();
  if (library == nullptr) return std::nullopt;
  const CupsLibrary& cups = *library;
  const SchedulerConnection connection(cups);
  if (connection.get() == nullptr) return std::nullopt;
  cups_dest_t* destination = cups.cupsGetNamedDest(connection.get(), nullptr, nullptr);
  if (destination == nullptr) {
    return std::nullopt;
  }
  const char* state =
      cups.cupsGetOption("printer-state", destination->num_options, destination->options);
  const char* accepting = cups.cupsGetOption("printer-is-accepting-jobs", destination->num_options,
                                             destination->options);
  // What the scheduler does not report is not held against the printer; a job it then
  // refuses is reported when the print ends.
  const bool stopped = state != nullptr && std::string_view(state) == kPrinterStateStopped;
  const bool refusing = accepting != nullptr && std::string_view(accepting) != "true";
  std::string name = destination->name;
  cups.cupsFreeDests(1, destination);
  return PrinterFound{stopped || refusing ? kPrinterNotReadyStatus : kPrinterReadyStatus,
                      [name = std::move(name)](std::span<const std::uint8_t> job) {
                        return SubmitRawJob(name, job);
                      }};
}

}  // namespace tabvert::platform
