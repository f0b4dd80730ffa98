// A player's day on the page, drawn at random: sequences of what players do
// (typing, pasting, Ctrl+D, the keys under the game, the panels, the text
// size and colours, zoom, a phone turned and its keyboard raised, "Powtórz",
// "Zapisz", "Nowa gra", reloads, tabs opened and closed, the network lost,
// a release published in the middle of a game), each step held to what must
// always hold. The player waits for nothing but what a person sees: a step
// drawn quick comes at once after the one before, without waiting for the
// page to show what that one did (a reply typed just after "Nowa gra" or a
// reload), and what both did is held to the rules once the page has shown
// it. A failing sequence is shrunk by fast-check to the shortest that still
// fails, and reported as a case that replays it.
//
// The request comes as JSON on standard input: {url, browser, executable,
// texts (the game's texts, tests/common.py's texts()), changedText ([line,
// line] of a release whose text differs), themes (the colours the page
// offers), timeFactor} with either {seed, runs, steps} for random sequences,
// or {cases: [{name, setup, steps}]} to replay recorded ones. It reports in JSON on standard output: the sequences
// and steps tried, and each failure with its shrunk case.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import fc from 'fast-check';
import puppeteer from 'puppeteer-core';
import { KEPT_REPLIES_LIMIT, RELEASE_ANSWER_MS, RELEASE_CHECK_MS, RELEASE_STORED_MS } from '../../web/page/limits.js';
import { CHROMIUM_FLAGS, DESKTOP, FIREFOX_LANGUAGES, KEYBOARD_LEFT, PHONE, firefoxPrefs, firefoxProfile } from './browser.mjs';
import { Terminal, shownMatches } from './day_game.mjs';

// The page keeps this much of a game on screen, from the start of a line, and
// this much of its replies over a reload.
const SHOWN_AT_LEAST = 100000;
// The least room the game's text keeps: a share of the window's width, and lines.
const LEAST_WIDTH_SHARE = 0.4;
const LEAST_LINES = 5;

const request = JSON.parse(await new Promise((resolve) => {
  const chunks = [];
  process.stdin.on('data', (chunk) => chunks.push(chunk)).on('end', () => resolve(Buffer.concat(chunks).toString()));
}));
const FACTOR = request.timeFactor || 1;
// How long the page may take to show what it must, before a step fails: its
// text, and then its layout, which follows within a few frames.
const WAIT_MS = 20000 * FACTOR;
// A page opened or loaded again, which may load itself once more on the way.
const OPENING_WAIT_MS = 60000 * FACTOR;
const LAYOUT_WAIT_MS = 3000 * FACTOR;
// A file "Zapisz" saves, which the browser writes in its own time: on a busy
// machine, a browser just started may take longer over its first download
// than a page over its text.
const SAVE_WAIT_MS = 3 * WAIT_MS;
// The page's release waits, stretched so that which release a new game opens
// never hangs on how busy the machine is; and so how long a new game may take
// to start: the keeping of a release from an earlier look, the server's
// answer, the keeping of a new release whole and the worker's answer, each
// times the stretch, then its text.
const RELEASE_WAITS = 10 * FACTOR;
const NEW_GAME_WAIT_MS = (2 * RELEASE_STORED_MS + RELEASE_CHECK_MS + RELEASE_ANSWER_MS) * RELEASE_WAITS + WAIT_MS;
const latin1 = (text) => Buffer.from(text, 'latin1').toString('latin1');
const TEXTS = Object.fromEntries(Object.entries(request.texts).map(([name, text]) => [name, latin1(text)]));
const [CHANGED_FROM, CHANGED_TO] = request.changedText.map(latin1);
const control = (path) => fetch(new URL(path, request.url)).then((answer) => {
  if (!answer.ok) throw new Error(`${path}: ${answer.status}`);
});
const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

class StepFailed extends Error {}
let stepsTried = 0;
let daysTried = 0;
let firstFailure = null;

// ---------------------------------------------------------------------------
// The browsers: one of each kind a day needs, started when first needed.
// Firefox takes a phone's touch and a default font size only as it starts.

const DOWNLOADS = mkdtempSync(join(tmpdir(), 'rozbitek-day-'));
const browsers = new Map();
// Saves the page handed the browser whole that the browser never wrote.
const droppedSaves = [];

const browserKey = (setup) => (request.browser === 'firefox' ? `${setup.device} ${setup.fontSize}` : 'one');
let browsersStarted = 0;
let browserVersion = null;

async function browserFor(setup) {
  const key = browserKey(setup);
  if (!browsers.has(key)) {
    browsersStarted += 1;
    const downloads = join(DOWNLOADS, String(browsersStarted));
    mkdirSync(downloads);
    let launched;
    if (request.browser === 'firefox') {
      const prefs = { ...firefoxPrefs({ touch: setup.device === 'phone', fontSize: setup.fontSize }, downloads),
        // The clipboard a paste comes from is the player's: the driver fills it
        // in any tab, one no click has reached yet too.
        'dom.events.testing.asyncClipboard': true };
      launched = await puppeteer.launch({ browser: 'firefox', executablePath: request.executable, headless: true,
        ...firefoxProfile(), extraPrefsFirefox: { ...FIREFOX_LANGUAGES, ...prefs } });
    } else {
      launched = await puppeteer.launch({ browser: 'chrome', executablePath: request.executable, headless: true,
        args: CHROMIUM_FLAGS });
    }
    browserVersion = await launched.version();
    browsers.set(key, { browser: launched, downloads });
  }
  return browsers.get(key);
}

// ---------------------------------------------------------------------------
// What the page shows, read in the page. The test's own listeners go in before
// the page's scripts: what was copied, and what the page threw.

function listen(releaseWaits) {
  // Short turns of play, so that a long paste is read in many, with the page
  // answering between them, on a quick machine too.
  window.rozbitekTest = { collectOutput: true, longestPlayMs: 5, releaseWaits };
  window.dayErrors = [];
  addEventListener('error', (event) => window.dayErrors.push(String(event.message)));
  addEventListener('unhandledrejection', (event) => window.dayErrors.push(String(event.reason)));
  addEventListener('securitypolicyviolation', (event) => window.dayErrors.push(`policy: ${event.violatedDirective}`));
  // What a copy puts on the clipboard: the page's own text, if it gives one,
  // or else the selection as the browser copies it.
  addEventListener('copy', (event) => {
    const given = event.clipboardData && event.clipboardData.getData('text/plain');
    window.dayCopied = event.defaultPrevented ? given : getSelection().toString();
  });
  // What the page handed the browser to save, its name and its text: a save
  // the browser then never writes is told from one the page never made.
  window.daySaves = [];
  const blobs = new Map();
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = createObjectURL.call(URL, blob);
    blobs.set(url, blob);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function clicked() {
    const blob = this.download && blobs.get(this.href);
    if (blob) {
      const handed = { name: this.download, text: null };
      window.daySaves.push(handed);
      blob.text().then((text) => { handed.text = text; });
    }
    return click.call(this);
  };
}

