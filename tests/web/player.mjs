// The page object of the page's tests: a browser launched, the page opened as
// a player opens it on a screen of theirs, and what a player does and waits
// for there. A wait is for what a person sees (the prompt beside the reply, an
// answer in the text, the end told), never for the page's own signals; what a
// test then reads of the page (the bytes the game wrote) is read through the
// seam the page keeps for tests.
//
// The engine is ROZBITEK_BROWSER ("chromium" or "firefox"), its program
// ROZBITEK_BROWSER_EXECUTABLE; ROZBITEK_TIME_FACTOR stretches every wait.
import { mkdtempSync, readFileSync, readdirSync, rmSync, unlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';
import { CHROMIUM_FLAGS, DESKTOP, FIREFOX_LANGUAGES, PHONE, firefoxPrefs, firefoxProfile } from './browser.mjs';
import { listen } from './in_page.mjs';
import { readTranscripts, serveSite } from './site.mjs';

export const ENGINE = process.env.ROZBITEK_BROWSER || 'chromium';
const EXECUTABLE = process.env.ROZBITEK_BROWSER_EXECUTABLE || `/usr/bin/${ENGINE === 'firefox' ? 'firefox-esr' : ENGINE}`;
export const TIME_FACTOR = Number(process.env.ROZBITEK_TIME_FACTOR || 1);
// How long a player is given to see what must come: on a busy machine a page
// takes its time, and a test that waits longer only passes later.
export const WAIT_MS = 60000 * TIME_FACTOR;

export const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// The browsers of a test file: one, and in Firefox one more for each set of
// launch-time settings a test needs. Each test opens its page in a context of
// its own, so that nothing one test leaves is found by the next.
export class Browsers {
  constructor() {
    this.launched = new Map();
    this.downloads = mkdtempSync(join(tmpdir(), 'rozbitek-saved-'));
  }

  async for(reader = {}) {
    const key = ENGINE === 'firefox' ? JSON.stringify(reader) : '';
    if (!this.launched.has(key)) {
      this.launched.set(key, ENGINE === 'firefox'
        ? puppeteer.launch({ browser: 'firefox', executablePath: EXECUTABLE, headless: true, ...firefoxProfile(),
          extraPrefsFirefox: { ...FIREFOX_LANGUAGES, ...firefoxPrefs(reader, this.downloads) } })
        : puppeteer.launch({ browser: 'chrome', executablePath: EXECUTABLE, headless: true, args: CHROMIUM_FLAGS }));
    }
    return this.launched.get(key);
  }

  async close() {
    for (const launching of this.launched.values()) await (await launching).close().catch(() => {});
    this.launched.clear();
    rmSync(this.downloads, { recursive: true, force: true });
  }
}

// What a test file shares, set up before its first test and taken down after
// its last: the site served, its browsers, and the transcripts.
export function forThisFile() {
  const shared = {};
  before(async () => {
    [shared.site, shared.transcripts] = await Promise.all([serveSite(), readTranscripts()]);
    shared.browsers = new Browsers();
  });
  after(async () => {
    await shared.browsers.close();
    await shared.site.stop();
  });
  return shared;
}

// A screen: a desktop (the default), a phone, or any other
// {width, height, zoom, touch}; zoom is the pixel ratio of a desktop zoomed in.
function viewportOf(screen) {
  if (screen === 'phone') return PHONE;
  const { width, height, zoom, touch } = { ...DESKTOP, ...screen };
  return { width, height, deviceScaleFactor: zoom || 1, isMobile: Boolean(touch), hasTouch: Boolean(touch) };
}

// The launch-time settings a screen and a reader need, for Browsers.for.
export function readerOf({ screen = {}, fontSize, media } = {}) {
  const viewport = viewportOf(screen);
  return { touch: viewport.hasTouch || undefined, zoom: !viewport.isMobile && viewport.deviceScaleFactor > 1
    ? viewport.deviceScaleFactor : undefined, fontSize, media };
}

export class Player {
  // Opens SITE's page (PATH, './' the Polish one) in a context of its own, on
  // SCREEN, for a reader with FONTSIZE and MEDIA, and waits until it shows
  // the game's prompt or says why the game cannot start. ASKS is what the
  // test asks of the page through its seam for tests (hooks.js), such as
  // {longestPlayMs}.
  // {storageRefused} has the browser refuse the site its storage, as a
  // browser set to keep nothing does.
  static async open(browsers, site, { path = './', screen, fontSize, media, asks, storageRefused } = {}) {
    const reader = readerOf({ screen, fontSize, media });
    const browser = await browsers.for(reader);
    const context = await browser.createBrowserContext();
    if (ENGINE === 'chromium') {
      // Firefox is told where to save at launch (Browsers.for).
      const session = await browser.target().createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: browsers.downloads,
        browserContextId: context.id });
    }
    const player = new Player(context, site, { path, screen, fontSize, media, asks, storageRefused });
    player.downloads = browsers.downloads;
    await player.openPage();
    return player;
  }

  // The page at PATH opened in a tab beside this one, in the same browser
  // and with the same storage. Closing either closes both; closeTab one tab.
  async beside(path) {
    const other = new Player(this.context, this.site, { ...this.settings, path });
    await other.openPage();
    return other;
  }

  constructor(context, site, settings) {
    this.context = context;
    this.site = site;
    this.settings = settings;
    this.viewport = viewportOf(settings.screen);
    this.touch = this.viewport.hasTouch;
    this.errors = [];
  }

  // The page opened once more in the same context, as a player opens it again.
  async openPage() {
    const page = await this.context.newPage();
    page.setDefaultNavigationTimeout(WAIT_MS);
    page.setDefaultTimeout(WAIT_MS);
    await page.setViewport(this.viewport);
    if (ENGINE === 'chromium') {
      const session = await page.createCDPSession();
      if (this.settings.fontSize) {
        await session.send('Page.enable');
        await session.send('Page.setFontSizes', { fontSizes: { standard: this.settings.fontSize } });
      }
      const features = Object.entries(this.settings.media || {}).map(([name, value]) => ({ name, value }));
      if (features.length) await session.send('Emulation.setEmulatedMedia', { features });
    }
    await page.evaluateOnNewDocument(listen, TIME_FACTOR);
    if (this.settings.storageRefused) {
      await page.evaluateOnNewDocument(() => {
        for (const method of ['getItem', 'setItem', 'removeItem']) {
          Storage.prototype[method] = () => { throw new DOMException('refused', 'SecurityError'); };
        }
      });
    }
    if (this.settings.asks) {
      await page.evaluateOnNewDocument((asks) => { Object.assign(window.rozbitekTest, asks); }, this.settings.asks);
    }
    page.on('pageerror', (error) => this.errors.push(error.message));
    this.page = page;
    await page.goto(new URL(this.settings.path, this.site.url).href);
    await this.opened();
    return page;
  }

  // What a person sees of the game: the text with the prompt beside the
  // reply, whether the reply line shows, and what the status line says.
  seen() {
    return this.page.evaluate(() => {
      const line = document.getElementById('line');
      return {
        answers: document.querySelectorAll('#log > p').length - 1,
        text: document.getElementById('log').textContent + document.getElementById('prompt').textContent,
        prompt: line.checkVisibility() ? document.getElementById('prompt').textContent : '',
        status: document.getElementById('status').textContent,
      };
    });
  }

  // Waits until what a person sees is right by WANTED; fails saying what was
  // seen last.
  async sees(what, wanted) {
    const deadline = Date.now() + WAIT_MS;
    for (;;) {
      const seen = await this.seen();
      if (wanted(seen)) return seen;
      if (Date.now() > deadline) throw new Error(`never saw ${what}: ${JSON.stringify(seen).slice(-400)}`);
      await pause(20);
    }
  }

  // The page loaded again, as a player reloads it, until it shows a prompt.
  async reload() {
    await this.page.reload();
    await this.opened();
  }

  opened() {
    return this.sees('the game\'s prompt, or why it cannot start', (seen) => seen.prompt !== '' || seen.status !== '');
  }

  // Waits for the answer to the COUNTth reply, and the prompt after it, or
  // the end told.
  answered(count) {
    return this.sees(`the answer to reply ${count}`,
      (seen) => seen.answers >= count && (seen.prompt !== '' || seen.status !== ''));
  }

  ended() {
    return this.sees('the game\'s end told', (seen) => seen.status !== '');
  }

  // A finger on a control, or a click where there is a mouse.
  async press(selector) {
    const control = await this.page.$(selector);
    if (this.touch) await control.tap();
    else await control.click();
  }

  // A line and Enter, typed on the keyboard or, on a touch screen whose own
  // keyboard is closed, tapped on the page's keys; then the answer waited for.
  async reply(line, { onKeys = this.touch } = {}) {
    const before = (await this.seen()).answers;
    if (onKeys) {
      for (const key of [...line, 'enter']) await (await this.page.$(`#keys [data-key="${key}"]`)).tap();
    } else {
      await this.page.keyboard.type(line);
      await this.page.keyboard.press('Enter');
    }
    return this.answered(before + 1);
  }

  // The settings panel's SELECT set to VALUE, as a player chooses in it.
  async choose(select, value) {
    await this.page.select(select, value);
  }

  // TEXT (Latin-1, a character a byte) handed to the game as a pipe hands a
  // program its input, then the end of it. A pipe is no player: it is the
  // game's alone, handed over once the game reads it, as play_page.py hands it.
  // With {end: false}, the input goes on: the game is let read it all, until
  // it waits again or has ended.
  async pipe(text, { end = true } = {}) {
    await this.reads();
    await this.page.evaluate((bytes, ends) => {
      window.rozbitek.feed(bytes);
      if (ends) window.rozbitek.end();
    }, [...Buffer.from(text, 'latin1')], end);
    if (!end) {
      await this.page.waitForFunction(() => window.rozbitek.waiting || window.rozbitek.status !== null,
        { timeout: WAIT_MS });
    }
  }

  // Until the game reads its input, as a program's pipe waits for it.
  async reads() {
    await this.page.waitForFunction(() => window.rozbitek && window.rozbitek.waiting, { timeout: WAIT_MS });
  }

  // What the page shows and keeps of the game, through its seam for tests:
  // what it shows as a terminal would, the record "Zapisz" saves, the bytes
  // the game wrote (base64) and its status; and, as the listener in the page
  // heard, how much of the game a screen reader was told, and whether the
  // game's opening came into sight as the page was read.
  kept() {
    return this.page.evaluate(() => ({ screen: window.rozbitek.screen(), record: window.rozbitek.record(),
      output: window.rozbitek.output(), status: window.rozbitek.status,
      heard: window.heard.filter((entry) => entry.region === 'log').length, openingInSight: window.openingInSight }));
  }

  // "Zapisz" pressed, and the file the browser saved, once written whole, as
  // Latin-1 text; taken away once read, as a second save may take its name.
  async saved() {
    const before = new Set(readdirSync(this.downloads));
    await this.press('#save');
    const deadline = Date.now() + WAIT_MS;
    for (;;) {
      const names = readdirSync(this.downloads);
      const fresh = names.filter((name) => !before.has(name));
      if (fresh.length === 1 && !names.some((name) => /\.(crdownload|part)$/.test(name))) {
        const path = join(this.downloads, fresh[0]);
        const text = readFileSync(path).toString('latin1');
        unlinkSync(path);
        return { name: fresh[0], text };
      }
      if (Date.now() > deadline) throw new Error(`"Zapisz" saved nothing: the folder holds ${names}`);
      await pause(50);
    }
  }

  // What the game wrote, as Latin-1 text (its bytes), and its exit status:
  // read through the page's seam for tests.
  async written() {
    const { output, errors, status } = await this.page.evaluate(() => ({
      output: window.rozbitek.output('written'), errors: window.rozbitek.output('errors'),
      status: window.rozbitek.status }));
    const text = (base64) => Buffer.from(base64, 'base64').toString('latin1');
    return { output: text(output), errors: text(errors), status };
  }

  // This tab closed, the browser left open.
  async closeTab() {
    await this.page.close();
  }

  evaluate(...args) {
    return this.page.evaluate(...args);
  }

  async close() {
    await this.context.close().catch(() => {});
  }
}
