// In the page, the player's replies come from the page's reply line, a line
// at a time, and the game waits for them as it waits at a real terminal:
// Asyncify lets the read return to the browser until a line is typed. The
// page gives Module.pageConsole = {take(length), whenTyped(), write(fd, bytes)}.
Module['rawStdio'] = {
  read: function (fd, heap, offset, length) {
    var page = Module['pageConsole'];
    // On waking, the read runs once more from the start: the bytes are
    // already in place then, and must not be taken twice.
    if (Asyncify.state === Asyncify.State.Normal) {
      var ready = page.take(length);
      if (ready) {
        HEAPU8.set(ready, offset);
        return ready.length;
      }
    }
    // Woken, it may still find nothing it may take at once (the page kept
    // busy past the game's turn of play): it waits again.
    return Asyncify.handleSleep(function (wakeUp) {
      (function untilTyped() {
        page.whenTyped().then(function () {
          var typed = page.take(length);
          if (!typed) {
            untilTyped();
            return;
          }
          HEAPU8.set(typed, offset);
          wakeUp(typed.length);
        });
      })();
    });
  },
  write: function (fd, heap, offset, length) {
    Module['pageConsole'].write(fd, HEAPU8.slice(offset, offset + length));
    return length;
  },
};