// The page as a player finds it: its text, the reply, the release it is,
// where the newest answer and the reply stand, and the room the text has.
function look() {
  if (!window.rozbitek || !document.getElementById('screen') || window.rozbitekLeft) {
    // Which of them, for a page that never comes: still loading, loaded
    // without the game's script, or the old page not yet gone.
    const what = document.getElementById('screen') ? 'no game script ran' : 'not the game\'s page';
    const threw = window.dayErrors && window.dayErrors.length ? `, threw: ${window.dayErrors.join('; ')}` : '';
    const status = document.getElementById('status');
    const told = status && status.textContent ? `, saying "${status.textContent}"` : '';
    // The page's scripts the browser has not finished fetching: a page that
    // stays "interactive" without its game waits for one of them.
    const fetched = new Set(performance.getEntriesByType('resource').map((entry) => entry.name));
    const coming = [...document.scripts].filter((script) => script.src && !fetched.has(script.src))
      .map((script) => new URL(script.src).pathname);
    const waitsFor = coming.length ? `, still fetching ${coming.join(', ')}` : '';
    const error = window.rozbitekLeft ? 'the page before is still there'
      : `${document.readyState}: ${what} at ${location.href}${told}${waitsFor}${threw}`;
    return { ready: false, error };
  }
  const screen = document.getElementById('screen');
  const log = document.getElementById('log');
  const reply = document.getElementById('reply');
  const line = document.getElementById('line');
  const view = window.visualViewport || { offsetTop: 0, height: innerHeight, width: innerWidth };
  const room = screen.getBoundingClientRect();
  const roomBottom = room.top + screen.clientHeight;
  const within = (box) => box.height > 0 && box.top >= room.top - 1 && box.bottom <= roomBottom + 1
    && box.top >= view.offsetTop - 1 && box.bottom <= view.offsetTop + view.height + 1;
  const newest = log.lastElementChild;
  let firstLine = null;
  if (newest) {
    const walker = document.createTreeWalker(newest, NodeFilter.SHOW_TEXT);
    let first = walker.nextNode();
    while (first && first.data === '') first = walker.nextNode();
    if (first) {
      const range = document.createRange();
      range.setStart(first, 0);
      range.setEnd(first, 1);
      firstLine = range.getBoundingClientRect();
    }
  }
  const lineHeight = parseFloat(getComputedStyle(newest || log).lineHeight);
  const rest = newest ? screen.scrollHeight - newest.offsetTop : 0;
  // The part of the text in view, where the page scrolls as a whole.
  const shownHeight = Math.min(roomBottom, view.offsetTop + view.height) - Math.max(room.top, view.offsetTop);
  // The text, with each mark of characters left out as "\0COUNT\0".
  const shown = document.createElement('div');
  shown.append(log.cloneNode(true), document.getElementById('prompt').cloneNode(true));
  shown.querySelectorAll('.said-twice').forEach((mark) => mark.remove());
  shown.querySelectorAll('[data-omitted]').forEach((mark) => mark.replaceWith(`\0${mark.dataset.omitted}\0`));
  const open = [...document.querySelectorAll('details[open]')].map((panel) => panel.id);
  const keys = document.getElementById('keys');
  const keysBox = keys.getBoundingClientRect();
  return {
    ready: true,
    screen: shown.textContent,
    reply: reply.value,
    written: window.rozbitek.output(),
    waiting: window.rozbitek.waiting && !window.rozbitek.starting,
    starting: window.rozbitek.starting === true,
    status: window.rozbitek.status === null && window.rozbitek.stale ? 'stale' : window.rozbitek.status,
    statusLine: document.getElementById('status').textContent,
    footer: document.querySelector('footer').textContent,
    controlled: Boolean(navigator.serviceWorker && navigator.serviceWorker.controller),
    focused: document.activeElement ? (document.activeElement.id || document.activeElement.tagName) : null,
    open,
    errors: window.dayErrors,
    layout: {
      width: innerWidth,
      widthShare: room.width / innerWidth,
      lines: screen.clientHeight / lineHeight,
      sideways: document.documentElement.scrollWidth > innerWidth + 1 || screen.scrollWidth > screen.clientWidth + 1,
      firstLineInView: firstLine ? within(firstLine) : true,
      replyInView: line.hidden || !reply.checkVisibility() ? true : within(reply.getBoundingClientRect()),
      fits: rest <= shownHeight + 1,
      atEnd: screen.scrollTop + screen.clientHeight >= screen.scrollHeight - 2,
      keysShown: keys.checkVisibility(),
      // Whether the keys and the game's text fit in view together, and the keys are in view.
      keysFit: keysBox.height > 0
        && Math.max(room.bottom, keysBox.bottom) - Math.min(room.top, keysBox.top) <= view.height,
      keysInView: keysBox.top >= view.offsetTop - 1 && keysBox.bottom <= view.offsetTop + view.height + 1,
    },
  };
}

async function lookAt(page) {
  try {
    return await page.evaluate(look);
  } catch (error) {
    // The page was going away or coming back.
    return { ready: false, error: error.message };
  }
}

// Waits until the page shows what WANTED finds right, and gives what it showed
// last; fails the step with what was wrong when it never does.
async function until(page, what, wanted, waitMs = WAIT_MS) {
  const deadline = Date.now() + waitMs;
  let seen = { ready: false };
  let wrong = 'the page never opened';
  for (;;) {
    seen = await lookAt(page);
    wrong = seen.ready ? wanted(seen) : `the page is not ready${seen.error ? ` (${seen.error})` : ''}`;
    if (!wrong) return seen;
    if (Date.now() > deadline) {
      const state = seen.ready ? ` (the game ${seen.starting ? 'starting' : seen.waiting ? 'waiting' : 'busy'})` : '';
      throw new StepFailed(`${what}: ${wrong}${state}`);
    }
    await pause(50);
  }
}

// ---------------------------------------------------------------------------
// The model: what each tab should show, and what the site holds.

// A release of kind "text" writes one line of the introduction otherwise:
// in capitals, or back again.
const releaseTexts = (kind, before) => {
  if (kind !== 'text') return before;
  const [from, to] = before.opening.includes(CHANGED_FROM) ? [CHANGED_FROM, CHANGED_TO] : [CHANGED_TO, CHANGED_FROM];
  return { ...before, opening: before.opening.replace(from, to) };
};

class Tab {
  constructor(name, release, texts, game) {
    this.name = name;
    this.release = release;
    this.game = game || new Terminal(texts);
    // What the player has typed into the reply and not sent.
    this.pending = '';
    this.panel = null;
    this.keyboardUp = false;
    // Where the focus stays after a control was pressed from the keyboard:
    // Enter there presses it again rather than sending.
    this.onControl = null;
    // Whether the text follows the newest answer (not after the player
    // scrolled back to read).
    this.following = true;
    // Shown after a reload when the game kept was of a release whose game
    // writes other texts: that game as it was, which can be saved, not played.
    this.staleGame = null;
  }

  get stale() { return this.staleGame && this.staleGame.shown; }
}

class Day {
  constructor(setup) {
    this.setup = setup;
    this.releases = [{ kind: 'first', texts: TEXTS, game: 0, whole: true }];
    this.tabs = [new Tab(1, 0, TEXTS)];
    this.current = 0;
    this.tabsOpened = 1;
    this.offline = false;
    this.size = '100';
    this.zoom = 1;
    this.sideways = false;
    this.clock = 0;
    // Games under way whose tabs were closed, the one played last at the end.
    this.unheld = [];
    // The clock at each game's last reply.
    this.playedAt = new Map();
    // What the last steps did that the page is yet to be seen to show, and
    // the step before.
    this.unseen = null;
    this.lastStep = null;
    this.drawnAt = 0;
  }

  get tab() { return this.tabs[this.current]; }

  get newestWhole() {
    let at = this.releases.length - 1;
    while (!this.releases[at].whole) at -= 1;
    return at;
  }

  kept(game) {
    return game.input.length > 0 && !game.over && game.input.length <= KEPT_REPLIES_LIMIT;
  }

  played(game) {
    this.clock += 1;
    this.playedAt.set(game, this.clock);
  }
}

