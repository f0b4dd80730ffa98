// The game's standard streams as a C program has them: bytes in and bytes
// out, unchanged, every error passed on to the game as its errno. Emscripten's
// own streams decode input as UTF-8 and hide errors; the host (Node, or the
// page) gives Module.rawStdio = {read(fd, heap, offset, length),
// write(fd, heap, offset, length)}, which return a count of bytes or throw an
// object with a `code` such as "EPIPE".
Module['preRun'] = (Module['preRun'] || []).concat(function () {
  // The system's error names, as the game's C library numbers them
  // (WebAssembly's own numbering); any other error is an input/output error.
  var ERRNO = {
    EACCES: 2, EAGAIN: 6, EWOULDBLOCK: 6, EBADF: 8, ECONNRESET: 15, EFBIG: 22, EINTR: 27,
    EINVAL: 28, EIO: 29, EISDIR: 31, ENOENT: 44, ENOSPC: 51, ENOTTY: 59, ENXIO: 60, EPERM: 63,
    EPIPE: 64,
  };
  addOnPreMain(function () {
    function errno(error) {
      if (error instanceof FS.ErrnoError) return error;
      return new FS.ErrnoError(ERRNO[error && error.code] || ERRNO.EIO);
    }
    var host = Module['rawStdio'];
    // One of the host's operations on one descriptor, as a stream operation.
    function operation(fd, hostOperation) {
      return function (stream, heap, offset, length) {
        if (length === 0) return 0;
        try {
          return hostOperation(fd, heap, offset, length);
        } catch (error) {
          throw errno(error);
        }
      };
    }
    [0, 1, 2].forEach(function (fd) {
      FS.getStream(fd).stream_ops = { read: operation(fd, host.read), write: operation(fd, host.write) };
    });
  });
});
