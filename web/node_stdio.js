// Under Node, the game reads and writes the process's own descriptors, as it
// does on Linux: a read blocks until the player types, and no read or write
// goes through process.stdin or process.stdout, which would make a pipe
// non-blocking and buffer what the game writes.
Module['rawStdio'] = (function () {
  var fs = require('fs');
  return {
    read: function (fd, heap, offset, length) {
      return fs.readSync(fd, heap, offset, length, null);
    },
    write: function (fd, heap, offset, length) {
      var written = 0;
      while (written < length) {
        written += fs.writeSync(fd, heap, offset + written, length - written);
      }
      return written;
    },
  };
})();

// The loader would fetch the game's WebAssembly with fetch(), which Node has
// but cannot point at a file: it is read from beside this script instead.
Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'rozbitek.wasm'));
