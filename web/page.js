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
  // Characters of a game kept for "Zapisz": the whole of any game a person
  // plays (ten thousand turns are 1.7 million), and the newest part of one
  // that an endless paste played.
  const RECORD_LIMIT = 2 << 20;
  // Characters of replies kept so that a game survives a reload: thousands
  // of turns typed, or a long paste.
  const KEPT_REPLIES_LIMIT = 1 << 20;
  // A line of hyphens alone is a rule under a heading: decoration, shown but
  // not read aloud.
  const RULE = /^-{2,}$/;
  // The end of a game is told a moment after its last answer, so that the two
  // are never read aloud out of order.
  const END_NOTICE_DELAY_MS = 100;
  const END_NOTICE = ' Aby zagrać jeszcze raz, wybierz Enter albo „Nowa gra”.';
  // The longest the game plays on without letting the page answer the
  // player, however much was pasted (a browser's long task). A test may ask
  // for shorter turns (window.rozbitekLongestPlayMs, before the page starts),
  // so that what it sees does not hang on how quick the machine is.
  const LONGEST_PLAY_MS = Number.isFinite(window.rozbitekLongestPlayMs) ? window.rozbitekLongestPlayMs : 50;
  // How long after the player last touched the text a scroll is taken for
  // theirs, a phone's fling included.
  const PLAYER_SCROLL_MS = 3000;
  // How long a new game waits for the worker to say which release it serves.
  const RELEASE_ANSWER_MS = 1000;
  // The page's controls, which keep their own clicks, keys and pastes.
  const CONTROLS = 'button, summary, details, select, input, label, a';
  const touchFirst = matchMedia('(pointer: coarse)').matches;

  const main = document.querySelector('main');
  const screen = document.getElementById('screen');
  const log = document.getElementById('log');
  const replyLine = document.getElementById('line');
  const prompt = document.getElementById('prompt');
  const reply = document.getElementById('reply');
  const statusLine = document.getElementById('status');
  const said = document.getElementById('said');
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

  // What tests read back: the bytes the game wrote (kept only when a test
  // asks, before the page starts, with window.rozbitekKeepWritten), its exit
  // status, whether it waits for a reply, the record "Zapisz" saves; and a
  // way to hand it raw bytes, as a pipe would.
  const keepWritten = window.rozbitekKeepWritten === true;
  const page = {
    written: [],
    errors: [],
    status: null,
    waiting: false,
    feed: (bytes) => feed(Uint8Array.from(bytes)),
    end: () => endInput(),
    record: () => recorded(),
    // What the page shows of the game.
    screen: () => {
      const shown = log.cloneNode(true);
      shown.querySelectorAll('.again').forEach((mark) => mark.remove());
      return shown.textContent + prompt.textContent;
    },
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

  // The game as a terminal shows it, for "Zapisz": every text the game wrote,
  // with the player's lines echoed where they were sent. Kept in blocks, so
  // that the oldest can go when a game grows past the limit.
  let record = { blocks: [], pieces: [], length: 0, cut: false };
  function keep(text) {
    if (text.length > RECORD_LIMIT) {
      record = { blocks: [], pieces: [], length: 0, cut: true };
      text = text.slice(-RECORD_LIMIT);
    }
    record.pieces.push(text);
    record.length += text.length;
    if (record.pieces.length === 1024) {
      record.blocks.push(record.pieces.join(''));
      record.pieces = [];
    }
    while (record.length > RECORD_LIMIT && record.blocks.length > 0) {
      record.length -= record.blocks.shift().length;
      record.cut = true;
    }
  }

  function recorded() {
    const text = record.blocks.join('') + record.pieces.join('');
    // A record that lost its beginning starts at a whole line.
    return record.cut ? text.slice(text.indexOf('\n') + 1) : text;
  }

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
    if (!restoring) {
      heardAgain();
    }
    if (bytes.length > 0) {
      queued.push(bytes);
    }
    wake();
  }

  // A pipe's bytes, as tests hand them: no echo, kept as typed replies are.
  function feed(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    keepReply('fed', text);
    hand(bytes);
  }

  // The game under way survives a reload, or a phone discarding the tab: its
  // replies are kept in the site's own storage and played again into a new
  // game, which the game's rules make the same game, with nothing announced.
  // An ended game, "Nowa gra", or a reply past the limit forgets them; a site
  // whose game is another plays none of them. Where storage is refused, a
  // reload starts a new game.
  const GAME = main.dataset.game;
  const KEPT_GAME = `rozbitek-gra ${new URL('.', window.location.href).pathname}`;
  let kept = null;
  let restoring = null;
  function keepReply(how, text) {
    if (!kept) {
      return;
    }
    kept.replies.push([how, text]);
    kept.length += text.length;
    if (kept.length > KEPT_REPLIES_LIMIT) {
      forgetGame();
    } else if (!restoring) {
      try {
        localStorage.setItem(KEPT_GAME, JSON.stringify({ game: GAME, replies: kept.replies }));
      } catch (refused) {
        kept = null;
      }
    }
  }

  function forgetGame() {
    kept = null;
    try {
      localStorage.removeItem(KEPT_GAME);
    } catch (refused) {
      // Nothing was kept.
    }
  }

  function keptReplies() {
    try {
      const saved = JSON.parse(localStorage.getItem(KEPT_GAME));
      const whole = saved && saved.game === GAME && Array.isArray(saved.replies)
        && saved.replies.every((kept) => Array.isArray(kept) && typeof kept[1] === 'string');
      return whole ? saved.replies : [];
    } catch (refused) {
      return [];
    }
  }

  // The next kept reply, handed as it was: typed and echoed, or as a pipe's.
  function restoreNext() {
    const [how, text] = restoring.shift();
    if (how === 'typed') {
      send(text);
    } else {
      feed(Uint8Array.from(text, (character) => character.charCodeAt(0)));
    }
  }

  // Once the game brought back waits, the log stays silent until the player
  // next hands it something: made live again at once, the log would have its
  // last answer read out as a new one.
  function restored() {
    restoring = null;
  }

  function heardAgain() {
    log.removeAttribute('aria-live');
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
        const spoken = document.createElement('span');
        spoken.setAttribute('aria-hidden', 'true');
        spoken.textContent = carried;
        paragraph.append(spoken);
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
    // The mark of a message said again goes at the end of its last line.
    paragraph.append(text.slice(0, -1));
    markIfSaidAgain(paragraph, text.slice(-1));
    partial = unshown.slice(cut);
    carried = echoed = unshown = '';
    said.replaceChildren();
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
    following = 'answer';
    place(true);
    settleAnswer();
  }

  // Orca drops a live message whose text is the same as the last one it was
  // given, as a duplicate: the second of two rests in a row, or "Powtórz"
  // pressed twice, would be silent. So a message the same as the last gets a
  // no-break space at its end, which nothing shows and nobody hears.
  let lastSaid = '';
  function markIfSaidAgain(message, after = '') {
    const spoken = (node) => (node.nodeType === Node.TEXT_NODE ? node.data
      : node.nodeType !== Node.ELEMENT_NODE || node.getAttribute('aria-hidden') === 'true' ? ''
        : [...node.childNodes].map(spoken).join(''));
    let text = spoken(message).replace(/\s+/g, ' ').trim();
    if (text === lastSaid) {
      const mark = document.createElement('span');
      mark.className = 'again';
      mark.textContent = '\u00a0';
      message.append(mark);
      text += '\u00a0';
    }
    message.append(after);
    lastSaid = text;
  }

  // The newest answer in view from its first line: when it and the menu
  // after it do not fit, the menu waits below, as a long text is paged; when
  // they fit, the text keeps its newest line at the bottom. `following` is
  // 'answer' after each answer, 'end' once the player scrolls to the newest
  // line, and null while they read back, when nothing moves the text.
  let following = 'answer';
  let placedTop = 0;
  let playerTouchedAt = -Infinity;
  // The page as a whole is scrolled for a new answer or a window of another
  // size (a phone's keyboard), never for a panel the player opened.
  function place(wholePage) {
    const newest = log.lastElementChild;
    if (!following || !newest) {
      return;
    }
    const end = screen.scrollHeight - screen.clientHeight;
    screen.scrollTop = following === 'answer' ? Math.min(newest.offsetTop, end) : end;
    placedTop = screen.scrollTop;
    if (following === 'answer' && wholePage) {
      bringIntoView(newest);
    }
  }

  // On a screen too small for the whole page, which then scrolls as a whole,
  // the answer's first line is brought into the part of the page in view.
  function bringIntoView(newest) {
    const view = window.visualViewport;
    const viewTop = view ? view.offsetTop : 0;
    const viewHeight = view ? view.height : window.innerHeight;
    const box = screen.getBoundingClientRect();
    const top = Math.max(newest.getBoundingClientRect().top, box.top);
    let by = 0;
    if (top < viewTop || box.bottom - top > viewHeight) {
      by = top - viewTop;
    } else if (box.bottom > viewTop + viewHeight) {
      by = box.bottom - viewTop - viewHeight;
    }
    if (Math.abs(by) >= 1) {
      window.scrollBy(0, by);
    }
  }

  // Keys typed into the reply scroll only to show it, which is the browser's
  // doing, not the player reading back.
  const SCROLL_KEYS = ['PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'Home', 'End', ' '];
  const playerTouched = (event) => {
    const typed = event.type === 'keydown'
      && (!SCROLL_KEYS.includes(event.key) || (event.key === ' ' && event.target === reply));
    if (!typed) {
      playerTouchedAt = performance.now();
    }
  };
  for (const event of ['wheel', 'touchmove', 'pointerdown', 'keydown']) {
    screen.addEventListener(event, playerTouched, { passive: true });
  }
  // A key typed just before Enter can have the browser scroll to the reply
  // only after the answer is shown (Firefox does so at its next frame). Until
  // two frames are drawn, a scroll the player did not make puts it back.
  let settleFrames = 0;
  function settleAnswer() {
    const already = settleFrames > 0;
    settleFrames = 2;
    if (already) {
      return;
    }
    const nextFrame = () => {
      putBackIfMoved();
      settleFrames -= 1;
      if (settleFrames > 0) {
        requestAnimationFrame(nextFrame);
      }
    };
    requestAnimationFrame(nextFrame);
  }
  const playerScrolling = () => performance.now() - playerTouchedAt <= PLAYER_SCROLL_MS;
  function putBackIfMoved() {
    if (following === 'answer' && Math.abs(screen.scrollTop - placedTop) > 1 && !playerScrolling()) {
      place(true);
    }
  }
  screen.addEventListener('scroll', () => {
    if (settleFrames > 0) {
      putBackIfMoved();
    }
    if (Math.abs(screen.scrollTop - placedTop) <= 1 || !playerScrolling()) {
      return;
    }
    following = screen.scrollTop + screen.clientHeight >= screen.scrollHeight - 2 ? 'end' : null;
    placedTop = screen.scrollTop;
  });
  // A phone's keyboard opening, a panel opening above the text, another text
  // size: the text keeps showing what it showed.
  const resized = new ResizeObserver(() => place(false));
  resized.observe(screen);
  resized.observe(log);
  // A keyboard opening changes the height of what is in view; a scroll bar
  // appearing, its width only.
  const view = window.visualViewport || window;
  const viewHeight = () => view.height || view.innerHeight;
  let heightSeen = viewHeight();
  view.addEventListener('resize', () => {
    place(viewHeight() !== heightSeen);
    heightSeen = viewHeight();
  });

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
          if (restoring && queued.length === 0) {
            if (restoring.length > 0) {
              restoreNext();
            } else {
              restored();
            }
          }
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
        if (!current()) {
          return;
        }
        if (fd === 1) {
          if (keepWritten) {
            page.written.push(bytes);
          }
          const text = decoder.decode(bytes, { stream: true });
          unshown += text;
          keep(text);
        } else {
          page.errors.push(bytes);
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
    keep(text);
    keepReply('typed', text);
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

  // A paste is typed as it comes: each of its line ends is an Enter, however
  // many there are and however long its lines. One with no line end goes
  // into the reply as any paste does.
  function paste(text) {
    const lines = text.replace(/\r\n?/g, '\n');
    const cut = lines.lastIndexOf('\n') + 1;
    if (!playing || cut === 0) {
      insert(lines.replace(/\n/g, ''));
      return;
    }
    const before = reply.value.slice(0, reply.selectionStart);
    reply.value = reply.value.slice(reply.selectionEnd);
    reply.setSelectionRange(0, 0);
    send(before + lines.slice(0, cut));
    insert(lines.slice(cut));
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

  // Typing always reaches the game. A click on the game's text that selects
  // nothing leaves the reply focused, as a terminal takes the keys wherever
  // it is clicked; a selection made for copying stays. On a touch screen the
  // phone's keyboard opens only when the player taps the reply: a tap on the
  // text keeps it open if it was, and opens it if it was not.
  let pointer = 'mouse';
  let replyWasFocused = false;
  document.addEventListener('pointerdown', (event) => {
    pointer = event.pointerType;
    replyWasFocused = document.activeElement === reply;
  }, true);
  document.addEventListener('mousedown', (event) => {
    if (pointer === 'touch' && replyWasFocused && !event.target.closest(CONTROLS)) {
      event.preventDefault();
    }
  });
  document.addEventListener('click', (event) => {
    if (event.target.closest(CONTROLS) || !document.getSelection().isCollapsed
        || (pointer === 'touch' && !replyWasFocused)) {
      return;
    }
    reply.focus({ preventScroll: true });
  });
  // A key typed while no control has the focus goes to the reply.
  document.addEventListener('keydown', (event) => {
    if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey && event.code === 'KeyR') {
      event.preventDefault();
      repeat();
      return;
    }
    if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey || event.isComposing
        || event.target.closest(CONTROLS)) {
      return;
    }
    if (event.key === 'Enter') {
      press('enter');
    } else if (event.key === 'Backspace') {
      erase();
    } else if ([...event.key].length === 1) {
      insert(event.key);
    } else {
      return;
    }
    event.preventDefault();
    reply.focus({ preventScroll: true });
  });
  // A paste anywhere on the page goes to the reply.
  document.addEventListener('paste', (event) => {
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    const inReply = event.target === reply;
    if ((!inReply && event.target.closest(CONTROLS)) || (inReply && !/[\r\n]/.test(text))) {
      return;
    }
    event.preventDefault();
    if (!inReply && !touchFirst) {
      reply.focus({ preventScroll: true });
    }
    paste(text);
  });

  // While a phone's own keyboard is open, the keys under the game give way.
  if (touchFirst) {
    reply.addEventListener('focus', () => main.classList.add('typing'));
    reply.addEventListener('blur', () => main.classList.remove('typing'));
  }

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

  // "Powtórz": the newest answer read aloud once more, whole, through a live
  // region of its own; it leaves the log as it was.
  function repeat() {
    const newest = log.lastElementChild;
    if (newest) {
      const again = newest.cloneNode(true);
      again.querySelectorAll('.again').forEach((mark) => mark.remove());
      markIfSaidAgain(again);
      said.replaceChildren(again);
    }
  }

  // "Zapisz": the game so far as a text file, named with the day and the hour.
  function save() {
    const now = new Date();
    const two = (number) => String(number).padStart(2, '0');
    const link = document.createElement('a');
    link.download = `rozbitek-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`
      + `-${two(now.getHours())}${two(now.getMinutes())}.txt`;
    link.href = URL.createObjectURL(new Blob([recorded()], { type: 'text/plain' }));
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // A click with a pointer gives the keys back to the reply; a screen
  // reader's, with no pointer, leaves its focus where the reader is.
  function control(id, action) {
    document.getElementById(id).addEventListener('click', (event) => {
      action();
      if (event.detail > 0) {
        focusReply();
      }
    });
  }
  control('repeat', repeat);
  control('save', save);

  // The reader's text size and colours (set before the first paint by the
  // page's own first script), remembered across visits.
  const settings = window.rozbitekSettings;
  const choices = { size: document.getElementById('text-size'), theme: document.getElementById('theme') };
  for (const [name, choice] of Object.entries(choices)) {
    choice.value = settings.chosen()[name] || (name === 'size' ? '100' : '');
    choice.addEventListener('change', () => settings.choose({ ...settings.chosen(), [name]: choice.value }));
  }
  for (const query of ['(prefers-contrast: more)', '(prefers-color-scheme: light)']) {
    matchMedia(query).addEventListener('change', () => settings.apply());
  }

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
    lookForNewVersion();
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

  // A new version of the site, once its worker serves this page (which may
  // be before the page has even run), is opened at the next start of a game:
  // the game under way plays on.
  const RELEASE = main.dataset.release;
  let newVersion = false;
  function lookForNewVersion() {
    releaseServed().then((served) => { newVersion = newVersion || served !== RELEASE; });
  }
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.addEventListener('controllerchange', lookForNewVersion);
  }
  // Asked again as a new game starts, and waited for a moment: a tab that was
  // in the background may not have heard yet of the worker that took over.
  function releaseServed() {
    const controller = 'serviceWorker' in navigator ? navigator.serviceWorker.controller : null;
    if (!controller) {
      return Promise.resolve(RELEASE);
    }
    return new Promise((resolve) => {
      const asked = new MessageChannel();
      const unanswered = setTimeout(() => resolve(RELEASE), RELEASE_ANSWER_MS);
      asked.port1.onmessage = (event) => {
        clearTimeout(unanswered);
        resolve(event.data);
      };
      controller.postMessage('release', [asked.port2]);
    });
  }

  let starting = false;
  async function newGame(restore = false) {
    // One start at a time: a second Enter while the worker answers starts no second game.
    if (starting) {
      return;
    }
    starting = true;
    const served = restore ? RELEASE : await releaseServed();
    starting = false;
    if (newVersion || served !== RELEASE) {
      forgetGame();
      window.location.reload();
      return;
    }
    const game = {};
    playing = game;
    wakeReader = null;
    queued = [];
    inputEnded = false;
    partial = carried = echoed = unshown = '';
    decoder.decode();
    shownCharacters = 0;
    record = { blocks: [], pieces: [], length: 0, cut: false };
    restoring = restore ? keptReplies() : [];
    restoring = restoring.length > 0 ? restoring : null;
    if (!restore) {
      forgetGame();
    }
    kept = { replies: [], length: 0 };
    if (restoring) {
      log.setAttribute('aria-live', 'off');
    }
    following = 'answer';
    page.written = [];
    page.errors = [];
    page.status = null;
    page.waiting = false;
    playingSince = performance.now();
    log.replaceChildren();
    said.replaceChildren();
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
    forgetGame();
    restored();
    heardAgain();
    const rest = decoder.decode();
    unshown += rest;
    keep(rest);
    show();
    page.status = status;
    page.waiting = false;
    reply.placeholder = 'Enter: nowa gra';
    let notice = 'Koniec gry.';
    if (!loaded) {
      notice = 'Nie udało się wczytać gry: sprawdź połączenie z siecią.';
    } else if (status !== 0) {
      notice = 'Gra przerwana: konsola zawiodła.';
    }
    endNotice = setTimeout(() => { statusLine.textContent = notice + END_NOTICE; }, END_NOTICE_DELAY_MS);
  }

  againButton.addEventListener('click', () => {
    focusReply();
    newGame();
  });

  newGame(true);
})();
