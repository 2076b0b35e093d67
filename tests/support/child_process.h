// A child process for the tests whose subject ends or stops the process it runs in (signal
// handlers, a stop and continue). The body runs in a forked child, which then ends with _exit,
// so nothing of the test framework runs twice; a child the test has not waited for (an
// assertion failed first) is killed and reaped, so that none is left behind, stopped or not.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace tabvert::testing {

class ChildProcess {
 public:
  // Runs body() in the child, which exits with the status body returns, unless a signal or
  // the body itself ends it first.
  template <typename Body>
  explicit ChildProcess(Body&& body) : pid_(::fork()) {
    if (pid_ == 0) ::_exit(std::forward<Body>(body)());
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    int ignored = 0;
    ::waitpid(pid_, &ignored, 0);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // waitpid with options (WUNTRACED to see a stop): true when it reports on this child, whose
  // status then is in status. A child that has ended is not killed later.
  bool Wait(int& status, int options = 0) {
    if (pid_ <= 0 || reaped_ || ::waitpid(pid_, &status, options) != pid_) return false;
    reaped_ = WIFEXITED(status) || WIFSIGNALED(status);
    return true;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace tabvert::testing
