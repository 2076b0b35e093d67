// Process-wide settings the program makes once, before anything else runs.
#pragma once

namespace tabvert::platform {

// Ignores SIGXFSZ and SIGPIPE: a file-size limit or a closed connection then makes the write
// fail with an error the program reports, instead of killing it with a file half written.
void PrepareProcess();

}  // namespace tabvert::platform
