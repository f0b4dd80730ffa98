// The page around the game, wired: it shows exactly what the game writes, as
// a terminal in cooked mode would. The player edits a line, Enter hands it
// to the game and echoes it, Ctrl+D on an empty line ends the input.
// Strict as a module is, and so it stays in the one script the page is sent.
'use strict';

import { Game, compileGame, compiledDigest } from './game.js';
import { askedByTests, exposeForTests } from './hooks.js';
import { KeptGames } from './kept-game.js';
import { watchKeyboard } from './keyboard.js';
import { createFollow } from './follow.js';
import { Record, save } from './record.js';
import { createRelease } from './release.js';
import { createReply, FIELDS } from './reply.js';
import { connectSettings } from './settings.js';
import { copyAsText, createText, endNotice, staleNotice } from './text.js';
import { TypedAhead } from './typed-ahead.js';
import { useWords } from './words.js';


const byId = (id) => document.getElementById(id);
// The page's language, and its words where they are not the Polish of the code.
const language = document.documentElement.lang;
useWords(language, byId('words') ? JSON.parse(byId('words').textContent) : {});
// The game speaks the page's language; Polish, its own, needs no option.
const gameOptions = language === 'pl' ? [] : [`--lang=${language}`];
const main = document.querySelector('main');
const log = byId('log');
const reply = byId('reply');
const touchFirst = matchMedia('(pointer: coarse)').matches;
const encoder = new TextEncoder();

const asked = askedByTests();
compileGame();
const record = new Record();
const kept = new KeptGames({ game: main.dataset.game, site: new URL('.', window.location.href).pathname });
const release = createRelease(main.dataset.release, { waits: asked.releaseWaits });
// A page and a game of two releases: a new release's worker took over while
// the page was loading, and served the game of its own (or the game fetched
// anew after it failed to load). The page is loaded again, once for its
// release, and then comes whole from the one served now. Played as it came,
// the game kept is the game compiled, not the one the page names, so that the
// release it names does not replay it into its own game. While the page loads
// again, no game starts: its fetches, cut short by the reload, would be told
// as a network that failed. Gives whether it is loaded again.
async function loadingAgain() {
  const digest = await compiledDigest();
  if (!digest || digest === main.dataset.game) {
    return false;
  }
  kept.game = digest;
  return reloadCarrying(() => release.loadAgain());
}
if (touchFirst) {
  watchKeyboard({ main, reply });
}
const follow = createFollow({ screen: byId('screen'), log, replyLine: byId('line'), reply, keys: byId('keys'),
  touchFirst });
// The game being played, if any; a kept game's replies still to be played
// again into it, and the kept game they came from.
let game = null;
let restoring = null;
let restoringFrom = null;
// A game on its way, the page's first from its first paint.
let starting = true;
// Whether the game under way has had the browser look for a new release.
let looked = false;
// What the player sent that no game has taken yet, from the page's first
// paint on (and from the page before, where it reloaded itself): handed on
// in order, each as the game next waits, answered as if sent then.
const carriedKey = `rozbitek-wpisane ${window.location.pathname}`;
const { ahead: typedAhead, unsent } = TypedAhead.carried(sessionStorageOrNull(), carriedKey);
// Until the page's first game first waits, the first reply sent may be
// answered at once, as the game will answer it (the page's first script does
// so); not after replies carried from the page before, which come first.
let firstWaited = false;
const answerAhead = window.rozbitekEarly && typedAhead.length === 0 && !unsent ? window.rozbitekEarly.ahead : () => {};
// The page's opening comes into sight once the page knows it shows no kept game.
const reveal = () => document.documentElement.removeAttribute('data-kept-game');

const text = createText({
  log, prompt: byId('prompt'), said: byId('said'), statusLine: byId('status'),
  onAnswer: () => follow.answered(),
  onDrawn(which, same) {
    hooks[which] = same ? 'page' : 'game';
  },
});
copyAsText(log, FIELDS);

