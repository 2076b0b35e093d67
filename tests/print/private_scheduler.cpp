/*
 * Runs a CUPS scheduler private to a test and captures what is printed through it. The constructor
 * only lays out a folder with the configuration, links to the system's helpers and a backend
 * script; Start then launches cupsd, waits for its socket and adds the default queue. A job sent
 * to that queue passes through the backend into a file under jobs, where Jobs and WaitForJobs find
 * it. Spawn starts both the scheduler and the client tools with the same environment, and pid_
 * holds the scheduler's pid while it runs, -1 otherwise.
 */
#include "private_scheduler.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace tabvert::printing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The pause between two looks at the socket, the process or the job folder; the limits below bound
// the start and the wait after SIGTERM.
constexpr milliseconds kPollPause{50};
constexpr milliseconds kStartLimit{15000};
constexpr milliseconds kStopLimit{10000};

// The backend the queue prints through: without arguments it names its device, as the
// scheduler asks at start; with a job it writes the job to a file of its own in the folder its
// device names, under a temporary name first so that a test never reads half a job.
constexpr std::string_view kCaptureBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Test capture"'
  exit 0
fi
dir=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat -- "$6"; else cat; fi > "$dir/.job-$1" || exit 1
mv -- "$dir/.job-$1" "$dir/job-$1"
)";

// A file that cannot be opened reads as empty, so Log works even before the scheduler has written
// anything.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The scheduler and its tools live in sbin directories that a test's PATH may lack.
std::string FindProgram(const std::string& name) {
  // The directories of PATH come first and these follow, so a tool installed elsewhere wins over
  // the system's.
  std::string search = "/usr/sbin:/sbin:/usr/bin:/bin";
  if (const char* path = std::getenv("PATH")) {
    search = std::string(path) + ":" + search;
  }
  std::istringstream directories(search);
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  // The bare name is returned when nothing is found. posix_spawn does not search PATH, so it takes
  // this as a path relative to the working directory, and Spawn normally reports -1.
  return name;
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A connection accepted by the socket is the proof that the scheduler listens; the file's
// existence alone would not be, since it can outlast its process.
bool SocketAnswers(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most one byte less than the array is copied into the zeroed address, so the path stays
  // terminated. A longer path would be cut short, which Start rules out beforehand.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool answered =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answered;
}

}  // namespace

PrivateScheduler::PrivateScheduler() {
  for (const char* folder :
       {"spool", "state", "cache", "log", "jobs", "home", "serverbin/backend"}) {
    directory_.MakeDirectory(folder);
  }
  directory_.MakeDirectory("tmp");
  // Writable by all with the sticky bit, like /tmp, because helpers may run as another user than
  // the scheduler. chmod sets these bits whatever the umask is.
  chmod(Path("tmp").c_str(), 01777);
  // The scheduler's helpers come from the system; only the backend is the test's own.
  for (const char* helper : {"daemon", "filter", "notifier", "cgi-bin", "monitor", "driver"}) {
    const std::string system_helper = std::string("/usr/lib/cups/") + helper;
    // Only the helper folders this system has are linked. The backend folder is never linked as a
    // whole, so capture is the one backend offered.
    if (std::filesystem::exists(system_helper)) {
      directory_.Link(system_helper, std::string("serverbin/") + helper);
    }
  }
  const std::string backend = Path("serverbin/backend/capture");
  WriteWhole(backend, kCaptureBackend);
  // Private to its owner: a scheduler started by root then runs it as root, with access to the
  // folder; one started by another user runs every backend as that user, who owns the folder.
  chmod(backend.c_str(), 0700);

  // Everything is allowed to everyone: only this test talks to the socket.
  WriteWhole(Path("cupsd.conf"), Lines({
                                     "Listen " + Path("cups.sock"),
                                     "WebInterface No",
                                     "Browsing No",
                                     "LogLevel warn",
                                     "<Location />",
                                     "  Order allow,deny",
                                     "  Allow all",
                                     "</Location>",
                                     "<Location /admin>",
                                     "  Order allow,deny",
                                     "  Allow all",
                                     "</Location>",
                                     "<Policy default>",
                                     "  <Limit All>",
                                     "    Order allow,deny",
                                     "    Allow all",
                                     "  </Limit>",
                                     "</Policy>",
                                 }));
  // Every folder the scheduler writes to is moved below the test's own, so spool, state and logs
  // of the machine's scheduler are not touched. ServerBin makes it look for the backend in the
  // folder prepared above.
  WriteWhole(Path("cups-files.conf"), Lines({
                                          "ServerRoot " + directory_.path(),
                                          "RequestRoot " + Path("spool"),
                                          "TempDir " + Path("tmp"),
                                          "StateDir " + Path("state"),
                                          "CacheDir " + Path("cache"),
                                          "AccessLog " + Path("log/access_log"),
                                          "ErrorLog " + Path("log/error_log"),
                                          "PageLog " + Path("log/page_log"),
                                          "SystemGroup root",
                                          "ServerBin " + Path("serverbin"),
                                      }));
}