// What the page should show in a tab, as a check: null when it does. Beside
// the text, what the game itself wrote: every reply sent played once, none
// lost on its way and none played twice.
function showsGame(tab) {
  return (seen) => {
    if (releaseShown(seen) !== tab.release) return `the page is release ${releaseShown(seen)}, not ${tab.release}`;
    const written = Buffer.from(seen.written, 'base64').toString('latin1');
    if (!tab.stale && written !== tab.game.written) {
      return `the game wrote ${describeText(written)} where, for the replies sent, it writes`
        + ` ${describeText(tab.game.written)}: a reply lost or played twice (they part at character`
        + ` ${partAt(tab.game.written, written)})`;
    }
    const expected = tab.stale || tab.game.shown;
    const { same, covered } = shownMatches(expected, seen.screen);
    if (!same || covered < Math.min(expected.length, SHOWN_AT_LEAST)) {
      return `the page shows ${describeText(seen.screen)} where a terminal shows ${describeText(expected)}`
        + ` (they part at character ${partAt(expected, seen.screen)})`;
    }
    if (seen.reply !== tab.pending) return `the reply holds ${JSON.stringify(seen.reply)}, not ${JSON.stringify(tab.pending)}`;
    const over = tab.game.over || Boolean(tab.stale);
    if (over !== (seen.status !== null)) return over ? 'the game should have ended' : 'the game ended';
    if (!over && !seen.waiting) return 'the game does not wait for a reply';
    if (over && !seen.statusLine) return 'the game ended without a word';
    return null;
  };
}

function describeText(text) {
  const shown = text.replace(/\0(\d+)\0/g, '[$1 left out]');
  return shown.length <= 240 ? JSON.stringify(shown)
    : `${shown.length} characters ending ${JSON.stringify(shown.slice(-200))}`;
}

// Where the page's text and a terminal's part, counted in the terminal's.
function partAt(expected, shown) {
  const plain = shown.replace(/\0\d+\0/g, '');
  // A long game shows only its end.
  const offset = expected.length > 2 * SHOWN_AT_LEAST ? Math.max(0, expected.length - plain.length) : 0;
  let at = 0;
  while (at < plain.length && plain[at] === expected[offset + at]) at += 1;
  return offset + at;
}

const releaseShown = (seen) => {
  const mark = /-wydanie(\d+)/.exec(seen.footer);
  return mark ? Number(mark[1]) : 0;
};

// ---------------------------------------------------------------------------
// The browser side of a day: its context (storage, workers and caches of its
// own) and a page for each tab.

class Real {
  constructor(day) {
    this.day = day;
    this.pages = [];
  }

  get page() { return this.pages[this.day.current]; }

  viewport() {
    const { setup, zoom, sideways } = this.day;
    if (setup.device === 'phone') {
      const [width, height] = sideways ? [PHONE.height, PHONE.width] : [PHONE.width, PHONE.height];
      const left = KEYBOARD_LEFT[sideways ? 'sideways' : 'upright'];
      return { ...PHONE, width, height: this.day.tab && this.day.tab.keyboardUp ? left : height };
    }
    return { width: Math.round(DESKTOP.width / zoom), height: Math.round(DESKTOP.height / zoom),
      deviceScaleFactor: zoom };
  }

  async start() {
    await control('/__reset');
    const { browser, downloads } = await browserFor(this.day.setup);
    this.downloads = downloads;
    this.context = await browser.createBrowserContext();
    if (request.browser === 'chromium') {
      const session = await browser.target().createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads,
        browserContextId: this.context.id });
    }
    this.pages.push(await this.open());
  }

  async open() {
    const page = await this.context.newPage();
    // A page opened or reloaded on a busy machine may take its time.
    page.setDefaultNavigationTimeout(3 * WAIT_MS);
    await page.setViewport(this.viewport());
    if (request.browser === 'chromium') {
      const session = await page.createCDPSession();
      await session.send('Page.enable');
      await session.send('Page.setFontSizes', { fontSizes: { standard: this.day.setup.fontSize } });
    }
    await page.evaluateOnNewDocument(listen, RELEASE_WAITS);
    page.on('dialog', (dialog) => dialog.dismiss());
    // Looked at until it is ready: a page that loads itself once more on the
    // way can leave the driver waiting for a navigation that ended otherwise.
    await page.goto(request.url).catch(() => {});
    // The window in front, as the one a player is looking at.
    await page.bringToFront();
    return page;
  }

  async stop() {
    if (this.context) await this.context.close().catch(() => {});
    const key = browserKey(this.day.setup);
    if (this.browserSpent && browsers.has(key)) {
      await browsers.get(key).browser.close().catch(() => {});
      browsers.delete(key);
    }
    if (this.day.offline) await control('/__online');
  }
}

// ---------------------------------------------------------------------------
// What must hold whenever the game waits, beyond its text: the newest answer
// and the reply in view, room for the text, no sideways scroll, and on a
// phone whose own keyboard is down, the keys under the game.

function layoutWrong(day, tab) {
  return (seen) => {
    const { layout } = seen;
    if (layout.sideways) return 'the page or the game\'s text scrolls sideways';
    if (seen.open.length > 0) return null;
    if (layout.widthShare < LEAST_WIDTH_SHARE - 0.005) {
      return `the game's text has ${Math.round(layout.widthShare * 100)}% of the window's width`;
    }
    if (layout.lines < LEAST_LINES - 0.05) return `the game's text has room for ${layout.lines.toFixed(1)} lines`;
    if (day.setup.device === 'phone' && !tab.keyboardUp && !layout.keysShown) {
      return 'the phone\'s keyboard is down, and the keys under the game are not shown';
    }
    // Not while the player has moved to a control from the keyboard, which
    // the browser shows instead.
    if (!tab.following || tab.game.over || tab.stale || tab.onControl) return null;
    if (!layout.firstLineInView) return 'the first line of the newest answer is out of view';
    if (!layout.replyInView) return 'the reply is out of view';
    if (day.setup.device === 'phone' && layout.keysFit && !layout.keysInView) {
      return 'the keys fit in view with the game\'s text, but are out of view';
    }
    if (layout.fits && !layout.atEnd) return 'the answer fits, but the newest line is not at the bottom';
    return null;
  };
}

// The step's end: the page shows what the model says, with nothing thrown,
// and the layout holds. What a step left to be seen is seen first.
async function settled(day, real, what, waitMs = WAIT_MS) {
  const before = day.unseen;
  day.unseen = null;
  const told = !before ? what : what ? `${before.what}, then at once ${what}` : before.what;
  const tab = day.tab;
  const seen = await until(real.page, told, showsGame(tab), Math.max(waitMs, before ? before.waitMs : 0));
  if (seen.errors.length > 0) throw new StepFailed(`${told}: the page threw: ${seen.errors.join('; ')}`);
  await until(real.page, `${told}, the layout`, layoutWrong(day, tab), LAYOUT_WAIT_MS);
  return seen;
}

// A step whose outcome the model knows without looking leaves the page to
// show it: held to it before the next step that is not quick, or as the day
// ends. Quick steps after it add to what is left to be seen.
function later(day, what, waitMs = WAIT_MS) {
  const before = day.unseen;
  day.unseen = { what: before ? `${before.what}, then at once ${what}` : what,
    waitMs: Math.max(waitMs, before ? before.waitMs : 0), after: before ? before.after : day.lastStep.name,
    actedAt: Date.now() };
}

// The page loaded again is drawn: the old one gone, and the new one's last
// element in, before which nothing of it is drawn.
async function pageDrawn(page) {
  const deadline = Date.now() + OPENING_WAIT_MS;
  for (;;) {
    const drawn = await page.evaluate(() => !window.rozbitekLeft && Boolean(document.getElementById('said')))
      .catch(() => false);
    if (drawn) break;
    if (Date.now() > deadline) throw new StepFailed('the page loaded again was never drawn');
    await pause(5);
  }
}

