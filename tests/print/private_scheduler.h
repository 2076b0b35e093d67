// A print scheduler of the test's own: configuration, spool, logs and socket in a temporary
// folder, never the machine's scheduler, with a raw default queue whose device is a small
// backend that writes each job it gets to a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "support/temporary_directory.h"

namespace tabvert::printing {

class PrivateScheduler {
 public:
  static constexpr const char* kQueue = "tabvert-capture";

  // Writes the configuration and the capture backend; starts nothing yet.
  PrivateScheduler();
  // Stops the scheduler (by the process id it was started with) and removes the folder.
  ~PrivateScheduler();
  PrivateScheduler(const PrivateScheduler&) = delete;
  PrivateScheduler& operator=(const PrivateScheduler&) = delete;

  // Starts the scheduler and waits until it answers; then the capture queue is added and made
  // the default. Returns "" or what went wrong, with the scheduler's log.
  std::string Start();
  void Stop();
  bool Running();

  // The variables that point a client at this scheduler and keep it away from the machine's
  // own client configuration and the user's default printer.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;
  // Sets them in this process, before anything here talks to a scheduler.
  void UseInThisProcess() const;

  // Runs a client program (lpadmin, cupsdisable, lpstat, ...) against this scheduler and
  // returns its exit status; what it printed goes to output when asked for.
  int Tool(const std::vector<std::string>& argv, std::string* output = nullptr);

  // The jobs the backend has written, in the order of their job numbers.
  std::vector<std::string> Jobs() const;
  // Waits until at least count jobs have arrived.
  bool WaitForJobs(std::size_t count, std::chrono::milliseconds timeout);
  void ForgetJobs() const;
  // Jobs the scheduler still holds (not completed): lpstat -o.
  std::string PendingJobs();

  std::string Log() const;

 private:
  std::string Path(std::string_view relative) const { return directory_ / relative; }
  std::string StartFailure(std::string_view what);
  // Starts a program with the client environment, its output going to the file.
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& output_file,
              bool truncate) const;

  testing::TemporaryDirectory directory_;
  pid_t pid_ = -1;
};

}  // namespace tabvert::printing
