// The page's one seam for its tests, and the only module that knows of them.
//
// What a test asks of the page before its scripts run, as window.rozbitekTest
// (the tests' page object sets it): the bytes the game writes kept for it to
// read, shorter turns of play, so that what it sees does not hang on how
// quick the machine is, and longer waits for a release, so that which release
// a game opens does not hang on how busy it is (a factor). Without it, the
// page's own.
export function askedByTests() {
  const asked = window.rozbitekTest || {};
  return {
    collectOutput: asked.collectOutput === true,
    longestPlayMs: Number.isFinite(asked.longestPlayMs) ? asked.longestPlayMs : undefined,
    releaseWaits: Number.isFinite(asked.releaseWaits) ? asked.releaseWaits : 1,
  };
}

// What tests read back, on window.rozbitek: the bytes the game wrote (the
// output, collected only where a test asked), its exit status, whether it
// waits for a reply, the record, what the page shows; and a way to hand the
// game raw bytes, as a pipe would.
export function exposeForTests({ collecting, waiting, feed, end, record, shown }) {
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