async function seenAll(day, real) {
  if (day.unseen) await settled(day, real, null);
}

// ---------------------------------------------------------------------------
// What players do. Each action is a fast-check command: `check` says whether
// it can be done now, `run` does it, brings the model along and holds the
// page to it, and `toJSON` is how a case records it.

const ACTIONS = {};
function action(name, { check = () => true, run }) {
  ACTIONS[name] = { check, run };
}

// What may come at once after the step before, without waiting to see what
// it did: replies, keys and the controls whose doing the model knows. After a
// reload, only what is typed or pasted, which the page takes from its first
// paint on, before its script has run: its controls need the script.
const AT_ONCE = new Set(['line', 'type', 'erase', 'ctrlD', 'paste', 'newGame', 'altR', 'panel', 'button', 'clickText',
  'keyboardUp', 'keyboardDown', 'textSize', 'theme', 'zoom', 'rotate']);
const AT_ONCE_AFTER_RELOAD = new Set(['line', 'type', 'erase', 'paste']);
// A person's fastest, between one key or control and the next.
const AT_ONCE_MS = 50;
// The steps that press a control, or load the page again; and those of the
// world around the player, not theirs: a release published, the network.
const CONTROLS = new Set(['newGame', 'button', 'panel', 'textSize', 'theme', 'reload']);
const NOT_THE_PLAYERS = new Set(['publish', 'offline', 'online']);
// Of the player's steps after a control (a key tapped on a phone among them)
// or a reload, how many there were, how many came at once, without waiting to
// see what it did, and how many of those within AT_ONCE_MS of it.
const afterControl = { steps: 0, atOnce: 0, withinMs: 0 };

class Step {
  constructor(name, args = {}) {
    this.name = name;
    this.args = args;
  }

  check(day) { return ACTIONS[this.name].check(day, this.args); }

  // A step drawn quick comes at once where the step before left its doing to
  // be seen; after a reload, once the new page is drawn, as a person sees it.
  async run(day, real) {
    stepsTried += 1;
    const { quick, ...args } = this.args;
    const unseen = day.unseen;
    const after = day.lastStep;
    const atOnce = Boolean(quick) && unseen !== null && AT_ONCE.has(this.name)
      && (unseen.after !== 'reload' || AT_ONCE_AFTER_RELOAD.has(this.name))
      && (this.name !== 'button' || args.which === 'repeat');
    if (!atOnce) {
      await seenAll(day, real);
    } else if (unseen.after === 'reload') {
      await pageDrawn(real.page);
      day.drawnAt = Date.now();
    }
    if (after && !NOT_THE_PLAYERS.has(this.name)
        && (CONTROLS.has(after.name) || (after.tapped && ['line', 'type', 'erase'].includes(after.name)))) {
      afterControl.steps += 1;
      if (atOnce) {
        afterControl.atOnce += 1;
        if (Date.now() - (unseen.after === 'reload' ? day.drawnAt : unseen.actedAt) <= AT_ONCE_MS) {
          afterControl.withinMs += 1;
        }
      }
    }
    day.lastStep = { name: this.name, tapped: !keyboard(day) };
    await ACTIONS[this.name].run(day, real, args);
    if (day.unseen) day.unseen.actedAt = Date.now();
  }

  toString() { return JSON.stringify(this.toJSON()); }

  toJSON() { return { do: this.name, ...this.args }; }
}

const phone = (day) => day.setup.device === 'phone';
const noPanel = (day) => day.tab.panel === null;
// Keys reach the reply from the keyboard: on a desktop, or a phone whose keyboard is up.
const keyboard = (day) => !phone(day) || day.tab.keyboardUp;
const playing = (day) => !day.tab.game.over && !day.tab.stale;

// A line of the reply handed over: echoed, then answered; or, after the game
// has ended, a new game, of which the line, unless empty, is the first reply,
// opened in at least the release SERVED before the line was sent (asked
// after, the worker could name one that took over once the page had looked).
async function sent(day, real, text, what, served) {
  const tab = day.tab;
  tab.onControl = null;
  if (!playing(day)) {
    await newGameShown(day, real, what, text === '\n' ? null : text, served);
    return;
  }
  tab.game.send(text);
  tab.following = true;
  day.played(tab.game);
  later(day, what);
}

async function typeKeys(page, text) {
  for (const character of text) {
    await page.keyboard.type(character);
  }
}

// A control out of sight is reached as a player reaches it: the page
// scrolled to it once (a wheel, as Firefox's remote touch does not pan), then
// tapped with a finger or clicked. A page still moving (a panel just closed,
// on a busy machine) is first let come to rest, as a player's eye lets it.
// Whether the page had to be scrolled.
async function press(page, selector, finger) {
  const control = await page.$(selector);
  const outOfView = async () => {
    const box = await control.boundingBox();
    const height = await page.evaluate(() => (window.visualViewport ? visualViewport.height : innerHeight));
    // A fraction of a pixel past the edge is in view: the page places the
    // keys to whole pixels.
    const below = box ? box.y + box.height - height : 0;
    const by = !box ? 0 : box.y < -1 ? box.y - 8 : below > 1 ? below + 8 : 0;
    return { box, height, by };
  };
  let { box, height, by } = await outOfView();
  if (by !== 0) {
    // At rest once its box has not moved for 300 ms; a busy machine may take
    // a few seconds.
    const deadline = Date.now() + 3000 * FACTOR;
    let stillSince = Date.now();
    for (let last = JSON.stringify(box); Date.now() - stillSince < 300 && Date.now() < deadline;) {
      await pause(50);
      const now = JSON.stringify(await control.boundingBox());
      if (now !== last) [last, stillSince] = [now, Date.now()];
    }
    ({ box, height, by } = await outOfView());
  }
  const scrolled = by !== 0;
  if (scrolled) {
    await page.mouse.move(box.x + box.width / 2, Math.min(Math.max(box.y + box.height / 2, 1), height - 1));
    await page.mouse.wheel({ deltaY: Math.round(by) });
    await pause(100);
    ({ box, height, by } = await outOfView());
  }
  // A control in view, or a fraction of a pixel past the edge, is pressed
  // where it stands, at the middle of its part in view: the driver's own tap
  // or click would first scroll the page to it by itself, as no player's
  // does. One the wheel left out of view, the driver scrolls into view.
  if (box && by === 0) {
    let x;
    let y;
    // Aimed where the control is seen: an answer that comes meanwhile may
    // move it, and a person's finger follows it there.
    for (const deadline = Date.now() + 3000 * FACTOR; ;) {
      x = box.x + box.width / 2;
      y = (Math.max(box.y, 0) + Math.min(box.y + box.height, height)) / 2;
      const there = await control.evaluate((element, at) => element.contains(document.elementFromPoint(at.x, at.y)), { x, y });
      if (there || Date.now() > deadline) break;
      await pause(50);
      ({ box, height, by } = await outOfView());
      if (!box || by !== 0) break;
    }
    if (!box || by !== 0) {
      if (finger) await control.tap();
      else await control.click();
    } else if (finger) await page.touchscreen.tap(x, y);
    else await page.mouse.click(x, y);
  } else if (finger) {
    await control.tap();
  } else {
    await control.click();
  }
  return scrolled;
}

// A key tapped on the keys under the game. Where the keys fit in view with
// the game's text, the page keeps them there while it follows the game (the
// layout holds it). Where they cannot (a phone held sideways, with large
// text), the player who scrolls down to a key moves the newest answer away
// themselves, and the page leaves it so until the next answer: the keys must
// not move from under the finger.
async function tapKey(day, page, key) {
  if (await press(page, `#keys [data-key="${key}"]`, true)) day.tab.following = false;
}

