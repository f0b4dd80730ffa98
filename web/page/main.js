// The page around the game, wired: it shows exactly what the game writes, as
// a terminal in cooked mode would. The player edits a line, Enter hands it
// to the game and echoes it, Ctrl+D on an empty line ends the input.
// Strict as a module is, and so it stays in the one script the page is sent.
'use strict';

import { Game, compileGame, compiledDigest } from './game.js';
import { exposeForTests } from './hooks.js';
import { KeptGames } from './kept-game.js';
import { watchKeyboard } from './keyboard.js';
import { createFollow } from './follow.js';
import { Record, save } from './record.js';
import { createRelease } from './release.js';
import { createReply, FIELDS } from './reply.js';
import { connectSettings } from './settings.js';
import { copyAsText, createText, endNotice, staleNotice } from './text.js';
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

compileGame();
const record = new Record();
const kept = new KeptGames({ game: main.dataset.game, site: new URL('.', window.location.href).pathname });
const release = createRelease(main.dataset.release);
// A page and a game of two releases: a new release's worker took over while
// the page was loading, and served the game of its own. The page is loaded
// again, once for its release, and then comes whole from the one served now.
// Played as it came, the game kept is the game compiled, not the one the page
// names, so that the release it names does not replay it into its own game.
// While the page loads again, no game starts: its fetches, cut short by the
// reload, would be told as a network that failed.
const loadingAgain = compiledDigest().then((digest) => {
  if (!digest || digest === main.dataset.game) {
    return false;
  }
  kept.game = digest;
  return release.loadAgain();
});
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
let starting = false;
// Until the page's first game first waits, what the player sends is kept, in
// order, and handed to it then: typed from the page's first paint, it is
// answered as if typed after.
let ready = false;
const early = [];
// The first of them may be answered at once, as the game will answer it
// (the page's first script does so).
const answerAhead = window.rozbitekEarly ? window.rozbitekEarly.ahead : () => {};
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

// What the player sends goes to the game and is echoed after the prompt, as
// a terminal echoes it.
function send(line) {
  if (!ready) {
    answerAhead(line);
    early.push(['typed', line]);
    return;
  }
  handTyped(line);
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

function endInput() {
  if (!ready) {
    answerAhead(null);
    early.push(['end']);
    return;
  }
  text.carry();
  game.end();
}

const replyLine = createReply({
  form: byId('line'), reply, keys: byId('keys'), touchFirst,
  playing: () => game !== null || !ready,
  onLine: send,
  onEnd: endInput,
  onNewGame: () => newGame(),
  onRepeat: () => text.repeat(),
  onPage: (direction) => follow.page(direction),
  bringBack: () => follow.bringBack(),
});

const hooks = exposeForTests({
  waiting: () => game !== null && game.waiting,
  feed: (bytes) => { if (game) feed(bytes); },
  end: () => { if (game) endInput(); },
  record: () => record.text(),
  shown: () => text.shown(),
});

// A game of an earlier release's, as it was: it can be saved, not played.
function showStale(from) {
  game.stop();
  game = null;
  ready = true;
  early.length = 0;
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
  if (!ready && early.length > 0) {
    const [how, line] = early.shift();
    if (how === 'end') {
      text.carry();
      game.end();
    } else {
      handTyped(line);
    }
    return;
  }
  ready = true;
  kept.write(record.text());
  release.offerOffline();
}

function gameOver({ status, loaded, failure }) {
  game = null;
  ready = true;
  early.length = 0;
  reveal();
  kept.forget();
  text.unsilence();
  text.withdrawAhead();
  text.show();
  hooks.status = status;
  replyLine.hint(true);
  text.tell(endNotice({ status, loaded, failure }));
}

// A new game, or after a reload the tab's kept game brought back. A new
// release at hand is opened instead.
async function newGame(restore = false) {
  // One start at a time: a second Enter while the worker answers starts no second game.
  if (starting) {
    return;
  }
  starting = hooks.starting = true;
  // The game under way is over once a new one is asked for. What the player
  // types while the new one starts waits in the reply for it.
  if (game) {
    game.stop();
    game = null;
  }
  if (!restore) {
    kept.forget();
    replyLine.clear();
  }
  if (restore ? release.newerSeen() : await release.newerAtHand()) {
    kept.forget();
    window.location.reload();
    return;
  }
  if (await loadingAgain) {
    return;
  }
  const found = await kept.start(restore);
  starting = hooks.starting = false;
  const playing = new Game({
    options: gameOptions,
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
