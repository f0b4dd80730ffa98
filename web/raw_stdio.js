// The game's standard streams as a C program has them: bytes in and bytes
// out, unchanged, every error passed on to the game as its errno. They are the
// four calls its C library makes on them; Emscripten's own versions would
// bring a whole file system along, decode input as UTF-8 and hide errors.
// The host (Node, or the page) gives Module.rawStdio = {read(fd, heap, offset,
// length), write(fd, heap, offset, length)}, which return a count of bytes or
// throw an object with a `code` such as "EPIPE".
mergeInto(LibraryManager.library, {
  // The system's error names, as the game's C library numbers them
  // (WebAssembly's own numbering); any other error is an input/output error.
  $rawStdioErrno: function (error) {
    var ERRNO = {
      EACCES: 2, EAGAIN: 6, EWOULDBLOCK: 6, EBADF: 8, ECONNRESET: 15, EFBIG: 22, EINTR: 27,
      EINVAL: 28, EIO: 29, EISDIR: 31, ENOENT: 44, ENOSPC: 51, ENOTTY: 59, ENXIO: 60, EPERM: 63,
      EPIPE: 64,
    };
    return ERRNO[error && error.code] || ERRNO.EIO;
  },

  // Each buffer in turn, until one is written only in part. Nothing waits in
  // a buffer of Emscripten's own to be flushed at exit.
  fd_write__deps: ['$rawStdioErrno'],
  fd_write__postset: '',
  fd_write: function (fd, iov, iovcnt, pnum) {
    var written = 0;
    try {
      for (var i = 0; i < iovcnt; i++) {
        var offset = HEAPU32[(iov + i * 8) >> 2];
        var length = HEAPU32[(iov + i * 8 + 4) >> 2];
        if (length === 0) continue;
        var done = Module['rawStdio'].write(fd, HEAPU8, offset, length);
        written += done;
        if (done < length) break;
      }
    } catch (error) {
      return rawStdioErrno(error);
    }
    HEAPU32[pnum >> 2] = written;
    return 0;
  },

  // One read, into the first buffer with room: a short read is the C
  // library's to take, and a reader that waits for the player waits once.
  fd_read__deps: ['$rawStdioErrno'],
  fd_read: function (fd, iov, iovcnt, pnum) {
    var read = 0;
    try {
      for (var i = 0; i < iovcnt; i++) {
        var offset = HEAPU32[(iov + i * 8) >> 2];
        var length = HEAPU32[(iov + i * 8 + 4) >> 2];
        if (length === 0) continue;
        read = Module['rawStdio'].read(fd, HEAPU8, offset, length);
        break;
      }
    } catch (error) {
      return rawStdioErrno(error);
    }
    HEAPU32[pnum >> 2] = read;
    return 0;
  },

  // The streams are not files: they cannot be sought, and stay open.
  fd_seek: function (fd, offsetLow, offsetHigh, whence, newOffset) {
    return 70; // ESPIPE
  },
  fd_close: function (fd) {
    return 0;
  },
});