// Typed while a control pressed from the keyboard keeps the focus, a key
// goes to the reply, but Space and Enter press the control.
const typedPastControl = (day, text) => !day.tab.onControl || (text !== '' && !text.startsWith(' '));

action('line', {
  check: (day, { text }) => noPanel(day) && (keyboard(day) || /^\d*$/.test(text)) && typedPastControl(day, text),
  async run(day, real, { text }) {
    const { page } = real;
    const served = playing(day) ? day.tab.release : await servedBefore(day, page);
    if (keyboard(day)) {
      await typeKeys(page, text);
      await page.keyboard.press('Enter');
    } else {
      for (const key of text) await tapKey(day, page, key);
      await tapKey(day, page, 'enter');
    }
    const line = day.tab.pending + text;
    day.tab.pending = '';
    await sent(day, real, `${line}\n`, `${keyboard(day) ? 'typed' : 'tapped'} ${JSON.stringify(text)} and Enter`, served);
  },
});

action('type', {
  check: (day, { text }) => noPanel(day) && (keyboard(day) || /^\d+$/.test(text)) && typedPastControl(day, text),
  async run(day, real, { text }) {
    if (keyboard(day)) await typeKeys(real.page, text);
    else for (const key of text) await tapKey(day, real.page, key);
    day.tab.pending += text;
    day.tab.onControl = null;
    later(day, `typed ${JSON.stringify(text)}`);
  },
});

action('erase', {
  check: (day) => noPanel(day),
  async run(day, real) {
    if (keyboard(day)) await real.page.keyboard.press('Backspace');
    else await tapKey(day, real.page, 'erase');
    day.tab.pending = day.tab.pending.slice(0, -1);
    day.tab.onControl = null;
    later(day, 'Backspace');
  },
});

action('ctrlD', {
  check: (day) => noPanel(day) && !phone(day),
  async run(day, real) {
    const { page } = real;
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyD');
    await page.keyboard.up('Control');
    const tab = day.tab;
    tab.onControl = null;
    if (playing(day)) {
      if (tab.pending) {
        tab.game.send(tab.pending);
        tab.pending = '';
      } else {
        tab.game.end();
      }
      tab.following = true;
      day.played(tab.game);
    }
    later(day, 'Ctrl+D');
  },
});

// A paste: each line end in it an Enter, after a game's end too, where the
// first starts a new game; what follows the last goes into the reply.
const PASTES = {
  short: '2',
  lines: '2\n1\n',
  unfinished: '1\n2',
  crlf: '2\r\n3\r\n',
  longDigits: '2'.repeat(200000),
  longDigitsLine: `${'2'.repeat(200000)}\n`,
  longLetters: `${'a'.repeat(200000)}\n`,
  longFits: `${'2'.repeat(150000)}\n`,
};

action('paste', {
  check: (day) => noPanel(day) && !phone(day),
  async run(day, real, { what }) {
    const text = PASTES[what];
    const { page } = real;
    const served = playing(day) ? day.tab.release : await servedBefore(day, page);
    await page.evaluate((pasted) => navigator.clipboard.writeText(pasted), text);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
    const tab = day.tab;
    tab.onControl = null;
    const lines = text.replace(/\r\n?/g, '\n');
    const cut = lines.lastIndexOf('\n') + 1;
    if (cut === 0) {
      tab.pending += lines;
      later(day, `pasted ${what}`);
      return;
    }
    const before = tab.pending;
    tab.pending = lines.slice(cut);
    await sent(day, real, before + lines.slice(0, cut), `pasted ${what}`, served);
  },
});

// A click or a tap on the game's text, at a place along it.
action('clickText', {
  check: (day) => noPanel(day),
  async run(day, real, { at }) {
    const { page } = real;
    // A finger's width inside the text's edges: a tap at the edge, a few
    // pixels from a button, is the button's to a browser (Chromium adjusts a
    // tap to the nearest control under the finger), as to the player.
    const point = await page.evaluate((share, margin) => {
      const screen = document.getElementById('screen').getBoundingClientRect();
      const view = window.visualViewport || { offsetTop: 0, height: innerHeight };
      const top = Math.max(screen.top, view.offsetTop) + margin;
      const bottom = Math.max(top, Math.min(screen.bottom, view.offsetTop + view.height) - margin);
      return { x: screen.left + Math.min(40, screen.width / 2), y: top + (bottom - top) * share };
    }, at, phone(day) ? 24 : 4);
    if (phone(day)) await page.touchscreen.tap(point.x, point.y);
    else await page.mouse.click(point.x, point.y);
    day.tab.onControl = null;
    later(day, 'a click on the game\'s text');
  },
});

// A panel opened or closed, with a mouse or a finger, or from the keyboard.
action('panel', {
  check: (day, { which }) => day.tab.panel === null || day.tab.panel === which,
  async run(day, real, { which, how }) {
    const { page } = real;
    const tab = day.tab;
    const selector = `#${which} summary`;
    if (how === 'keyboard') {
      await page.focus(selector);
      await page.keyboard.press('Enter');
    } else {
      await press(page, selector, phone(day));
    }
    const opening = tab.panel === null;
    tab.panel = opening ? which : null;
    // A control pressed from the keyboard keeps the focus while its panel is
    // open; closing a panel gives the keys back to the reply. On a phone, a
    // tap on a control takes the focus from the reply, and its keyboard closes.
    tab.onControl = opening && how === 'keyboard' ? which : null;
    // A panel closed brings the newest answer back, however far the player
    // had scrolled back to read.
    if (!opening) tab.following = true;
    await keyboardClosedByTap(day, real);
    later(day, `${opening ? 'opened' : 'closed'} ${which} (${how})`);
  },
});

async function keyboardClosedByTap(day, real) {
  if (phone(day) && day.tab.keyboardUp) {
    day.tab.keyboardUp = false;
    await real.page.setViewport(real.viewport());
  }
}

action('textSize', {
  check: (day) => day.tab.panel === 'settings',
  async run(day, real, { size }) {
    await real.page.focus('#text-size');
    await real.page.select('#text-size', size);
    day.size = size;
    day.tab.onControl = 'settings';
    later(day, `text size ${size}%`);
  },
});

action('theme', {
  check: (day) => day.tab.panel === 'settings',
  async run(day, real, { theme }) {
    await real.page.focus('#theme');
    await real.page.select('#theme', theme);
    day.tab.onControl = 'settings';
    later(day, `colours ${theme || 'of the system'}`);
  },
});

// "Powtórz" or "Zapisz", pressed with a pointer or from the keyboard.
action('button', {
  check: (day) => noPanel(day),
  async run(day, real, { which, how }) {
    const { page } = real;
    for (const name of readdirSync(real.downloads)) rmSync(join(real.downloads, name), { force: true });
    if (how === 'keyboard') {
      await page.focus(`#${which}`);
      await page.keyboard.press('Enter');
    } else {
      await press(page, `#${which}`, phone(day));
    }
    day.tab.onControl = how === 'keyboard' ? which : null;
    // Pressed with a pointer, a button gives the keys back to the reply and
    // brings the newest answer back with it, however far the player had
    // scrolled back to read (or the wheel that reached the button had).
    if (how === 'pointer') day.tab.following = true;
    await keyboardClosedByTap(day, real);
    if (which === 'save') {
      await settled(day, real, `pressed ${which} (${how})`);
      await savedMatches(day, real);
    } else {
      later(day, `pressed ${which} (${how})`);
    }
  },
});

