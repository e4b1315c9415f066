#pragma once

// The read end of the pipe that the SIGINT handler writes to, so a blocking wait can poll it
// next to its own descriptor. -1 until the handler is installed. The byte is never drained:
// once Ctrl+C came, every later wait sees it at once.
namespace fy::platform::posix {

int interrupt_pipe_read_end();

}  // namespace fy::platform::posix
