// One game: the WebAssembly started afresh, the replies queued for it, its
// turns of play and the end of its input. It tells its owner what it wrote
// and when it waits; a new game is a new Game. Its standard streams are
// page_stdio.js's: once the game is stopped it reads the end of its input,
// writes nowhere, and is never woken again.

import { commandLine } from './command-line.js';
import { LONGEST_PLAY_MS } from './limits.js';
import { siteFolder } from './site.js';

const WASM = new URL('rozbitek.wasm', siteFolder).href;

const hex = (buffer) => [...new Uint8Array(buffer)].map((byte) => byte.toString(16).padStart(2, '0')).join('');

// The game's WebAssembly, compiled once and started afresh for every game;
// and the SHA-256 of the bytes compiled, which tells whose release they are.
let compiled = null;
let digest = null;
export function compileGame() {
  if (!compiled) {
    const fetched = fetch(WASM, { credentials: 'same-origin' }).then((response) => {
      if (!response.ok) {
        throw new Error(`${WASM}: ${response.status}`);
      }
      return response;
    });
    digest = fetched.then((response) => response.clone().arrayBuffer())
      .then((bytes) => crypto.subtle.digest('SHA-256', bytes)).then(hex, () => null);
    compiled = fetched.then((response) => {
      if (response.headers.get('Content-Type') === 'application/wasm') {
        return WebAssembly.compileStreaming(response);
      }
      return response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
    });
    compiled.catch(() => { compiled = null; });
  }
  return compiled;
}

// The digest of the game compiled, once known; null where it could not be read.
export const compiledDigest = () => (compileGame(), digest);

// `options` are the game's command line after its name; `onOutput(text,
// bytes)` and `onError(bytes)` take what the game writes; `onTurn()` comes
// whenever it has played as far as it can for now, and `onWaiting()` when it
// then waits with nothing handed to it, which the owner may answer at once
// by handing it more. It plays at most `longestPlayMs` before it lets the
// page answer the player.
export class Game {
  constructor({ options = [], onOutput, onError, onTurn, onWaiting, longestPlayMs = LONGEST_PLAY_MS }) {
    Object.assign(this, { options, onOutput, onError, onTurn, onWaiting, longestPlayMs });
    this.queued = [];
    this.inputEnded = false;
    this.over = false;
    this.waiting = false;
    this.wake = null;
    this.playingSince = 0;
    this.decoder = new TextDecoder();
  }

  hand(bytes) {
    if (bytes.length > 0) {
      this.queued.push(bytes);
    }
    this.resume();
  }

  end() {
    this.inputEnded = true;
    this.resume();
  }

  // Over: woken, it reads the end of its input and writes nowhere.
  stop() {
    this.over = true;
    this.resume();
  }

  resume() {
    if (this.wake) {
      const wake = this.wake;
      this.wake = null;
      this.waiting = false;
      this.playingSince = performance.now();
      wake();
    }
  }

  // Plays the game to its end: its exit status, whether it loaded, and why
  // not; null once stopped.
  async play() {
    let status = null;
    let loaded = false;
    let failure = null;
    try {
      const notLoaded = new Promise((resolve, reject) => { this.failLoading = reject; });
      const instance = await Promise.race([
        createRozbitek({ pageConsole: this.console(), instantiateWasm: (imports, receive) => this.instantiate(imports, receive) }),
        notLoaded,
      ]);
      if (this.over) {
        return null;
      }
      loaded = true;
      // Its first turn in a task apart from its loading, so that a key typed as
      // the game starts is answered between the two; the turn's time starts here.
      await new Promise((resolve) => { setTimeout(resolve, 0); });
      if (this.over) {
        return null;
      }
      this.playingSince = performance.now();
      status = await instance.ccall('main', 'number', ['number', 'number'], commandLine(instance, this.options),
        { async: true });
    } catch (error) {
      status = null;
      failure = error;
    }
    if (this.over) {
      return null;
    }
    const rest = this.decoder.decode();
    if (rest) {
      this.onOutput(rest, new Uint8Array(0));
    }
    return { status, loaded, failure };
  }

  instantiate(imports, receive) {
    compileGame()
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch((error) => this.failLoading(error));
    return {};
  }

  console() {
    return {
      take: (length) => {
        if (this.over || this.queued.length === 0) {
          return this.over || this.inputEnded ? new Uint8Array(0) : null;
        }
        if (performance.now() - this.playingSince > this.longestPlayMs) {
          return null;
        }
        const first = this.queued[0];
        if (first.length <= length) {
          this.queued.shift();
          return first;
        }
        this.queued[0] = first.subarray(length);
        return first.subarray(0, length);
      },
      whenTyped: () => new Promise((resolve) => {
        if (this.over) {
          resolve();
          return;
        }
        this.onTurn();
        if (this.queued.length === 0 && !this.inputEnded) {
          this.onWaiting();
        }
        if (this.over) {
          resolve();
        } else if (this.queued.length > 0 || this.inputEnded) {
          // Replies are there: only a breath, for the page to answer.
          setTimeout(() => {
            this.playingSince = performance.now();
            resolve();
          }, 0);
        } else {
          this.waiting = true;
          this.wake = resolve;
        }
      }),
      write: (fd, bytes) => {
        if (this.over) {
          return;
        }
        if (fd === 1) {
          this.onOutput(this.decoder.decode(bytes, { stream: true }), bytes);
        } else {
          this.onError(bytes);
        }
      },
    };
  }
}