// The file "Zapisz" saved: the game as a terminal shows it, whole.
async function savedMatches(day, real) {
  const deadline = Date.now() + SAVE_WAIT_MS;
  const tab = day.tab;
  const expected = tab.stale || tab.game.shown;
  for (;;) {
    const names = readdirSync(real.downloads);
    if (names.length === 1 && !/\.(crdownload|part)$/.test(names[0])) {
      const text = readFileSync(join(real.downloads, names[0]), 'utf8');
      const { same } = shownMatches(expected, text);
      if (!same || (expected.length <= (2 << 20) && text !== expected)) {
        throw new StepFailed(`the saved game is ${describeText(text)}, not ${describeText(expected)}`);
      }
      return;
    }
    if (Date.now() > deadline) {
      // What the browser's folder held instead: nothing, a download still
      // under way, or a file of another save beside this one's.
      const held = names.length > 0 ? `the folder held ${names.join(', ')}` : 'the folder was empty';
      const handed = await real.page.evaluate(() => window.daySaves.at(-1) || null);
      if (!handed || handed.text !== expected) {
        const what = handed ? `handed the browser ${describeText(handed.text)}` : 'handed the browser nothing';
        throw new StepFailed(`"Zapisz" saved nothing in ${SAVE_WAIT_MS / 1000} s: the page ${what} (${held})`);
      }
      // The page handed the browser the game whole, and the browser wrote
      // nothing: told in the report, and the browser started afresh after
      // this day rather than the page held to a browser that no longer saves.
      droppedSaves.push(`${held}, in ${request.browser} ${day.setup.device} ${day.setup.fontSize} px, day ${daysTried}`);
      real.browserSpent = true;
      return;
    }
    await pause(50);
  }
}

action('newGame', {
  check: (day) => noPanel(day),
  async run(day, real, { how }) {
    const { page } = real;
    const served = await servedBefore(day, page);
    if (how === 'keyboard') {
      await page.focus('#new-game');
      await page.keyboard.press('Enter');
    } else {
      await press(page, '#new-game', phone(day));
    }
    // "Nowa gra" gives the keys to the reply, however it is pressed.
    day.tab.onControl = null;
    await keyboardClosedByTap(day, real);
    await newGameShown(day, real, `"Nowa gra" (${how})`, null, served);
  },
});

// The release the worker serves the tab as a new game is asked for: one
// other than the tab's, which the browser has found and kept, is the least
// the new game opens. Asked only where a release newer than the tab's is
// whole.
async function servedBefore(day, page) {
  if (day.newestWhole <= day.tab.release) return day.tab.release;
  const named = await page.evaluate((waitMs) => new Promise((resolve) => {
    const worker = navigator.serviceWorker && navigator.serviceWorker.controller;
    if (!worker) {
      resolve('');
      return;
    }
    const asked = new MessageChannel();
    setTimeout(() => resolve(''), waitMs);
    asked.port1.onmessage = (event) => resolve(String(event.data));
    worker.postMessage('release', [asked.port2]);
  }), 1000 * FACTOR).catch(() => '');
  const mark = /-wydanie(\d+)/.exec(named);
  return Math.max(day.tab.release, mark ? Number(mark[1]) : 0);
}

// A new game opens at once, in the tab's release, or in a newer one the
// browser has found and kept by then, which the page loads: at least the one
// the worker served as the new game was asked for (SERVED), and never one
// half uploaded. What the reply holds stays in it, across a load too; a
// line sent after a game's end is the new game's first reply (FIRST).
// Where no release but the tab's can open, the model knows the new game
// without looking, and the page is left to show it; else the page is taken as
// it is once it shows a release's new game: until then it may be the page
// before, about to load the release it opens.
async function newGameShown(day, real, what, first = null, served = day.tab.release) {
  const tab = day.tab;
  const opened = (release) => {
    const game = Object.assign(new Tab(tab.name, release, day.releases[release].texts), {
      pending: tab.pending, keyboardUp: tab.keyboardUp && release === tab.release, onControl: tab.onControl });
    if (first) game.game.send(first);
    return game;
  };
  if (day.newestWhole <= tab.release) {
    day.tabs[day.current] = opened(tab.release);
    if (first) day.played(day.tab.game);
    later(day, what);
    return;
  }
  const opens = (release) => release >= served && release <= day.newestWhole && day.releases[release].whole;
  const seen = await until(real.page, what, (look) => (opens(releaseShown(look))
    ? showsGame(opened(releaseShown(look)))(look)
    : `the page is release ${releaseShown(look)}, not one of ${served} to ${day.newestWhole}`),
  NEW_GAME_WAIT_MS);
  const release = releaseShown(seen);
  day.tabs[day.current] = opened(release);
  if (first) day.played(day.tab.game);
  if (day.tab.keyboardUp !== tab.keyboardUp) await real.page.setViewport(real.viewport());
  await settled(day, real, what);
}

action('altR', {
  check: (day) => noPanel(day) && !phone(day),
  async run(day, real) {
    const { page } = real;
    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyR');
    await page.keyboard.up('Alt');
    later(day, 'Alt+R');
  },
});

action('zoom', {
  check: (day) => !phone(day),
  async run(day, real, { zoom }) {
    day.zoom = zoom;
    await real.page.setViewport(real.viewport());
    later(day, `zoom ${zoom * 100}%`);
  },
});

action('rotate', {
  check: (day) => phone(day),
  async run(day, real) {
    day.sideways = !day.sideways;
    await real.page.setViewport(real.viewport());
    later(day, day.sideways ? 'the phone turned sideways' : 'the phone turned upright');
  },
});

// The phone's own keyboard raised by a tap on the reply, and put away by the
// phone's Back, the focus left in the reply.
action('keyboardUp', {
  check: (day) => phone(day) && !day.tab.keyboardUp && noPanel(day),
  async run(day, real) {
    // Tapped past the end of what the reply holds, as a player goes on with
    // it: a tap on its text puts the caret there, in the middle of the line.
    const field = await (await real.page.$('#reply')).boundingBox();
    await real.page.touchscreen.tap(field.x + field.width - 2, field.y + field.height / 2);
    day.tab.keyboardUp = true;
    day.tab.onControl = null;
    await real.page.setViewport(real.viewport());
    later(day, 'the phone\'s keyboard raised');
  },
});

action('keyboardDown', {
  check: (day) => phone(day) && day.tab.keyboardUp,
  async run(day, real) {
    day.tab.keyboardUp = false;
    await real.page.setViewport(real.viewport());
    later(day, 'the phone\'s keyboard put away');
  },
});

// The player scrolls back to read: the text stays there until the next answer.
action('scrollBack', {
  check: (day) => noPanel(day),
  async run(day, real) {
    const { page } = real;
    // Over the part of the text in view.
    const point = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      const view = window.visualViewport || { offsetTop: 0, height: innerHeight };
      const top = Math.max(box.top, view.offsetTop);
      return { x: box.left + box.width / 2, y: top + (Math.min(box.bottom, view.offsetTop + view.height) - top) / 2,
        height: box.height };
    });
    await page.mouse.move(point.x, point.y);
    await page.evaluate(() => {
      window.rozbitekWheelSeen = false;
      addEventListener('wheel', () => { window.rozbitekWheelSeen = true; }, { once: true, passive: true });
    });
    await page.mouse.wheel({ deltaY: -Math.round(point.height) });
    await page.waitForFunction(() => window.rozbitekWheelSeen, { timeout: 5000 * FACTOR });
    await scrollStill(page);
    const moved = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      return screen.scrollTop + screen.clientHeight < screen.scrollHeight - 2;
    });
    if (moved) day.tab.following = false;
    await settled(day, real, 'scrolled back');
  },
});

