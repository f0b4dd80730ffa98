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
  // The longest line the player sent that is shown whole, in the text and
  // beside the reply.
  const LONGEST_SHOWN_LINE = 2000;
  const LONGEST_SHOWN_PROMPT = 80;
  // Characters of a game kept for "Zapisz": the whole of any game a person
  // plays (ten thousand turns are 1.7 million), and the newest part of one
  // that an endless paste played.
  const RECORD_LIMIT = 2 << 20;
  // Characters of replies kept so that a game survives a reload: thousands
  // of turns typed, or a long paste; and of the end of its record, by which a
  // later release tells whether it can play the game on.
  const KEPT_REPLIES_LIMIT = 1 << 20;
  const KEPT_RECORD_LIMIT = 1 << 18;
  // How long a reloaded tab waits for its own game, which the page it
  // replaced may still hold.
  const OWN_GAME_WAIT_MS = 3000;
  // A line of hyphens alone is a rule under a heading: decoration, shown but
  // not read aloud.
  const RULE = /^-{2,}$/;
  // The end of a game is told a moment after its last answer, so that the two
  // are never read aloud out of order.
  const END_NOTICE_DELAY_MS = 100;
  const END_NOTICE = ' Aby zagrać jeszcze raz, wybierz Enter albo „Nowa gra”.';
  const STALE_NOTICE = 'Tę grę zaczęto we wcześniejszej wersji Rozbitka i nie da się jej w tej dokończyć;'
    + ' „Zapisz” zachowa ją w pliku.';
  // The longest the game plays on without letting the page answer the
  // player, however much was pasted (a browser's long task). A test may ask
  // for shorter turns (window.rozbitekLongestPlayMs, before the page starts),
  // so that what it sees does not hang on how quick the machine is.
  const LONGEST_PLAY_MS = Number.isFinite(window.rozbitekLongestPlayMs) ? window.rozbitekLongestPlayMs : 50;
  // How long after the player last touched the text a scroll is taken for
  // theirs, a phone's fling included.
  const PLAYER_SCROLL_MS = 3000;
  // How long a window of another height takes to settle.
  const VIEW_SETTLE_MS = 500;
  // How long a new game waits for the worker to say which release it serves,
  // for the server to say whether there is a new one, and for a new release
  // the browser finds to be kept whole. A test on a busy machine may ask for
  // longer waits (window.rozbitekReleaseWaits, a factor), so that which
  // release a game opens does not hang on how quick the machine is.
  const RELEASE_WAITS = Number.isFinite(window.rozbitekReleaseWaits) ? window.rozbitekReleaseWaits : 1;
  const RELEASE_ANSWER_MS = 1000 * RELEASE_WAITS;
  const RELEASE_CHECK_MS = 3000 * RELEASE_WAITS;
  const RELEASE_WAIT_MS = 10000 * RELEASE_WAITS;
  // The page's controls, which keep their own clicks; of them, the fields keep
  // their keys and pastes too.
  const CONTROLS = 'button, summary, details, select, input, label, a';
  const FIELDS = 'input, select, textarea';
  // How long after a tap a click by a pointer is that tap's own.
  const TAP_CLICK_MS = 1000;
  // A phone's own keyboard is up when what is in view is shorter than this
  // share of the tallest it has been at that width.
  const KEYBOARD_LEAVES = 0.8;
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
    // The game shown was kept by another release, and cannot be played on.
    stale: false,
    // A new game is being started.
    starting: false,
    waiting: false,
    feed: (bytes) => feed(Uint8Array.from(bytes)),
    end: () => endInput(),
    record: () => recorded(),
    // What the page shows of the game; a mark of characters left out as
    // "\0COUNT\0".
    screen: () => {
      const shown = document.createElement('div');
      shown.append(log.cloneNode(true), prompt.cloneNode(true));
      shown.querySelectorAll('.again').forEach((mark) => mark.remove());
      shown.querySelectorAll('[data-omitted]').forEach((mark) => mark.replaceWith(`\0${mark.dataset.omitted}\0`));
      return shown.textContent;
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

  // What is on the line the game waits on (the prompt, and whatever was sent
  // after it without a line end) stays on screen, before what it is handed
  // next, as a terminal keeps it: a reply, or the end of input.
  function carryPrompt() {
    if (unshown.includes('\n')) {
      show();
    }
    carried += partial + echoed + unshown;
    partial = echoed = unshown = '';
    prompt.textContent = '';
  }

  // A pipe's bytes, as tests hand them: no echo, kept as typed replies are.
  function feed(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    carryPrompt();
    keepReply('fed', text);
    hand(bytes);
  }

  // The game under way survives a reload, or a phone discarding the tab: its
  // replies are kept in the site's own storage and played again into a new
  // game, which the game's rules make the same game, with nothing announced.
  // Each tab keeps a game of its own, held by a lock while the tab is open: a
  // reload takes up the tab's own game, and a tab opened anew the newest that
  // no open tab holds. An ended game, "Nowa gra", or replies past the limit
  // forget it. A game kept by a release whose game writes otherwise cannot go
  // on in this one: it shows as it was, to be saved, and the page says why.
  // Where storage is refused, a reload starts a new game.
  const GAME = main.dataset.game;
  const SITE = new URL('.', window.location.href).pathname;
  const KEPT_PREFIX = `rozbitek-gra ${SITE} `;
  const OWN_GAME = `rozbitek-karta ${SITE}`;
  // This tab's game: its name, and its replies so far.
  let kept = null;
  // The replies of a kept game still to be played again, and that game.
  let restoring = null;
  let restoringFrom = null;
  // Lets go of the lock on this tab's game.
  let letGo = () => {};

  const stored = (action) => {
    try {
      return action();
    } catch (refused) {
      return null;
    }
  };

  function keepReply(how, text) {
    if (!kept) {
      return;
    }
    kept.replies.push([how, text]);
    kept.length += text.length;
    kept.changed = true;
    if (kept.length > KEPT_REPLIES_LIMIT) {
      forgetGame();
    }
  }

  // Written once the game waits again, with the end of its record, by which a
  // later release can tell whether its game would have written the same.
  function writeKept() {
    if (!kept || !kept.changed || kept.frozen || restoring) {
      return;
    }
    kept.changed = false;
    const entry = JSON.stringify({ at: Date.now(), game: GAME, replies: kept.replies,
      record: lastLines(recorded(), KEPT_RECORD_LIMIT) });
    const write = () => stored(() => localStorage.setItem(KEPT_PREFIX + kept.id, entry) || true);
    if (!write()) {
      // Room is made by forgetting the oldest games of other tabs.
      for (const { id } of keptGames().reverse()) {
        if (id !== kept.id) {
          stored(() => localStorage.removeItem(KEPT_PREFIX + id));
          if (write()) {
            return;
          }
        }
      }
      kept = null;
    }
  }

  function forgetGame() {
    if (kept) {
      const { id } = kept;
      stored(() => localStorage.removeItem(KEPT_PREFIX + id));
    }
    kept = null;
  }

  // Every game kept, the one played last first.
  function keptGames() {
    const names = stored(() => Object.keys(localStorage)) || [];
    return names.filter((name) => name.startsWith(KEPT_PREFIX)).map((name) => {
      const at = /^\{"at":(\d+)/.exec(stored(() => localStorage.getItem(name)) || '');
      return { id: name.slice(KEPT_PREFIX.length), at: at ? Number(at[1]) : 0 };
    }).sort((one, other) => other.at - one.at);
  }

  function keptGame(id) {
    const entry = stored(() => JSON.parse(localStorage.getItem(KEPT_PREFIX + id)));
    const whole = entry && typeof entry.game === 'string' && typeof entry.record === 'string'
      && Array.isArray(entry.replies)
      && entry.replies.every((reply) => Array.isArray(reply) && typeof reply[1] === 'string');
    return whole ? { id, ...entry } : null;
  }

  // Holds the lock on a game while this tab plays it. Waits a moment for the
  // tab's own game, which the page this one replaced may still hold.
  function holdGame(id, wait) {
    letGo();
    letGo = () => {};
    if (!navigator.locks) {
      return Promise.resolve(true);
    }
    return new Promise((resolve) => {
      const giveUp = new AbortController();
      const timer = wait ? setTimeout(() => giveUp.abort(), OWN_GAME_WAIT_MS) : 0;
      navigator.locks.request(KEPT_PREFIX + id, wait ? { signal: giveUp.signal } : { ifAvailable: true }, (lock) => {
        clearTimeout(timer);
        resolve(lock !== null);
        return lock === null ? null : new Promise((release) => { letGo = release; });
      }).catch(() => resolve(false));
    });
  }

  // The game this tab takes up as it opens: its own, after a reload; in a tab
  // opened anew, the newest game no open tab holds.
  async function gameToTakeUp() {
    const own = stored(() => sessionStorage.getItem(OWN_GAME));
    if (own) {
      return keptGame(own) && await holdGame(own, true) ? keptGame(own) : null;
    }
    for (const { id } of keptGames()) {
      if (await holdGame(id, false)) {
        const found = keptGame(id);
        if (found) {
          return found;
        }
      }
    }
    return null;
  }

  async function holdNewGame(restore) {
    const found = restore ? await gameToTakeUp() : null;
    if (!restore) {
      forgetGame();
    }
    const id = found ? found.id : (crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2));
    if (!found) {
      await holdGame(id, false);
    }
    stored(() => sessionStorage.setItem(OWN_GAME, id));
    kept = { id, replies: [], length: 0, changed: false };
    return found;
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
  // last answer read out as a new one. A game kept by another release plays
  // on only if this release's game wrote the same for it; else it shows as
  // it was. Gives whether it plays on.
  function restored() {
    const from = restoringFrom;
    restoring = restoringFrom = null;
    if (from && from.game !== GAME && lastLines(recorded(), KEPT_RECORD_LIMIT) !== from.record) {
      showStale(from);
      return false;
    }
    if (from) {
      kept.changed = true;
    }
    return true;
  }

  // A game of an earlier release's, as it was: it can be saved, not played.
  function showStale(from) {
    playing = null;
    // Kept as it was until a new game is started.
    kept.frozen = true;
    record = { blocks: [], pieces: [], length: 0, cut: false };
    keep(from.record);
    log.replaceChildren();
    shownCharacters = 0;
    partial = carried = echoed = '';
    unshown = from.record;
    show();
    page.stale = true;
    page.waiting = false;
    reply.placeholder = 'Enter: nowa gra';
    clearTimeout(endNotice);
    endNotice = setTimeout(() => { statusLine.textContent = STALE_NOTICE + END_NOTICE; }, END_NOTICE_DELAY_MS);
  }

  function heardAgain() {
    log.removeAttribute('aria-live');
  }

  function endInput() {
    carryPrompt();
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
      // No line ended yet (a long reply still being read): what is on the
      // line shows beside the reply, and goes into the log when it ends.
      showPrompt(carried + partial + echoed + unshown);
      return;
    }
    const paragraph = document.createElement('p');
    let lines = unshown.slice(0, cut);
    // The prompt was read aloud as the reply's label already.
    carried += partial;
    if (carried) {
      const spoken = document.createElement('span');
      spoken.setAttribute('aria-hidden', 'true');
      appendShortened(spoken, carried);
      paragraph.append(spoken);
    }
    appendShortened(paragraph, echoed);
    if (paragraph.textContent.length + lines.length > SCROLLBACK) {
      // An answer longer than the scrollback: its end alone, from the start of
      // a line, and nothing older above it.
      const sent = carried + echoed;
      paragraph.replaceChildren();
      lines = lastLines(lines, SCROLLBACK);
      if (lines.length === unshown.slice(0, cut).length && sent && !sent.endsWith('\n')) {
        lines = lines.slice(lines.indexOf('\n') + 1);
      }
      log.replaceChildren();
      shownCharacters = 0;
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
    showPrompt();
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

  // A line the player sent that is longer than a screen can usefully show (a
  // paste of thousands of digits) shows its start and its end, with a mark of
  // how many characters are left out between; the record keeps it whole.
  function appendShortened(parent, text, longest = LONGEST_SHOWN_LINE) {
    let plain = '';
    for (const line of text.split(/(?<=\n)/)) {
      const length = line.endsWith('\n') ? line.length - 1 : line.length;
      if (length <= longest) {
        plain += line;
      } else {
        const half = longest / 2;
        const mark = document.createElement('span');
        mark.className = 'omitted';
        mark.dataset.omitted = String(length - 2 * half);
        mark.textContent = ` [${leftOut(length - 2 * half)}] `;
        parent.append(plain + line.slice(0, half), mark);
        plain = line.slice(length - half);
      }
    }
    parent.append(plain);
  }

  // "pominięto 1 znak", "2 znaki", "5 znaków", as Polish counts them.
  function leftOut(count) {
    const tens = count % 100;
    const ones = count % 10;
    const noun = count === 1 ? 'znak'
      : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? 'znaki' : 'znaków';
    return `pominięto ${count.toLocaleString('pl-PL')} ${noun}`;
  }

  // The line the game waits on, beside the reply, which it names: shortened
  // sooner, so that the reply stays in view and its name short.
  function showPrompt(line = partial) {
    prompt.replaceChildren();
    appendShortened(prompt, line, LONGEST_SHOWN_PROMPT);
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
  // The page places the game's text itself: a browser restoring where a
  // reloaded page was scrolled would move it a moment later, under the
  // player's finger.
  if ('scrollRestoration' in history) {
    history.scrollRestoration = 'manual';
  }

  // The page as a whole is scrolled for a new answer or a window of another
  // size (a phone's keyboard), never for a panel the player opened. The
  // reply stays at the foot of the text (it sticks there), so the answer's
  // first line goes to the top of the part of the text in view.
  function place(wholePage) {
    const newest = log.lastElementChild;
    if (!following || !newest) {
      return;
    }
    if (following === 'answer' && wholePage) {
      bringIntoView();
    }
    // Where less than the whole text is in view, an answer near the start of
    // the game could not come down below the part out of view: room is made
    // above the text.
    const hidden = hiddenAbove();
    log.style.paddingTop = '';
    if (following === 'answer' && newest.offsetTop < hidden) {
      log.style.paddingTop = `${hidden - newest.offsetTop}px`;
    }
    const end = screen.scrollHeight - screen.clientHeight;
    screen.scrollTop = following === 'answer' ? Math.min(Math.max(newest.offsetTop - hidden, 0), end) : end;
    placedTop = screen.scrollTop;
  }

  // What is in view: the visual viewport, which a phone's keyboard shortens.
  function inView() {
    const view = window.visualViewport;
    return { top: view ? view.offsetTop : 0, height: view ? view.height : window.innerHeight };
  }

  // How much of the game's text is above what is in view, where the page
  // scrolls as a whole.
  function hiddenAbove() {
    return Math.max(0, inView().top - screen.getBoundingClientRect().top);
  }

  // On a screen too small for the whole page, which then scrolls as a whole,
  // the game's text is brought into view, or as much of it as fits with its
  // foot, where the reply is.
  function bringIntoView() {
    const { top, height } = inView();
    const box = screen.getBoundingClientRect();
    let by = 0;
    if (box.height > height || box.bottom > top + height) {
      by = box.bottom - (top + height);
    } else if (box.top < top) {
      by = box.top - top;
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
  // size, the line beside the reply growing (empty lines sent): the text
  // keeps showing what it showed.
  const resized = new ResizeObserver(() => fitToView());
  resized.observe(screen);
  resized.observe(log);
  resized.observe(replyLine);
  // The reply reached from elsewhere with the keyboard (Tab from a control),
  // which the browser scrolls into view as little as it can: the newest
  // answer comes into view with it, as after an answer.
  reply.addEventListener('focus', () => {
    if (!touchFirst) {
      place(true);
    }
  });
  // A keyboard opening changes the height of what is in view; a scroll bar
  // appearing, its width only.
  const view = window.visualViewport || window;
  const viewHeight = () => view.height || view.innerHeight;
  let heightSeen = viewHeight();
  // A window of another height (a phone turned, its keyboard raised) settles
  // over a few frames, the browser moving the page as it likes meanwhile:
  // until it has, the text and the reply are brought back into view at each
  // change.
  // A browser does not always tell of it in the visual viewport's own event:
  // the page's boxes changing size are asked too.
  let viewResizedAt = -Infinity;
  let widthSeen = innerWidth;
  const viewSettling = () => performance.now() - viewResizedAt <= VIEW_SETTLE_MS;
  function fitToView() {
    if (viewHeight() !== heightSeen || innerWidth !== widthSeen) {
      viewResizedAt = performance.now();
      heightSeen = viewHeight();
      widthSeen = innerWidth;
    }
    place(viewSettling());
  }
  for (const resizing of new Set([view, window])) {
    resizing.addEventListener('resize', () => {
      if (touchFirst) {
        keyboardMoved();
      }
      fitToView();
    });
  }
  window.addEventListener('scroll', () => {
    if (viewSettling() && !playerScrolling()) {
      place(true);
    }
  });

  // While a phone's own keyboard is up, the keys under the game give way to
  // it. It is up while the reply has the focus and the screen is markedly
  // shorter than it has been at this width: put away by the phone's Back with
  // the focus left in the reply, it leaves the keys to come back.
  const tallest = new Map();
  function keyboardMoved() {
    const shown = window.visualViewport;
    const height = shown ? Math.min(window.innerHeight, shown.height * shown.scale) : window.innerHeight;
    const seen = Math.max(tallest.get(window.innerWidth) || 0, height);
    tallest.set(window.innerWidth, seen);
    main.classList.toggle('typing', document.activeElement === reply && height < seen * KEYBOARD_LEAVES);
  }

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
            } else if (!restored()) {
              // Let go: it reads the end of its input, and writes nowhere.
              resolve();
              return;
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
          writeKept();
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
    // The player who sends a reply while reading back is brought back to the
    // newest answer, as a terminal scrolls down at a key: an empty line gets
    // no answer that would.
    if (!following) {
      following = 'answer';
      place(false);
    }
    carryPrompt();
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
    if (key === 'enter') {
      if (playing) {
        sendLine('\n');
      } else {
        newGame();
      }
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

  // Ctrl+D: the line so far handed over without a line end, or on an empty
  // line, the end of the input.
  function endOfLine() {
    if (!playing) {
      return;
    }
    if (reply.value) {
      sendLine('');
    } else {
      endInput();
    }
  }
  const isCtrlD = (event) => event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === 'd';

  // Page Up and Page Down in the reply page through the game's text, as at a
  // terminal (Firefox would leave the text where it is).
  const PAGE_KEYS = { PageUp: -1, PageDown: 1 };
  reply.addEventListener('keydown', (event) => {
    if (isCtrlD(event)) {
      event.preventDefault();
      endOfLine();
    } else if (event.key in PAGE_KEYS && !event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey) {
      event.preventDefault();
      playerTouchedAt = performance.now();
      screen.scrollBy(0, PAGE_KEYS[event.key] * Math.max(screen.clientHeight - 40, screen.clientHeight / 2));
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
  // A key typed anywhere but in a field goes to the reply: on a button too,
  // which keeps only Enter, Space, Tab and the arrows, so that a digit and
  // Enter play the next turn whatever was pressed last. A field (the lists of
  // the settings) keeps its keys.
  document.addEventListener('keydown', (event) => {
    if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey && event.code === 'KeyR') {
      event.preventDefault();
      repeat();
      return;
    }
    const inField = event.target.closest(FIELDS);
    if (event.key === 'Escape' && !inField) {
      closePanelOf(event.target);
      return;
    }
    if (event.defaultPrevented || inField || event.isComposing) {
      return;
    }
    const onControl = event.target.closest(CONTROLS);
    if (isCtrlD(event)) {
      endOfLine();
    } else if (event.ctrlKey || event.metaKey || event.altKey) {
      return;
    } else if (event.key === 'Enter' && !onControl) {
      press('enter');
    } else if (event.key === 'Backspace') {
      erase();
    } else if ([...event.key].length === 1 && !(event.key === ' ' && onControl)) {
      insert(event.key);
    } else {
      return;
    }
    event.preventDefault();
    reply.focus({ preventScroll: true });
  });
  // A paste anywhere but in a field goes to the reply.
  document.addEventListener('paste', (event) => {
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    const inReply = event.target === reply;
    if ((!inReply && event.target.closest(FIELDS)) || (inReply && !/[\r\n]/.test(text))) {
      return;
    }
    event.preventDefault();
    if (!inReply && !touchFirst) {
      reply.focus({ preventScroll: true });
    }
    paste(text);
  });

  // A copy of the game's text is the text itself: the page's paragraphs and
  // its marks of a message said again add nothing to it.
  document.addEventListener('copy', (event) => {
    const selection = document.getSelection();
    const field = document.activeElement.closest(FIELDS);
    const copyingField = field && field.selectionStart !== field.selectionEnd;
    if (!event.clipboardData || selection.isCollapsed || copyingField || !selection.containsNode(log, true)) {
      return;
    }
    let text = '';
    for (let at = 0; at < selection.rangeCount; at += 1) {
      const part = selection.getRangeAt(at).cloneContents();
      part.querySelectorAll('.again').forEach((mark) => mark.remove());
      text += part.textContent;
    }
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  });

  // A panel closed, with a pointer, a key or Escape, gives the keys back to
  // the reply; inside an open panel its own controls keep them.
  function closePanelOf(element) {
    const panel = element.closest('details[open]');
    if (panel) {
      panel.open = false;
    }
  }
  for (const panel of document.querySelectorAll('header details')) {
    panel.addEventListener('toggle', () => {
      if (!panel.open && (panel.contains(document.activeElement) || document.activeElement === document.body)) {
        focusReply();
      }
    });
  }

  if (touchFirst) {
    keyboardMoved();
    reply.addEventListener('focus', keyboardMoved);
    reply.addEventListener('blur', keyboardMoved);
  }

  // The keys under the game, one stop for Tab, the arrows moving between
  // them. A pointer on them never takes the focus, so that a keyboard goes on
  // typing into the reply and a phone's keyboard stays closed. A finger types
  // as it lifts: a browser makes no click of a tap that follows another too
  // fast, and quick fingers must lose no digit.
  // The click a browser makes of a tap comes where the finger was, after the
  // answer to an Enter may have moved the page, and would press whatever key
  // is there then: a tap makes none. Where a browser makes one all the same,
  // a click by a pointer just after a tap is that tap's.
  let tappedAt = -Infinity;
  keys.forEach((key, at) => {
    key.tabIndex = at === 0 ? 0 : -1;
    key.addEventListener('pointerdown', (event) => {
      event.preventDefault();
    });
    key.addEventListener('pointerup', (event) => {
      if (event.pointerType === 'touch') {
        tappedAt = performance.now();
        press(key.dataset.key);
      }
    });
    key.addEventListener('touchend', (event) => event.preventDefault());
    key.addEventListener('click', (event) => {
      if (event.detail === 0 || performance.now() - tappedAt > TAP_CLICK_MS) {
        press(key.dataset.key);
      }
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
    // A page opened while the worker was still being installed (a reload at
    // once, a second tab) is not always taken over as it takes over: it asks.
    navigator.serviceWorker.ready.then((registration) => {
      if (!navigator.serviceWorker.controller && registration.active) {
        registration.active.postMessage('claim');
      }
    });
  }

  // The reply takes the keys, and the newest answer and the reply come back
  // into view together, as after an answer (focused as it stands, a reply at
  // the foot of a page taller than the window would push the answer out of
  // view). On a touch screen the keys under the game serve; the phone's own
  // keyboard opens only when the player taps the reply.
  function focusReply() {
    if (!touchFirst) {
      reply.focus({ preventScroll: true });
    }
    place(true);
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
  // Asked as a new game starts: the browser looks for a new release (nothing
  // else would, in a tab left open), which takes over once it is kept whole;
  // waited for a while, not for ever, and not at all without the network.
  async function releaseAtHand() {
    const registration = 'serviceWorker' in navigator
      ? await navigator.serviceWorker.getRegistration().catch(() => null) : null;
    if (registration) {
      await within(registration.update().catch(() => null), RELEASE_CHECK_MS);
      const coming = registration.installing || registration.waiting;
      if (coming) {
        await within(new Promise((resolve) => {
          const settled = () => {
            if (coming.state === 'activated' || coming.state === 'redundant') {
              resolve();
            }
          };
          coming.addEventListener('statechange', settled);
          settled();
        }), RELEASE_WAIT_MS);
      }
    }
    return releaseServed(registration && registration.active);
  }

  const within = (promise, ms) => Promise.race([promise, new Promise((resolve) => { setTimeout(resolve, ms); })]);

  // Which release the worker serves, asked and waited for a moment: a tab that
  // was in the background may not have heard yet of the worker that took over.
  function releaseServed(worker = 'serviceWorker' in navigator ? navigator.serviceWorker.controller : null) {
    const controller = worker;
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
    page.starting = true;
    // The game under way is over once a new one is asked for: woken, it reads
    // the end of its input and writes nowhere. What the player types while the
    // new one starts waits in the reply for it.
    playing = null;
    page.waiting = false;
    const asleep = wakeReader;
    wakeReader = null;
    if (asleep) {
      asleep();
    }
    if (!restore) {
      forgetGame();
    }
    reply.value = '';
    const served = restore ? RELEASE : await releaseAtHand();
    if (newVersion || served !== RELEASE) {
      forgetGame();
      window.location.reload();
      return;
    }
    const found = await holdNewGame(restore);
    starting = false;
    page.starting = false;
    const game = {};
    playing = game;
    wakeReader = null;
    queued = [];
    inputEnded = false;
    partial = carried = echoed = unshown = '';
    decoder.decode();
    shownCharacters = 0;
    record = { blocks: [], pieces: [], length: 0, cut: false };
    restoring = found && found.replies.length > 0 ? [...found.replies] : null;
    restoringFrom = restoring ? found : null;
    if (restoring) {
      log.setAttribute('aria-live', 'off');
    }
    following = 'answer';
    page.written = [];
    page.errors = [];
    page.status = null;
    page.stale = false;
    page.waiting = false;
    playingSince = performance.now();
    log.replaceChildren();
    said.replaceChildren();
    prompt.textContent = '';
    reply.placeholder = '';
    statusLine.textContent = '';
    clearTimeout(endNotice);
    focusReply();
    let status = null;
    let loaded = false;
    let failure = null;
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
      failure = error;
    }
    if (game !== playing) {
      return;
    }
    failLoading = null;
    if (restoring && !restored()) {
      return;
    }
    playing = null;
    forgetGame();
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
      // A game that came, but not whole, is a release still being published.
      notice = failure instanceof TypeError ? 'Nie udało się wczytać gry: sprawdź połączenie z siecią.'
        : 'Trwa publikowanie nowej wersji gry: spróbuj ponownie za chwilę.';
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
