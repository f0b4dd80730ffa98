// What tests read back, on window.rozbitek: the bytes the game wrote (the
// output, collected only when a test asks, before the page starts, with
// window.rozbitekCollectOutput), its exit status, whether it waits for a
// reply, the record, what the page shows; and a way to hand the game raw
// bytes, as a pipe would.
export function exposeForTests({ waiting, feed, end, record, shown }) {
  const collecting = window.rozbitekCollectOutput === true;
  const hooks = {
    written: [],
    errors: [],
    status: null,
    // The game shown was kept by another release, and cannot be played on.
    stale: false,
    // A new game is being started.
    starting: false,
    // Whose opening the page shows: the one it was built with ('page'), or
    // the game's own, which differed ('game'); null until the game writes it.
    opening: null,
    // The same for the answer to a first reply sent before the game had
    // started, where the page answered it ahead.
    ahead: null,
    get waiting() {
      return waiting();
    },
    feed: (bytes) => feed(Uint8Array.from(bytes)),
    end,
    record,
    screen: shown,
    // All the bytes written to standard output (or error), in base64.
    output: (which = 'written') => {
      let binary = '';
      for (const chunk of hooks[which]) {
        for (let at = 0; at < chunk.length; at += 0x8000) {
          binary += String.fromCharCode.apply(null, chunk.subarray(at, at + 0x8000));
        }
      }
      return btoa(binary);
    },
    // A new game: nothing written yet.
    restart() {
      Object.assign(hooks, { written: [], errors: [], status: null, stale: false });
    },
    wrote(bytes) {
      if (collecting) {
        hooks.written.push(bytes);
      }
    },
  };
  window.rozbitek = hooks;
  return hooks;
}