// Until the game's text has stopped moving: a wheel glides in Firefox, and on
// a busy machine the glide may not have begun a tenth of a second after the
// wheel turned, so the text is still once it has not moved for a while after
// the page saw the wheel.
async function scrollStill(page) {
  const deadline = Date.now() + 3000 * FACTOR;
  let last = null;
  let stillSince = Date.now();
  for (;;) {
    const top = await page.evaluate(() => document.getElementById('screen').scrollTop);
    if (top !== last) {
      last = top;
      stillSince = Date.now();
    } else if (Date.now() - stillSince >= 400 || Date.now() > deadline) {
      return;
    }
    await pause(50);
  }
}

// Page Up in the reply pages back through the text, as at a terminal.
action('pageUp', {
  check: (day) => noPanel(day) && !phone(day),
  async run(day, real) {
    const { page } = real;
    await page.focus('#reply');
    const before = await page.evaluate(() => document.getElementById('screen').scrollTop);
    await page.keyboard.press('PageUp');
    const after = await until(page, 'Page Up', () => null);
    const moved = await page.evaluate(() => document.getElementById('screen').scrollTop);
    if (before > 0 && moved >= before) {
      throw new StepFailed(`Page Up in the reply left the text where it was (${before} px from its top)`);
    }
    day.tab.onControl = null;
    if (before > 0) day.tab.following = false;
    if (after.ready) await settled(day, real, 'Page Up');
  },
});

// A span of the game's text selected and copied: the copy is that span.
action('copy', {
  check: (day) => noPanel(day) && !phone(day),
  async run(day, real, { from, to }) {
    const { page } = real;
    const wanted = await page.evaluate((start, end) => {
      const parts = [];
      const walker = document.createTreeWalker(document.getElementById('log'), NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!node.parentElement.closest('.said-twice')) parts.push(node);
      }
      const total = parts.reduce((sum, node) => sum + node.data.length, 0);
      const place = (share) => {
        let at = Math.floor(total * share);
        for (const node of parts) {
          if (at <= node.data.length) return [node, at];
          at -= node.data.length;
        }
        return [parts[parts.length - 1], parts[parts.length - 1].data.length];
      };
      const [startNode, startAt] = place(Math.min(start, end));
      const [endNode, endAt] = place(Math.max(start, end));
      const range = document.createRange();
      range.setStart(startNode, startAt);
      range.setEnd(endNode, endAt);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      let text = '';
      for (const node of parts) {
        if (!range.intersectsNode(node)) continue;
        const first = node === startNode ? startAt : 0;
        const last = node === endNode ? endAt : node.data.length;
        text += node.data.slice(first, last);
      }
      window.dayCopied = null;
      return text;
    }, from, to);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Control');
    const copied = await page.evaluate(() => window.dayCopied);
    await page.evaluate(() => getSelection().removeAllRanges());
    if (copied !== wanted) {
      throw new StepFailed(`copied ${describeText(String(copied))}, not the span selected, ${describeText(wanted)}`);
    }
    await settled(day, real, 'copied a span');
  },
});

// The page opened again: in a reload, the tab's own game; in a new tab, the
// newest game under way that no open tab holds. Which release opens depends
// on when the browser has taken up a new one; the game a release other than
// its own cannot play on shows as it was, saveable, and says why.
async function reopened(day, real, what, game, release) {
  const page = real.page;
  const kept = game && day.kept(game);
  // Where no release but the tab's can open, the model knows the page
  // without looking, and the page is left to show it.
  if (day.newestWhole <= release && day.tab.release === release) {
    const tab = new Tab(day.tab.name, release, day.releases[release].texts, kept ? game : null);
    if (kept && game.texts.opening !== day.releases[release].texts.opening) {
      tab.game = new Terminal(day.releases[release].texts);
      tab.staleGame = game;
    }
    day.tabs[day.current] = tab;
    later(day, what, OPENING_WAIT_MS);
    return;
  }
  const seen = await until(page, what, (look) => {
    const shown = releaseShown(look);
    if (shown < release || shown > day.releases.length - 1) return `the page opened release ${shown}`;
    if (!day.releases[shown].whole) return look.statusLine ? null : 'a half release opened with no word';
    return look.waiting || look.status !== null ? null : 'the game does not start';
  }, OPENING_WAIT_MS);
  const shown = releaseShown(seen);
  const tab = new Tab(day.tab.name, shown, day.releases[shown].texts, kept ? game : null);
  day.tabs[day.current] = tab;
  if (!day.releases[shown].whole) {
    throw new StepFailed(`${what}: release ${shown} is half uploaded; the page opened it (${seen.statusLine})`);
  }
  if (kept && game.texts.opening !== day.releases[shown].texts.opening) {
    tab.game = new Terminal(day.releases[shown].texts);
    tab.staleGame = game;
  }
  await settled(day, real, what);
}

// A release the browser has begun to keep is let finish, as it has by the
// time a player comes back to the page.
function releaseKept(page) {
  return page.evaluate(async (waitMs) => {
    const registration = navigator.serviceWorker && await navigator.serviceWorker.getRegistration();
    const coming = registration && (registration.installing || registration.waiting);
    if (!coming) return;
    await Promise.race([new Promise((resolve) => { setTimeout(resolve, waitMs); }), new Promise((resolve) => {
      const settled = () => { if (coming.state === 'activated' || coming.state === 'redundant') resolve(); };
      coming.addEventListener('statechange', settled);
      settled();
    })]);
  }, WAIT_MS).catch(() => {});
}

// The page loaded again, as the player's reload does, and left to come back:
// on the way it may load itself once more (a release taking over as it
// loads), which a driver waiting for the one navigation it began can miss.
// Until the new page runs, the old one is marked as going.
async function reload(page) {
  await page.evaluate(() => {
    window.rozbitekLeft = true;
    window.location.reload();
  }).catch(() => {});
}

action('reload', {
  async run(day, real) {
    const { tab } = day;
    await releaseKept(real.page);
    // The phone's keyboard goes with the page it was typing into.
    if (tab.keyboardUp) {
      tab.keyboardUp = false;
      await real.page.setViewport(real.viewport());
    }
    await reload(real.page);
    await reopened(day, real, 'reloaded', tab.staleGame || tab.game, tab.release);
  },
});

action('newTab', {
  check: (day) => day.tabs.length < 3,
  async run(day, real) {
    day.tabsOpened += 1;
    const heldReleases = day.tabs.map((tab) => tab.release);
    day.tabs.push(new Tab(day.tabsOpened, Math.min(...heldReleases), TEXTS));
    await releaseKept(real.page);
    day.current = day.tabs.length - 1;
    real.pages.push(await real.open());
    const taken = day.unheld.pop();
    await reopened(day, real, 'opened a new tab', taken || null, Math.min(...heldReleases));
  },
});

action('switchTab', {
  check: (day) => day.tabs.length > 1,
  async run(day, real, { to }) {
    day.current = to % day.tabs.length;
    await real.page.bringToFront();
    await settled(day, real, `went to tab ${day.tab.name}`);
  },
});

action('closeTab', {
  check: (day) => day.tabs.length > 1,
  async run(day, real) {
    const [tab] = day.tabs.splice(day.current, 1);
    const [page] = real.pages.splice(day.current, 1);
    await page.close();
    if (day.kept(tab.staleGame || tab.game)) {
      day.unheld.push(tab.staleGame || tab.game);
      day.unheld.sort((one, other) => day.playedAt.get(one) - day.playedAt.get(other));
    }
    day.current = 0;
    await real.page.bringToFront();
    // The closed page's hold on its game goes with it.
    await real.page.evaluate(async (open) => {
      if (!navigator.locks) return;
      for (let tries = 0; tries < 400; tries += 1) {
        const { held } = await navigator.locks.query();
        if (held.length <= open) return;
        await new Promise((resolve) => { setTimeout(resolve, 25); });
      }
    }, real.pages.length).catch(() => {});
    await settled(day, real, 'closed a tab');
  },
});