PrivateScheduler::~PrivateScheduler() {
  // Stop waits for the process to be gone before the members, and with them the folder, are
  // destroyed.
  Stop();
}

std::vector<std::pair<std::string, std::string>> PrivateScheduler::ClientEnvironment() const {
  return {
      {"CUPS_SERVER", Path("cups.sock")},
      // client.conf and lpoptions are read from here and from HOME, never from the machine.
      {"CUPS_SERVERROOT", directory_.path()},
      {"HOME", Path("home")},
  };
}

// For tests that call the CUPS library directly. It changes the environment of the whole process
// and does not restore it, so it belongs before any thread that reads the environment.
void PrivateScheduler::UseInThisProcess() const {
  for (const auto& [name, value] : ClientEnvironment()) {
    setenv(name.c_str(), value.c_str(), 1);
  }
  unsetenv("LPDEST");
  unsetenv("PRINTER");
}

pid_t PrivateScheduler::Spawn(const std::vector<std::string>& argv, const std::string& output_file,
                              bool truncate) const {
  // LPDEST and PRINTER would name another default queue than the test's. They are listed as
  // replaced but get no new value, so the child does not see them at all.
  std::set<std::string> replaced = {"LPDEST", "PRINTER"};
  std::vector<std::string> environment;
  for (const auto& [name, value] : ClientEnvironment()) {
    replaced.insert(name);
    environment.push_back(name + "=" + value);
  }
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    // Only the part before the first '=' is compared: "HOME=/root" gives HOME, which is dropped in
    // favour of the test's value. Otherwise the child would have two entries for one name.
    if (!replaced.contains(variable.substr(0, variable.find('=')))) {
      environment.push_back(variable);
    }
  }
  std::vector<char*> envp;
  for (auto& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  // posix_spawn wants writable strings, so the constant argv is copied; args points into this
  // copy, which must stay unchanged until the call is made.
  std::vector<std::string> arguments = argv;
  const std::string program = FindProgram(arguments.front());
  std::vector<char*> args;
  for (auto& argument : arguments) {
    args.push_back(argument.data());
  }
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Truncating gives a tool's output alone, while appending keeps the log of earlier runs. Error
  // output joins the same file through the copy to descriptor 2.
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(),
                                   O_WRONLY | O_CREAT | (truncate ? O_TRUNC : O_APPEND), 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  const int failed =
      posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? child : -1;
}