function sessionStorageOrNull() {
  try {
    return window.sessionStorage;
  } catch (refused) {
    return null;
  }
}

// What the player sent that no game has taken yet goes with the tab to the
// page that comes next, whoever reloads it: the player, or the page itself
// (RELOAD() says whether it does), which carries what stands unsent in the
// reply too; for a reload of the player's own, the browser keeps that or
// clears it, as it does any field's. A page the browser keeps as it is, to
// show again, keeps its own.
let reloadingItself = false;
window.addEventListener('pagehide', (event) => {
  const storage = sessionStorageOrNull();
  if (storage && !event.persisted) {
    typedAhead.carry(storage, carriedKey, reloadingItself ? reply.value : '');
  }
});
function reloadCarrying(reload) {
  const reloading = reload();
  reloadingItself = reloadingItself || reloading;
  return reloading;
}

// A reply handed to the game: typed and echoed, or a pipe's bytes, as tests
// hand them. What is on the line the game waits on stays before it.
function hand(how, line, bytes) {
  text.carry();
  if (how === 'typed') {
    text.echo(line);
    record.add(line);
  }
  kept.add(how, line);
  game.hand(bytes);
}

// A game brought back is heard again once the player hands it something.
function hearAgain() {
  if (!restoring) {
    text.unsilence();
  }
}

// What the player sends goes to the game once it waits and is echoed after
// the prompt, as a terminal echoes it.
function send(line) {
  if (!firstWaited) {
    answerAhead(line);
  }
  typedAhead.line(line);
  handOn();
}

function endInput() {
  if (!firstWaited) {
    answerAhead(null);
  }
  typedAhead.end();
  handOn();
}

// The oldest reply not yet taken, handed on if it can be now: into the
// game that waits, or after a game's end, to the next game it starts.
// Gives whether one was handed to the game.
function handOn(waiting = game !== null && game.waiting && !restoring) {
  if (starting) {
    return false;
  }
  const next = typedAhead.take(waiting ? 'waiting' : game ? 'busy' : 'over');
  if (!next) {
    return false;
  }
  if (next.hand !== undefined) {
    handTyped(next.hand);
    return true;
  }
  if (next.end) {
    text.carry();
    game.end();
    return true;
  }
  if (next.putBack !== undefined) {
    reply.value = next.putBack + reply.value;
    return handOn(waiting);
  }
  newGame();
  return false;
}

// A line the player typed, handed on, echoed, and the text and the reply
// brought back into view.
function handTyped(line) {
  hearAgain();
  hand('typed', line, encoder.encode(line));
  follow.replied();
}

function feed(bytes) {
  let line = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    line += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  hearAgain();
  hand('fed', line, bytes);
}

// A reply sent as the page opens, before the page before's carried replies
// are drawn: an answer drawn ahead for it would come before theirs.
if (!firstWaited && (typedAhead.length > 0 || unsent)) {
  text.withdrawAhead();
}

const replyLine = createReply({
  form: byId('line'), reply, keys: byId('keys'), touchFirst, unsent,
  // Ctrl+D after a game's end, with nothing sent before it still to come, has nothing to end.
  ended: () => game === null && !starting && typedAhead.length === 0 && firstWaited,
  onLine: send,
  onEnd: endInput,
  onRepeat: () => text.repeat(),
  onPage: (direction) => follow.page(direction),
  bringBack: () => follow.bringBack(),
});

const hooks = exposeForTests({
  collecting: asked.collectOutput,
  waiting: () => game !== null && game.waiting,
  feed: (bytes) => { if (game) feed(bytes); },
  end: () => { if (game) endInput(); },
  record: () => record.text(),
  shown: () => text.shown(),
});

// A game of an earlier release's, as it was: it can be saved, not played, and
// what was sent for it cannot be; the notice says so.
function showStale(from) {
  game.stop();
  game = null;
  firstWaited = true;
  typedAhead.clear();
  kept.freeze();
  record.clear();
  record.add(from.record);
  text.clear(from.record);
  hooks.stale = true;
  replyLine.hint(true);
  text.tell(staleNotice());
}