// Every open page kept for play without the network, as a page open for a
// while is.
async function everyPageKept(real) {
  for (const page of real.pages) {
    await until(page, 'kept for play offline', (seen) => (seen.controlled ? null : 'no worker serves the page'));
  }
}

action('offline', {
  check: (day) => !day.offline,
  async run(day, real) {
    await everyPageKept(real);
    await control('/__offline');
    day.offline = true;
    await settled(day, real, 'the network lost');
  },
});

action('online', {
  check: (day) => day.offline,
  async run(day, real) {
    await control('/__online');
    day.offline = false;
    await settled(day, real, 'the network back');
  },
});

action('publish', {
  check: (day) => !day.offline && day.releases.length < 5,
  async run(day, real, { kind }) {
    await everyPageKept(real);
    const number = day.releases.length;
    const before = day.releases[day.newestWhole];
    await control(`/__release?number=${number}&kind=${kind}`);
    day.releases.push({ kind, texts: releaseTexts(kind, before.texts), whole: kind !== 'half' });
    await settled(day, real, `release ${number} (${kind}) published`);
  },
});

// ---------------------------------------------------------------------------
// Drawing a day.

const LINES = ['2', '2', '1', '1', '3', '4', '7', '-1', '', ' 2', '1 2', '0', 'a', '+', '2147483648', '0001'];
// Each kind of step with how often a day draws it: what players do most,
// most often.
const DRAWN = [
  [4, fc.constantFrom(...LINES).map((text) => new Step('line', { text }))],
  [1, fc.constantFrom('2', '1', '3 ', '12').map((text) => new Step('type', { text }))],
  [1, fc.constant(new Step('erase'))],
  [1, fc.constant(new Step('ctrlD'))],
  [1, fc.constantFrom(...Object.keys(PASTES)).map((what) => new Step('paste', { what }))],
  [1, fc.double({ min: 0, max: 1, noNaN: true }).map((at) => new Step('clickText', { at: Math.round(at * 100) / 100 }))],
  [2, fc.record({ which: fc.constantFrom('help', 'settings'), how: fc.constantFrom('pointer', 'keyboard') })
    .map((args) => new Step('panel', args))],
  [2, fc.constantFrom('100', '125', '150', '175', '200').map((size) => new Step('textSize', { size }))],
  [1, fc.constantFrom('', ...request.themes).map((theme) => new Step('theme', { theme }))],
  [1, fc.record({ which: fc.constantFrom('repeat', 'save'), how: fc.constantFrom('pointer', 'keyboard') })
    .map((args) => new Step('button', args))],
  [1, fc.constantFrom('pointer', 'keyboard').map((how) => new Step('newGame', { how }))],
  [1, fc.constant(new Step('altR'))],
  [1, fc.constantFrom(1, 2, 4).map((zoom) => new Step('zoom', { zoom }))],
  [1, fc.constant(new Step('rotate'))],
  [2, fc.constant(new Step('keyboardUp'))],
  [2, fc.constant(new Step('keyboardDown'))],
  [1, fc.constant(new Step('scrollBack'))],
  [1, fc.constant(new Step('pageUp'))],
  [1, fc.record({ from: fc.double({ min: 0, max: 1, noNaN: true }), to: fc.double({ min: 0, max: 1, noNaN: true }) })
    .map(({ from, to }) => new Step('copy', { from: Math.round(from * 1000) / 1000, to: Math.round(to * 1000) / 1000 }))],
  [2, fc.constant(new Step('reload'))],
  [1, fc.constant(new Step('newTab'))],
  [1, fc.nat(3).map((to) => new Step('switchTab', { to }))],
  [1, fc.constant(new Step('closeTab'))],
  [1, fc.constant(new Step('offline'))],
  [1, fc.constant(new Step('online'))],
  [2, fc.constantFrom('page', 'game', 'text', 'half').map((kind) => new Step('publish', { kind }))],
];
// Nine in ten of the steps that may come at once after the one before are
// drawn to: a player quick with the keys, who waits for nothing.
const drawnQuick = (drawn) => fc.tuple(drawn, fc.nat(9)).map(([step, draw]) => (draw >= 1 && AT_ONCE.has(step.name)
  ? new Step(step.name, { ...step.args, quick: true }) : step));
const stepArbitraries = DRAWN.flatMap(([times, drawn]) => Array(times).fill(drawnQuick(drawn)));
const setups = fc.record({ device: fc.constantFrom('desktop', 'phone'), fontSize: fc.constantFrom(16, 16, 32) });


async function liveDay(setup, steps) {
  if (process.env.ROZBITEK_DAY_TRACE) {
    process.stderr.write(`${JSON.stringify({ setup, steps: steps.map((step) => (step.cmd || step).toJSON()) })}\n`);
  }
  const day = new Day(setup);
  const real = new Real(day);
  daysTried += 1;
  try {
    await real.start();
    await until(real.page, 'opened the page', () => null, OPENING_WAIT_MS);
    await settled(day, real, 'opened the page');
    await fc.asyncModelRun(() => ({ model: day, real }), steps);
    await seenAll(day, real);
  } catch (error) {
    // The first day to fail, as it was drawn, told at once: shrinking it may
    // take long.
    if (!firstFailure) {
      firstFailure = { setup, steps: steps.map((step) => (step.cmd || step).toJSON()), error: error.message };
      process.stderr.write(`a day failed, shrinking it: ${JSON.stringify(firstFailure)}\n`);
    }
    throw error;
  } finally {
    await real.stop();
  }
}

function stepFromRecord({ do: name, ...args }) {
  if (!ACTIONS[name]) throw new Error(`no such step: ${name}`);
  return new Step(name, args);
}

// Replays recorded cases: each must pass.
async function replay(cases) {
  const failures = [];
  for (const recorded of cases) {
    try {
      await liveDay(recorded.setup, recorded.steps.map(stepFromRecord));
    } catch (error) {
      failures.push({ name: recorded.name, error: error.message });
    }
  }
  return failures;
}

async function randomDays() {
  const started = Date.now();
  const result = await fc.check(fc.asyncProperty(setups, fc.commands(stepArbitraries,
    { maxCommands: request.steps || 30, size: 'max' }), (setup, commands) => liveDay(setup, [...commands])),
  { seed: request.seed, numRuns: request.runs || 10, endOnFailure: false, interruptAfterTimeLimit: request.timeLimitMs,
    markInterruptAsFailure: false });
  const report = { seed: request.seed, days: result.numRuns, daysTried, stepsTried, afterControl, droppedSaves,
    shrinks: result.numShrinks,
    seconds: Math.round((Date.now() - started) / 1000), interrupted: result.interrupted, failures: [] };
  if (result.failed) {
    const [setup, commands] = result.counterexample;
    const steps = [...commands].filter((step) => step.hasRan !== false).map((step) => (step.cmd || step).toJSON());
    report.failures.push({ error: String(result.errorInstance && result.errorInstance.message),
      case: { name: `found-${request.seed}`, setup, steps }, path: result.counterexamplePath, drawn: firstFailure });
  }
  return report;
}

try {
  const report = request.cases ? { failures: await replay(request.cases), daysTried, stepsTried, afterControl, droppedSaves }
    : await randomDays();
  process.stdout.write(JSON.stringify({ browserVersion, ...report }));
} finally {
  for (const { browser } of browsers.values()) await browser.close().catch(() => {});
  rmSync(DOWNLOADS, { recursive: true, force: true });
}