int PrivateScheduler::Tool(const std::vector<std::string>& argv, std::string* output) {
  // With an output pointer the file is emptied first and then read back, so the caller gets this
  // run only. Without one the text goes to the tools log, which Log shows.
  const std::string output_file = output != nullptr ? Path("tool.out") : Path("log/tools.log");
  const pid_t child = Spawn(argv, output_file, output != nullptr);
  if (child < 0) {
    // The results follow the shell: 127 for a command that could not be started, and 128 plus the
    // signal for one that was killed, so SIGKILL, number 9, gives 137.
    return 127;
  }
  int status = 0;
  // A signal to the test can interrupt the wait; without the retry, status would be read before
  // the child has ended.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) {
    *output = ReadWhole(output_file);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PrivateScheduler::StartFailure(std::string_view what) {
  // The scheduler is stopped before the log is read, so that what it writes while ending is
  // included, and a failed start leaves no process behind.
  Stop();
  return std::string(what) + "\n" + Log();
}

std::string PrivateScheduler::Start() {
  const std::string socket_path = Path("cups.sock");
  // The terminating zero needs a place as well: where sun_path has 108 bytes, as on Linux, 107
  // characters fit and 108 are refused.
  if (socket_path.size() >= sizeof(sockaddr_un{}.sun_path)) {
    return "the temporary folder's path is too long for a socket: " + socket_path;
  }
  // Clears a socket file left by an earlier start; nothing happens when there is none.
  std::filesystem::remove(socket_path);
  // With -f cupsd stays in the foreground, so the pid spawned is the scheduler's own, and Running
  // and Stop can rely on it.
  pid_ = Spawn({"cupsd", "-f", "-c", Path("cupsd.conf"), "-s", Path("cups-files.conf")},
               Path("log/tools.log"), false);
  if (pid_ <= 0) {
    return StartFailure("cupsd could not be started");
  }
  const auto deadline = Clock::now() + kStartLimit;
  while (!SocketAnswers(socket_path)) {
    // Checked in each round so that a scheduler that rejects its configuration is reported at once
    // instead of after 15 seconds.
    if (!Running()) {
      return StartFailure("cupsd ended before it answered");
    }
    if (Clock::now() > deadline) {
      return StartFailure("cupsd did not answer in time");
    }
    std::this_thread::sleep_for(kPollPause);
  }
  std::string answer;
  if (Tool({"lpstat", "-r"}, &answer) != 0) {
    return StartFailure("lpstat -r: " + answer);
  }
  // After -p, -E enables the queue and lets it accept jobs. The raw model applies no filter, so
  // the captured file holds the bytes as the client sent them. The device names the folder the
  // backend script writes to.
  if (Tool({"lpadmin", "-p", kQueue, "-E", "-v", "capture:" + Path("jobs"), "-m", "raw"},
           &answer) != 0) {
    return StartFailure("lpadmin could not add the queue: " + answer);
  }
  if (Tool({"lpadmin", "-d", kQueue}, &answer) != 0) {
    return StartFailure("lpadmin could not make the queue the default: " + answer);
  }
  return {};
}

bool PrivateScheduler::Running() {
  if (pid_ <= 0) {
    return false;
  }
  int status = 0;
  // This look also reaps an ended child, and clearing pid_ keeps later calls from signalling a
  // reused pid. The method therefore changes state and cannot be const.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void PrivateScheduler::Stop() {
  // Makes repeated calls harmless: after a failed start or an earlier Stop there is nothing to
  // signal.
  if (!Running()) {
    return;
  }
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + kStopLimit;
  while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(kPollPause);
  // Still set only if the scheduler outlasted the ten seconds; in the other case Running has
  // reaped it and cleared pid_.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

std::vector<std::string> PrivateScheduler::Jobs() const {
  std::vector<std::pair<long, std::string>> numbered;
  for (const std::string& name : directory_.Names("jobs")) {
    if (name.starts_with("job-")) {
      // The number is taken after the four characters of "job-" and sorted as a number: job-9
      // comes before job-10, which text order would reverse. Unfinished files begin with a dot and
      // do not match the prefix.
      numbered.emplace_back(std::stol(name.substr(4)), name);
    }
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> jobs;
  for (const auto& [number, name] : numbered) {
    jobs.push_back(ReadWhole(Path("jobs/" + name)));
  }
  return jobs;
}

bool PrivateScheduler::WaitForJobs(std::size_t count, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Counts all finished jobs in the folder, not just new ones: with two from before, waiting for
  // one more means a count of 3, or ForgetJobs first.
  while (Jobs().size() < count) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPollPause);
  }
  return true;
}

void PrivateScheduler::ForgetJobs() const {
  for (const std::string& name : directory_.Names("jobs")) {
    std::filesystem::remove(Path("jobs/" + name));
  }
}

std::string PrivateScheduler::PendingJobs() {
  std::string jobs;
  // The exit status is not looked at; if lpstat fails, its error message is what the caller gets,
  // as both streams go to the same file.
  Tool({"lpstat", "-o"}, &jobs);
  return jobs;
}

std::string PrivateScheduler::Log() const {
  return "--- scheduler error log:\n" + ReadWhole(Path("log/error_log")) +
         "--- tools and scheduler output:\n" + ReadWhole(Path("log/tools.log"));
}

}  // namespace tabvert::printing
