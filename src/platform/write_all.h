// Writing until every byte is written: the one loop behind the terminal, the printer device,
// the contact file and the fatal-signal handler. Plain code over a write call, so it is
// async-signal-safe whenever the write call and the stall policy are.
#pragma once

#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace tabvert::platform {

// Writes all of bytes through write_some, which acts as ::write does (the count written, or -1
// with errno set), going on after an interruption or a short write. A write that takes nothing
// (EAGAIN or EWOULDBLOCK, or a count of 0) is a stall: stalled(code, in_a_row) is asked whether
// to try again, with code the errno (0 for the count of 0) and in_a_row 1 for the first stall
// since the last progress. Returns 0 when everything is written, else the errno of the failure:
// the stall's code when stalled gives up (ENOSPC for the count of 0).
template <typename WriteSome, typename Stalled>
int WriteAllWith(WriteSome&& write_some, const void* bytes, std::size_t length, Stalled&& stalled) {
  const char* next = static_cast<const char*>(bytes);
  int in_a_row = 0;
  while (length > 0) {
    const ssize_t written = write_some(next, length);
    if (written > 0) {
      next += written;
      length -= static_cast<std::size_t>(written);
      in_a_row = 0;
      continue;
    }
    const int code = written < 0 ? errno : 0;
    if (code == EINTR) continue;
    if (code != 0 && code != EAGAIN && code != EWOULDBLOCK) return code;
    if (!stalled(code, ++in_a_row)) return code == 0 ? ENOSPC : code;
  }
  return 0;
}

// The same over ::write on fd.
template <typename Stalled>
int WriteAll(int fd, const void* bytes, std::size_t length, Stalled&& stalled) {
  return WriteAllWith([fd](const char* next, std::size_t left) { return ::write(fd, next, left); },
                      bytes, length, stalled);
}

// A stall policy for a descriptor that never stalls, or where a stall is a failure.
inline bool GiveUpOnStall(int /*code*/, int /*in_a_row*/) {
  return false;
}

}  // namespace tabvert::platform
