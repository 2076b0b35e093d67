/* The floor of a conversion run as a process: the system calls the conversion makes, with
 * nothing between them. Reads the table in pieces of the conversion's buffer size, writes as
 * many bytes as the contact file holds in pieces of the same size to a new file beside the
 * output, syncs it, renames it into place and syncs the directory.
 *
 *   tabvert_floor TABLE OUTPUT BYTES
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kChunk = 64 * 1024 };

static char buffer[kChunk];

static int Fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: tabvert_floor TABLE OUTPUT BYTES\n", stderr);
    return 2;
  }
  const char* output = argv[2];
  const unsigned long long total = strtoull(argv[3], NULL, 10);

  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(argv[1]);
  ssize_t got;
  while ((got = read(in, buffer, sizeof buffer)) > 0) {
  }
  close(in);
  if (got < 0) return Fail(argv[1]);

  /* The temporary file and the directory, as the conversion names them: beside the output. */
  char temporary[4096];
  char directory[4096];
  const char* slash = strrchr(output, '/');
  int folder_length = slash == NULL ? 0 : (int)(slash - output);
  const char* folder_name = slash == NULL ? "." : folder_length == 0 ? "/" : output;
  if (folder_length == 0) folder_length = 1;
  if (snprintf(temporary, sizeof temporary, "%s.floor-tmp", output) >= (int)sizeof temporary ||
      snprintf(directory, sizeof directory, "%.*s", folder_length, folder_name) >=
          (int)sizeof directory) {
    fputs("tabvert_floor: the output name is too long\n", stderr);
    return 1;
  }

  memset(buffer, ' ', sizeof buffer);
  const int out = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return Fail(temporary);
  for (unsigned long long done = 0; done < total;) {
    const size_t count = total - done < kChunk ? (size_t)(total - done) : kChunk;
    if (write(out, buffer, count) != (ssize_t)count) return Fail(temporary);
    done += count;
  }
  if (fsync(out) != 0) return Fail(temporary);
  if (close(out) != 0) return Fail(temporary);
  if (rename(temporary, output) != 0) return Fail(output);
  const int folder = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Fail(directory);
  const int synced = fsync(folder);
  close(folder);
  return synced == 0 ? 0 : Fail(directory);
}
