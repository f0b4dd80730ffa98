// The page around the game. It shows exactly what the game writes, as a
// terminal in cooked mode would: the player edits a line, Enter hands it to
// the game and echoes it, Ctrl+D on an empty line ends the input. The text is
// the page's own, so that a screen reader reads it as it reads any page: each
// answer of the game goes into the log in one piece, once the game waits again.
'use strict';

(() => {
  const WASM = 'rozbitek.wasm';
  // Characters of the game kept on the page, as a terminal keeps a few
  // thousand rows: enough to read a long game back, never enough to slow it.
  const SCROLLBACK = 200000;
  // A line of hyphens alone is a rule under a heading: decoration, shown but
  // not read aloud.
  const RULE = /^-{2,}$/;
  // The end of a game is told a moment after its last answer, so that the two
  // are never read aloud out of order.
  const END_NOTICE_DELAY_MS = 100;
  const END_NOTICE = ' Aby zagrac jeszcze raz, wybierz Enter albo "Nowa gra".';
  // The longest the game plays on without letting the page answer the
  // player, however much was pasted (a browser's long task).
  const LONGEST_PLAY_MS = 50;
  const touchFirst = matchMedia('(pointer: coarse)').matches;

  const screen = document.getElementById('screen');
  const log = document.getElementById('log');
  const replyLine = document.getElementById('line');
  const prompt = document.getElementById('prompt');
  const reply = document.getElementById('reply');
  const statusLine = document.getElementById('status');
  const againButton = document.getElementById('again');
  const keys = [...document.querySelectorAll('#keys button')];
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // What the game has been handed and not read yet, a chunk at a time, and
  // whether its input has ended.
  let queued = [];
  let inputEnded = false;
  let wakeReader = null;
  let playingSince = 0;
  // The game being played, if any.
  let playing = null;
  // The text on its way to the log: the unfinished line shown beside the
  // reply (the prompt), what the player sent after it, and what the game has
  // written since.
  let partial = '';
  let carried = '';
  let echoed = '';
  let unshown = '';
  let shownCharacters = 0;

  // What tests read back: the bytes the game wrote, its exit status, whether
  // it waits for a reply; and a way to hand it raw bytes, as a pipe would.
  const page = {
    written: [],
    errors: [],
    status: null,
    waiting: false,
    feed: (bytes) => hand(Uint8Array.from(bytes)),
    end: () => endInput(),
    screen: () => log.textContent + prompt.textContent,
    // All the bytes written to standard output (or error), in base64.
    output: (which = 'written') => {
      let binary = '';
      for (const chunk of page[which]) {
        for (let at = 0; at < chunk.length; at += 0x8000) {
          binary += String.fromCharCode.apply(null, chunk.subarray(at, at + 0x8000));
        }
      }
      return btoa(binary);
    },
  };
  window.rozbitek = page;

  function wake() {
    if (wakeReader) {
      const resume = wakeReader;
      wakeReader = null;
      page.waiting = false;
      playingSince = performance.now();
      resume();
    }
  }

  function hand(bytes) {
    if (bytes.length > 0) {
      queued.push(bytes);
    }
    wake();
  }

  function endInput() {
    inputEnded = true;
    wake();
  }

  // The last characters of a text, at most `limit`, from the start of a line.
  function lastLines(text, limit) {
    if (text.length <= limit) {
      return text;
    }
    return text.slice(text.indexOf('\n', text.length - limit) + 1);
  }

  // Adds what the game wrote since the last answer to the log, as one
  // paragraph; its unfinished last line goes beside the reply.
  function show() {
    const cut = unshown.lastIndexOf('\n') + 1;
    if (cut === 0) {
      partial = carried + echoed + unshown;
      carried = echoed = unshown = '';
      prompt.textContent = partial;
      return;
    }
    const paragraph = document.createElement('p');
    let lines = unshown.slice(0, cut);
    if (echoed.length + lines.length > SCROLLBACK) {
      lines = lastLines(echoed + lines, SCROLLBACK);
    } else {
      // The prompt was read aloud as the reply's label already.
      if (carried) {
        const said = document.createElement('span');
        said.setAttribute('aria-hidden', 'true');
        said.textContent = carried;
        paragraph.append(said);
      }
      paragraph.append(echoed);
    }
    let text = '';
    for (const line of lines.slice(0, -1).split('\n')) {
      if (RULE.test(line)) {
        const rule = document.createElement('span');
        rule.className = 'rule';
        rule.textContent = line;
        const hidden = document.createElement('span');
        hidden.setAttribute('aria-hidden', 'true');
        hidden.append(rule, '\n');
        paragraph.append(text, hidden);
        text = '';
      } else {
        text += line + '\n';
      }
    }
    paragraph.append(text);
    partial = unshown.slice(cut);
    carried = echoed = unshown = '';
    log.append(paragraph);
    prompt.textContent = partial;
    if (replyLine.hidden && partial) {
      replyLine.hidden = false;
      if (document.activeElement === document.body) {
        focusReply();
      }
    }
    shownCharacters += paragraph.textContent.length;
    while (shownCharacters > SCROLLBACK && log.childElementCount > 1) {
      shownCharacters -= log.firstElementChild.textContent.length;
      log.firstElementChild.remove();
    }
    screen.scrollTop = screen.scrollHeight;
  }

  // The newest text stays in view when its place changes size, as when a
  // phone's keyboard opens, unless the player has scrolled back to read.
  let followingText = true;
  screen.addEventListener('scroll', () => {
    followingText = screen.scrollTop + screen.clientHeight >= screen.scrollHeight - 2;
  });
  new ResizeObserver(() => {
    if (followingText) {
      screen.scrollTop = screen.scrollHeight;
    }
  }).observe(screen);

  // The game's standard streams (page_stdio.js), for one game: once another
  // has started, this one reads the end of its input, writes nowhere, and is
  // never woken again.
  function consoleOf(game) {
    const current = () => game === playing;
    return {
      take(length) {
        if (!current() || queued.length === 0) {
          return !current() || inputEnded ? new Uint8Array(0) : null;
        }
        if (performance.now() - playingSince > LONGEST_PLAY_MS) {
          return null;
        }
        const first = queued[0];
        if (first.length <= length) {
          queued.shift();
          return first;
        }
        queued[0] = first.subarray(length);
        return first.subarray(0, length);
      },
      whenTyped() {
        return new Promise((resolve) => {
          if (!current()) {
            return;
          }
          show();
          if (queued.length > 0) {
            // Replies are there: only a breath, for the page to answer.
            setTimeout(() => {
              playingSince = performance.now();
              if (current()) {
                resolve();
              }
            }, 0);
            return;
          }
          startKeeping();
          page.waiting = true;
          wakeReader = resolve;
        });
      },
      write(fd, bytes) {
        if (current()) {
          (fd === 1 ? page.written : page.errors).push(bytes);
          unshown += decoder.decode(bytes, { stream: true });
        }
      },
    };
  }

  // What the player sends goes to the game and is echoed after the prompt, as
  // a terminal echoes it.
  function send(text) {
    carried += partial;
    partial = '';
    prompt.textContent = '';
    echoed += text;
    hand(encoder.encode(text));
  }

  // The line being edited, with its ending.
  function sendLine(ending) {
    const line = reply.value;
    reply.value = '';
    send(line + ending);
  }

  function insert(text) {
    reply.setRangeText(text, reply.selectionStart, reply.selectionEnd, 'end');
  }

  function erase() {
    const start = reply.selectionStart;
    if (start !== reply.selectionEnd) {
      insert('');
    } else if (start > 0) {
      reply.setRangeText('', start - 1, start, 'end');
    }
  }

  // A key of the page, or Enter on the keyboard.
  function press(key) {
    if (!playing) {
      if (key === 'enter') {
        newGame();
      }
    } else if (key === 'enter') {
      sendLine('\n');
    } else if (key === 'erase') {
      erase();
    } else {
      insert(key);
    }
  }

  document.getElementById('line').addEventListener('submit', (event) => {
    event.preventDefault();
    press('enter');
  });

  reply.addEventListener('keydown', (event) => {
    const ctrlD = event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'd';
    if (ctrlD) {
      event.preventDefault();
      if (!playing) {
        return;
      }
      if (reply.value) {
        sendLine('');
      } else {
        endInput();
      }
    }
  });

  // A paste is typed as it comes: each of its line ends is an Enter, however
  // many there are and however long its lines. One with no line end goes
  // into the reply as any paste does.
  reply.addEventListener('paste', (event) => {
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    const lines = text.split(/\r\n|\r|\n/);
    if (lines.length === 1) {
      return;
    }
    event.preventDefault();
    const last = lines.pop();
    if (!playing) {
      insert(lines.join('') + last);
      return;
    }
    const before = reply.value.slice(0, reply.selectionStart);
    reply.value = reply.value.slice(reply.selectionEnd);
    reply.setSelectionRange(0, 0);
    send(`${before}${lines.join('\n')}\n`);
    insert(last);
  });

  // The keys under the game, one stop for Tab, the arrows moving between
  // them. A pointer on them never takes the focus, so that a keyboard goes on
  // typing into the reply and a phone's keyboard stays closed. A finger types
  // as it lifts: a browser makes no click of a tap that follows another too
  // fast, and quick fingers must lose no digit.
  let tapped = null;
  keys.forEach((key, at) => {
    key.tabIndex = at === 0 ? 0 : -1;
    key.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      tapped = null;
    });
    key.addEventListener('pointerup', (event) => {
      if (event.pointerType === 'touch') {
        tapped = key;
        press(key.dataset.key);
      }
    });
    key.addEventListener('click', () => {
      if (tapped !== key) {
        press(key.dataset.key);
      }
      tapped = null;
    });
  });
  const ARROWS = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
  document.getElementById('keys').addEventListener('keydown', (event) => {
    const from = keys.indexOf(document.activeElement);
    let to = from;
    if (event.key in ARROWS) {
      to = (from + ARROWS[event.key] + keys.length) % keys.length;
    } else if (event.key === 'Home' || event.key === 'End') {
      to = event.key === 'Home' ? 0 : keys.length - 1;
    }
    if (from !== -1 && to !== from) {
      event.preventDefault();
      keys[from].tabIndex = -1;
      keys[to].tabIndex = 0;
      keys[to].focus();
    }
  });

  // The game's WebAssembly, compiled once and started afresh for every game.
  let compiled = null;
  function compileGame() {
    if (!compiled) {
      compiled = fetch(WASM, { credentials: 'same-origin' }).then((response) => {
        if (!response.ok) {
          throw new Error(`${WASM}: ${response.status}`);
        }
        if (response.headers.get('Content-Type') === 'application/wasm') {
          return WebAssembly.compileStreaming(response);
        }
        return response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
      });
      compiled.catch(() => { compiled = null; });
    }
    return compiled;
  }
  compileGame();

  function instantiateWasm(imports, receive) {
    compileGame()
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch((error) => gameFailed(error));
    return {};
  }

  let failLoading = null;
  let endNotice = null;
  function gameFailed(error) {
    if (failLoading) {
      failLoading(error);
    }
  }

  // Kept for play without the network, once the game has shown it plays:
  // the worker then finds every file in the browser's cache, and the first
  // visit fetches each of them once. Each opening looks for a new version,
  // which takes over the next time the game is opened.
  let keeping = false;
  function startKeeping() {
    if (keeping || !('serviceWorker' in navigator)) {
      return;
    }
    keeping = true;
    navigator.serviceWorker.register('sw.js')
      .then((registration) => (navigator.serviceWorker.controller ? registration.update() : null))
      .catch(() => {});
  }

  // On a touch screen the keys under the game serve; the phone's own keyboard
  // opens only when the player taps the reply.
  function focusReply() {
    if (!touchFirst) {
      reply.focus();
    }
  }

  async function newGame() {
    const game = {};
    playing = game;
    wakeReader = null;
    queued = [];
    inputEnded = false;
    partial = carried = echoed = unshown = '';
    decoder.decode();
    shownCharacters = 0;
    page.written = [];
    page.errors = [];
    page.status = null;
    page.waiting = false;
    playingSince = performance.now();
    log.replaceChildren();
    prompt.textContent = '';
    reply.value = '';
    reply.placeholder = '';
    statusLine.textContent = '';
    clearTimeout(endNotice);
    focusReply();
    let status = null;
    let loaded = false;
    try {
      const instance = await Promise.race([
        createRozbitek({ pageConsole: consoleOf(game), instantiateWasm }),
        new Promise((resolve, reject) => { failLoading = reject; }),
      ]);
      if (game !== playing) {
        return;
      }
      loaded = true;
      status = await instance.ccall('main', 'number', [], [], { async: true });
    } catch (error) {
      status = null;
    }
    if (game !== playing) {
      return;
    }
    failLoading = null;
    playing = null;
    unshown += decoder.decode();
    show();
    page.status = status;
    page.waiting = false;
    reply.placeholder = 'Enter: nowa gra';
    let notice = 'Koniec gry.';
    if (!loaded) {
      notice = 'Nie udalo sie wczytac gry: sprawdz polaczenie z siecia.';
    } else if (status !== 0) {
      notice = 'Gra przerwana: konsola zawiodla.';
    }
    endNotice = setTimeout(() => { statusLine.textContent = notice + END_NOTICE; }, END_NOTICE_DELAY_MS);
  }

  againButton.addEventListener('click', () => {
    focusReply();
    newGame();
  });

  newGame();
})();