// Once the game brought back has played every kept reply, it plays on only
// if this release's game wrote the same for it. Gives whether it plays on.
function restored() {
  const from = restoringFrom;
  restoring = restoringFrom = null;
  reveal();
  if (from && !kept.playsOn(from, record.text())) {
    showStale(from);
    return false;
  }
  return true;
}

// The game waits with nothing handed to it: a kept game's next reply, as it
// was handed; else it is the player's turn, and the game so far is kept.
function gameWaits() {
  if (restoring) {
    if (restoring.length > 0) {
      const [how, line] = restoring.shift();
      hand(how, line, how === 'typed' ? encoder.encode(line) : Uint8Array.from(line, (c) => c.charCodeAt(0)));
      return;
    }
    if (!restored()) {
      return;
    }
  }
  if (handOn(true)) {
    return;
  }
  firstWaited = true;
  kept.write(record.text());
  if (!looked) {
    looked = true;
    release.offerOffline();
  }
}

// A game that ended as its player ended it hands what was sent after its end
// to the next; one that could not go on (not loaded, its console failed)
// says why, and what was sent for it is not played.
function gameOver({ status, loaded, failure }) {
  game = null;
  firstWaited = true;
  if (!loaded || status !== 0) {
    typedAhead.clear();
  }
  reveal();
  kept.forget();
  text.unsilence();
  text.withdrawAhead();
  text.show();
  hooks.status = status;
  replyLine.hint(true);
  text.tell(endNotice({ status, loaded, failure }));
  handOn();
}

// A new game, or after a reload the tab's kept game brought back, opened at
// once. A new release the browser has found since the page last looked is
// opened instead, what the player sends meanwhile carried across.
async function newGame(restore = false) {
  // One start at a time: a second Enter while the worker answers starts no
  // second game. The page's first game, brought back or new, is on its way
  // from the first paint.
  if (starting && !restore) {
    return;
  }
  starting = hooks.starting = true;
  // The game under way is over once a new one is asked for, and so is what
  // was sent for it and not yet taken; what the player sends from now on is
  // the new game's.
  if (game) {
    game.stop();
    game = null;
    typedAhead.clear();
  }
  if (!restore) {
    kept.forget();
  }
  if (await release.newerSeen()) {
    kept.forget();
    reloadCarrying(() => {
      window.location.reload();
      return true;
    });
    return;
  }
  if (await loadingAgain()) {
    return;
  }
  const found = await kept.start(restore);
  starting = hooks.starting = false;
  const playing = new Game({
    options: gameOptions,
    longestPlayMs: asked.longestPlayMs,
    onOutput(written, bytes) {
      hooks.wrote(bytes);
      text.written(written);
      record.add(written);
    },
    onError: (bytes) => hooks.errors.push(bytes),
    onTurn: () => text.show(),
    onWaiting: gameWaits,
  });
  game = playing;
  looked = false;
  record.clear();
  restoring = found && found.replies.length > 0 ? [...found.replies] : null;
  restoringFrom = restoring ? found : null;
  if (restoring) {
    text.silence();
  } else {
    reveal();
  }
  follow.restart();
  hooks.restart();
  text.clear('', { keepOpening: !restoring });
  replyLine.hint(false);
  replyLine.focus();
  const ended = await playing.play();
  if (!ended || playing !== game || (restoring && !restored())) {
    return;
  }
  gameOver(ended);
}

byId('new-game').addEventListener('click', () => {
  replyLine.focus();
  newGame();
});
// A click with a pointer gives the keys back to the reply; a screen
// reader's, with no pointer, leaves its focus where the reader is.
for (const [id, action] of [['repeat', () => text.repeat()], ['save', () => save(record.text())]]) {
  byId(id).addEventListener('click', (event) => {
    action();
    if (event.detail > 0) {
      replyLine.focus();
    }
  });
}
connectSettings(window.rozbitekSettings, { size: byId('text-size'), theme: byId('theme') });

newGame(true);
