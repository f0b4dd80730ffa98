import { cpSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// What every driver of a browser here shares: the browser tests, the random
// day and the page's benchmark. Chromium runs headless, without the sandbox
// a container cannot give it and without fetching anything of its own, which
// would be heard in the server's log of requests.
// The browser's own languages are English: the Polish page must stay Polish
// for every reader, whatever their browser asks for.
export const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--lang=en-US',
  '--accept-lang=en-US,en'];
export const FIREFOX_LANGUAGES = { 'intl.accept_languages': 'en-US, en', 'intl.locale.requested': 'en-US' };
export const DESKTOP = { width: 1280, height: 800 };
// A phone held upright, at its real pixel density, with touch.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// What a phone's own keyboard leaves of its screen: upright, and held sideways.
export const KEYBOARD_LEFT = { upright: 480, sideways: 190 };

// What a reader's browser is set to, which Firefox takes only at its launch
// and Chromium is told page by page: a default font size, the system's
// colour preferences, and a touch screen's coarse pointer; a desktop zoom is
// the screen's pixel ratio.
export function firefoxPrefs({ touch, zoom, fontSize, media = {} }, downloads) {
  const prefs = { 'browser.download.dir': downloads, 'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true, 'browser.download.always_ask_before_handling_new_types': false,
    // Firefox's panel of downloads, opened by a save, would take the keys from the page.
    'browser.download.alwaysOpenPanel': false };
  if (touch) {
    Object.assign(prefs, { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1,
      'dom.w3c_touch_events.enabled': 1 });
  }
  if (zoom) prefs['layout.css.devPixelsPerPx'] = String(zoom);
  if (fontSize) {
    for (const group of ['x-western', 'x-unicode']) prefs[`font.size.variable.${group}`] = fontSize;
  }
  if (media['prefers-color-scheme']) {
    prefs['layout.css.prefers-color-scheme.content-override'] = media['prefers-color-scheme'] === 'dark' ? 0 : 1;
  }
  if (media['forced-colors'] === 'active') prefs['browser.display.document_color_use'] = 2;
  return prefs;
}

// Every Firefox starts in a profile of its own, with nothing of any page in
// it: a copy of one that Firefox has started in once (ROZBITEK_FIREFOX_PROFILE,
// made at the start of a test run by firefox_profile.mjs), which spares each
// start the 2 s of a core that Firefox spends filling an empty profile's
// caches. Without one, puppeteer's empty profile. The copies go as the driver
// ends. Gives puppeteer's options for it.
const profileCopies = [];
export function firefoxProfile() {
  const template = process.env.ROZBITEK_FIREFOX_PROFILE;
  if (!template) return {};
  if (!existsSync(template)) throw new Error(`no Firefox profile at ${template} (ROZBITEK_FIREFOX_PROFILE)`);
  const copy = mkdtempSync(join(tmpdir(), 'rozbitek-firefox-'));
  cpSync(template, copy, { recursive: true });
  if (profileCopies.push(copy) === 1) {
    process.on('exit', () => {
      for (const made of profileCopies) rmSync(made, { recursive: true, force: true });
    });
  }
  return { userDataDir: copy };
}

// The request, as JSON on standard input.
export async function readRequest() {
  const chunks = [];
  for await (const chunk of process.stdin) chunks.push(chunk);
  return JSON.parse(Buffer.concat(chunks).toString());
}
