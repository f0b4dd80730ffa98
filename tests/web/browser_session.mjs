// Plays the page in a real browser, headless, and reports in JSON on standard
// output what the game wrote, its exit status, what the page put into its live
// regions (what a screen reader would speak), and whatever else the scenario
// looks at. Chromium is driven over the DevTools protocol, Firefox over
// WebDriver BiDi, both by puppeteer-core.
//
// The request comes as JSON on standard input: {url, browser ("chromium" or
// "firefox"), executable, phone, scenario, ...}; `phone` lays the page out on
// an emulated phone, 390 by 844 with touch; `viewport` any other screen
// ({width, height, deviceScaleFactor, touch}: a scale of 4 is a zoom of 400%).
// A file the page saves is read back from the browser's download folder.
import { mkdtempSync, readdirSync, readFileSync, rmSync, unlinkSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer, { TimeoutError } from 'puppeteer-core';
import { CHROMIUM_FLAGS, DESKTOP, FIREFOX_LANGUAGES, PHONE, firefoxPrefs, firefoxProfile, readRequest } from './browser.mjs';
import { focusedName, gameState, listen } from './in_page.mjs';

const WAIT_MS = 60000;

// What a session waits for, by name: the game waiting for its first reply,
// or unable to start; waiting again, or ended; ended; the end told in the
// status line; a new game waiting; the worker serving the page; a page
// opened again waiting; a game waiting, or the status line telling why not.
const UNTIL = {
  opened: () => window.rozbitek && (window.rozbitek.waiting || window.rozbitek.status !== null
    || document.getElementById('status').textContent !== ''),
  answered: () => window.rozbitek.waiting || window.rozbitek.status !== null,
  ended: () => window.rozbitek.status !== null,
  told: () => document.getElementById('status').textContent !== '',
  newGameWaits: () => window.rozbitek.status === null && window.rozbitek.waiting,
  workerControls: () => navigator.serviceWorker.controller !== null,
  reopened: () => window.rozbitek && window.rozbitek.waiting,
  playsOrTold: () => (window.rozbitek && window.rozbitek.waiting) || document.getElementById('status').textContent !== '',
  broughtBack: () => window.rozbitek && (window.rozbitek.waiting || window.rozbitek.stale),
};
const until = (page, what) => page.waitForFunction(UNTIL[what], { timeout: WAIT_MS });

// Where the browser saves what the page gives it to keep.
const DOWNLOADS = mkdtempSync(join(tmpdir(), 'rozbitek-saved-'));

function viewportOf(request) {
  const viewport = request.viewport || (request.phone ? PHONE : DESKTOP);
  return { ...viewport, isMobile: Boolean(viewport.touch || viewport.isMobile),
    hasTouch: Boolean(viewport.touch || viewport.hasTouch) };
}

async function launch(request) {
  const viewport = viewportOf(request);
  if (request.browser === 'firefox') {
    const prefs = firefoxPrefs({ touch: viewport.hasTouch,
      zoom: viewport.deviceScaleFactor && !viewport.isMobile ? viewport.deviceScaleFactor : undefined }, DOWNLOADS);
    // Firefox turns JavaScript off for the whole browser, at launch.
    if (request.scenario === 'without_script') prefs['javascript.enabled'] = false;
    return puppeteer.launch({ browser: 'firefox', executablePath: request.executable, headless: true,
      ...firefoxProfile(), extraPrefsFirefox: { ...FIREFOX_LANGUAGES, ...prefs } });
  }
  const browser = await puppeteer.launch({ browser: 'chrome', executablePath: request.executable, headless: true,
    args: CHROMIUM_FLAGS });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: DOWNLOADS });
  return browser;
}

// What the page saved, once the browser has written it whole: its name and bytes.
async function saved(page, request) {
  const before = new Set(readdirSync(DOWNLOADS));
  await tapOrClick(page, request, '#save');
  for (let waited = 0; waited < WAIT_MS; waited += 50) {
    const names = readdirSync(DOWNLOADS).filter((name) => !before.has(name) && !/\.(crdownload|part)$/.test(name));
    const partial = readdirSync(DOWNLOADS).some((name) => /\.(crdownload|part)$/.test(name));
    if (names.length === 1 && !partial) {
      // Taken away once read: Chromium saves a file of the same name over it,
      // as a page saves within the same minute.
      const file = join(DOWNLOADS, names[0]);
      const bytes = readFileSync(file).toString('base64');
      unlinkSync(file);
      return { name: names[0], bytes };
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the page saved nothing');
}

// The page played: the Polish one at the site's top, or the one in
// request.page's folder ('en/').
const pageUrl = (request) => new URL(request.page || './', request.url).href;

// Opens the page and waits for the game's first prompt; gives the page and the
// time from opening to that prompt.
async function open(browser, request) {
  const page = await browser.newPage();
  page.setDefaultNavigationTimeout(WAIT_MS * (request.timeFactor || 1));
  await page.setViewport(viewportOf(request));
  await page.evaluateOnNewDocument(listen, request.timeFactor || 1);
  page.failedRequests = [];
  page.errors = [];
  page.on('response', (response) => {
    if (response.status() >= 400) page.failedRequests.push(`${response.status()} ${response.url()}`);
  });
  page.on('pageerror', (error) => page.errors.push(error.message));
  if (request.longestPlayMs !== undefined) {
    await page.evaluateOnNewDocument((ms) => { window.rozbitekTest = { ...window.rozbitekTest, longestPlayMs: ms }; }, request.longestPlayMs);
  }
  const opened = Date.now();
  const navigated = page.goto(pageUrl(request));
  if (request.beforeScript) {
    // Drawn, with the page's own first script run and its script not yet;
    // or, with the game held back, with its script run too. The page is
    // drawn once its last element is in (#said): before that, a key would
    // come to a page the player cannot see yet, its answers ahead not in.
    const scriptHeld = (request.hold || []).includes('/page.js');
    await page.waitForFunction((held) => window.rozbitekEarly && Boolean(window.rozbitek) !== held
      && document.getElementById('said'), { timeout: WAIT_MS, polling: 20 }, scriptHeld);
    await request.beforeScript(page);
  }
  await navigated;
  // The game waits for its first reply, or could not start.
  await until(page, request.openedWhen || 'opened');
  return [page, Date.now() - opened];
}

// Hands the game raw bytes, as a pipe would, and then the end of input.
function feedAll(page, bytes) {
  return page.evaluate((replies) => {
    window.rozbitek.feed(replies);
    window.rozbitek.end();
  }, bytes);
}

// The page's accessibility tree, as Chromium gives it to a screen reader: the
// role and text of each part of the game's log, and the name of every node.
async function accessibilityTree(page, request) {
  if (request.browser !== 'chromium') return null;
  const texts = (node) => (node.role === 'StaticText' ? [node.name]
    : (node.children || []).flatMap(texts));
  const names = (node) => [node.name || '', ...(node.children || []).flatMap(names)].filter((name) => name);
  const log = await page.accessibility.snapshot({ root: await page.$('#log'), interestingOnly: false });
  const whole = await page.accessibility.snapshot({ interestingOnly: false });
  return { log: (log.children || []).map((part) => ({ role: part.role, text: texts(part).join('') })),
    names: names(whole) };
}

async function finished(page, request) {
  await until(page, 'ended');
  // The end of the game is told a moment after its last answer.
  await until(page, 'told');
  return { ...(await page.evaluate(gameState)), failedRequests: page.failedRequests, pageErrors: page.errors,
    tree: await accessibilityTree(page, request) };
}

// A finger on an element, scrolled into view first as a player scrolls to reach it.
async function tap(page, element) {
  await element.tap();
}

async function tapOrClick(page, request, selector) {
  if (request.phone) await tap(page, await page.$(selector));
  else await page.click(selector);
}

// The keys under the game, each way a player can press one.
const PRESS = {
  touch: (page, key) => tap(page, key),
  clicked: (page, key) => key.click(),
  // A screen reader in browse mode activates a button with no pointer event at all.
  browse: (page, key) => key.evaluate((button) => button.click()),
};

// Gives how many pieces the log held once each answer came.
async function pressKeys(page, request, lines) {
  const counts = [];
  for (const line of lines) {
    for (const key of [...line, 'enter']) {
      await PRESS[request.press](page, await page.$(`#keys [data-key="${key}"]`));
    }
    // Each reply once the game waits again, as a person waits for the answer.
    await until(page, 'answered');
    counts.push(await page.evaluate(() => window.heard.filter((entry) => entry.region === 'log').length));
  }
  return counts;
}


// Types a line and Enter as the player of this screen does: on the page's keys
// on a phone whose own keyboard is closed, and on a keyboard elsewhere; then
// waits for the answer.
async function typeLine(page, request, line, onKeys) {
  if (onKeys) {
    for (const key of [...line, 'enter']) await tap(page, await page.$(`#keys [data-key="${key}"]`));
  } else {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
  await until(page, 'answered');
}

// Hands the game one reply, as a pipe would, and waits for its answer.
async function feedOne(page, bytes) {
  await page.evaluate((reply) => window.rozbitek.feed(reply), bytes);
  await until(page, 'answered');
}

async function startAgain(page, request) {
  await tapOrClick(page, request, '#new-game');
  await until(page, 'newGameWaits');
}

// The release a page names in its footer, before the links to its other languages.
const footerOf = (page) => page.evaluate(() => document.querySelector('footer').firstChild.textContent);

// How the new version's worker, if there is one, ended: installed and
// activated, or failed ("redundant"); and the site's caches then.
async function installed(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const settled = (worker) => new Promise((resolve) => {
      const seen = () => {
        if (worker.state === 'redundant' || worker.state === 'activated') resolve(worker.state);
      };
      worker.addEventListener('statechange', seen);
      seen();
    });
    if (!registration.installing) await registration.update();
    const worker = registration.installing || registration.waiting;
    return { state: worker ? await settled(worker) : 'none', caches: await caches.keys() };
  });
}


// The scenarios, by concern, each named as the case that runs it. The request
// comes as JSON on standard input: {url, browser ("chromium" or "firefox"),
// executable, phone, viewport, scenario, ...} (see launch()).
const SCENARIOS = {
  // A game played: piped, typed, pressed, pasted, clicked, heard again.
  // {replies}: hands the game raw bytes, as a pipe would
  async piped(browser, request) {
    const [page, firstPromptMs] = await open(browser, request);
    await feedAll(page, request.replies);
    return { firstPromptMs, ...(await finished(page, request)), saved: await saved(page, request) };
  },

  // {lines}: with a page of the next release (pageOfTheNextGame), the lines
  // typed into this release's game; then, the next game served, the page
  // reloaded
  async kept_across_a_mixed_page(browser, request) {
    const [page] = await open(browser, request);
    await page.click('#reply');
    for (const line of request.lines) {
      await page.keyboard.type(line);
      await page.keyboard.press('Enter');
      await until(page, 'answered');
    }
    const before = await page.evaluate(gameState);
    await fetch(new URL('/__next_game', request.url));
    await page.reload();
    await until(page, 'broughtBack');
    return { before, after: await page.evaluate(() => ({ screen: window.rozbitek.screen(),
      stale: Boolean(window.rozbitek.stale), statusLine: document.getElementById('status').textContent })) };
  },

  // {keys, again}: types key by key; with again, Enter after the end
  async typed_session(browser, request) {
    const [page, firstPromptMs] = await open(browser, request);
    await page.click('#reply');
    for (const key of request.keys) await page.keyboard.press(key);
    const report = { firstPromptMs, siteUrl: request.url, ...(await finished(page, request)),
      saved: await saved(page, request) };
    if (request.again) {
      await page.keyboard.press('Enter');
      await until(page, 'newGameWaits');
      report.again = await page.evaluate(gameState);
    }
    return report;
  },

  // {lines, paste, hold, loseNetwork}: with the page's script, or its game, held back by
  // the server (hold, until /__let_go), each line typed, or on a phone tapped on the keys under the game,
  // and then the paste (if any) pasted, from the page's first paint; then the game
  // played to its end as the replies say. With loseNetwork, the network is
  // lost before what was held is let go, which then never comes.
  async replies_before_the_game(browser, request) {
    let before = null;
    const [page] = await open(browser, { ...request, openedWhen: 'playsOrTold', async beforeScript(early) {
      for (const line of request.lines) {
        for (const key of [...line, 'enter']) {
          if (request.phone) await early.tap(`#keys [data-key="${key}"]`);
          else await early.keyboard.press(key === 'enter' ? 'Enter' : key);
        }
      }
      if (request.paste) {
        await early.evaluate((text) => navigator.clipboard.writeText(text), request.paste);
        await early.focus('#reply');
        await early.keyboard.down('Control');
        await early.keyboard.press('v');
        await early.keyboard.up('Control');
      }
      before = await early.evaluate(() => ({ scriptRan: Boolean(window.rozbitek),
        shown: document.getElementById('log').textContent + document.getElementById('prompt').textContent }));
      if (request.loseNetwork) await fetch(new URL('/__offline', request.url));
      await fetch(new URL('/__let_go', request.url));
    } });
    if (request.loseNetwork) {
      // No game to end: the page tells why.
      await until(page, 'told');
      return { before, ...(await page.evaluate(gameState)) };
    }
    await until(page, 'ended');
    return { before, ...(await finished(page, request)) };
  },

  // {how ('typed', 'tapped' on a phone's keys under the game, or 'pasted'),
  // lines}: "Nowa gra" pressed, and the first line sent at once, without
  // waiting for the new game; the game then played to its end as a person
  // plays it, each line once the answer before is heard; then Enter, as the
  // end notice says, the first line sent at once again, and that game played
  // to its end too
  async replies_at_once(browser, request) {
    const [page] = await open(browser, request);
    // The first line at once, as HOW says; the rest typed or tapped.
    const send = async (line, first = false) => {
      if (request.how === 'tapped') {
        for (const key of [...line, 'enter']) await page.tap(`#keys [data-key="${key}"]`);
      } else if (request.how === 'pasted' && first) {
        await page.keyboard.down('Control');
        await page.keyboard.press('v');
        await page.keyboard.up('Control');
      } else {
        await page.keyboard.type(line);
        await page.keyboard.press('Enter');
      }
    };
    // The first line, pasted: on the clipboard before the control is pressed.
    const copied = () => page.evaluate((text) => navigator.clipboard.writeText(text), `${request.lines[0]}\n`);
    const heard = (count) => page.waitForFunction((least) => window.heard.filter((entry) => entry.region === 'log')
      .length >= least, { timeout: WAIT_MS }, count);
    const told = (count) => page.waitForFunction((least) => window.heard.filter((entry) => entry.region === 'status')
      .length >= least, { timeout: WAIT_MS }, count);
    // Each game: its opening and an answer to each line, heard; where one
    // is never heard, the page as it is then, for the checks to tell.
    let answers = 1;
    const playRest = async (games) => {
      try {
        answers += 2;
        await heard(answers);
        for (const line of request.lines.slice(1)) {
          await send(line);
          answers += 1;
          await heard(answers);
        }
        await told(games);
      } catch (late) {
        if (!(late instanceof TimeoutError)) throw late;
      }
      return page.evaluate(gameState);
    };
    await page.click('#reply');
    if (request.how === 'pasted') await copied();
    await tapOrClick(page, request, '#new-game');
    await send(request.lines[0], true);
    const afterNewGame = await playRest(1);
    if (request.how === 'pasted') await copied();
    if (request.how === 'tapped') await page.tap('#keys [data-key="enter"]');
    else await page.keyboard.press('Enter');
    await send(request.lines[0], true);
    const afterTheEnd = await playRest(2);
    return { afterNewGame, afterTheEnd, pageErrors: page.errors };
  },

  // {hold: ['/page.js'], fail}: the page's script lost on the way (answered
  // 503, FAIL times), with a reply answered ahead as it came: the page loads itself again, and
  // where its script is lost again too, says so; loaded once more by the
  // player, with a reply answered ahead again, it says so at once.
  async script_lost(browser, request) {
    const answerAhead = async (page) => {
      await page.keyboard.press('2');
      await page.keyboard.press('Enter');
      return page.evaluate(() => Boolean(document.querySelector('#log > p[data-ahead]')));
    };
    let ahead = null;
    // Let go from here, not from the page: the page may load itself again
    // before its own request is answered.
    const [page] = await open(browser, { ...request, openedWhen: 'playsOrTold', async beforeScript(early) {
      ahead = await answerAhead(early);
      await fetch(new URL('/__let_go', request.url));
    } });
    const shown = () => ({ scriptRan: Boolean(window.rozbitek), statusLine: document.getElementById('status').textContent,
      shown: document.getElementById('log').textContent + document.getElementById('prompt').textContent,
      waiting: Boolean(window.rozbitek && window.rozbitek.waiting) });
    const first = { ahead, ...(await page.evaluate(shown)) };
    if (first.scriptRan) return { first };
    await fetch(new URL('/__hold?path=/page.js', request.url));
    // Drawn, with its script held back (so never loaded, before it is let go).
    const reloaded = page.reload().catch(() => {});
    await page.waitForFunction(() => window.rozbitekEarly && document.getElementById('said')
      && document.getElementById('status').textContent === '', { timeout: WAIT_MS, polling: 20 });
    const again = { ahead: await answerAhead(page) };
    await fetch(new URL('/__let_go', request.url));
    await reloaded;
    await until(page, 'told');
    return { first, again: { ...again, ...(await page.evaluate(shown)) } };
  },

  // The page opened with JavaScript turned off: what it shows.
  async without_script(browser, request) {
    const page = await browser.newPage();
    page.setDefaultNavigationTimeout(WAIT_MS * (request.timeFactor || 1));
    await page.setViewport(viewportOf(request));
    if (request.browser === 'chromium') await page.setJavaScriptEnabled(false);
    await page.goto(pageUrl(request), { waitUntil: 'load' });
    return page.evaluate(() => {
      const shown = (element) => Boolean(element) && element.checkVisibility();
      const notice = [...document.querySelectorAll('main p')].find((p) => /JavaScript/.test(p.textContent));
      return { opening: document.getElementById('log').textContent + document.getElementById('prompt').textContent,
        notice: shown(notice) ? notice.textContent.replace(/\s+/g, ' ') : null,
        replyShown: shown(document.getElementById('reply')), keysShown: shown(document.getElementById('keys')) };
    });
  },

  // {press, lines}: the keys under the game pressed for each line, then Enter:
  // tapped ("touch"), clicked, or activated as a screen reader's browse mode
  // does, with no pointer at all ("browse").
  async keys_pressed(browser, request) {
    const [page] = await open(browser, request);
    const logWhenAnswered = await pressKeys(page, request, request.lines);
    return { logWhenAnswered, ...(await finished(page, request)) };
  },

  // {lines}: "Powtórz" clicked and Alt+R pressed after the answers
  async repeat_answer(browser, request) {
    const [page] = await open(browser, request);
    await page.focus('#reply');
    for (const line of request.lines) await typeLine(page, request, line);
    const logBefore = await page.evaluate(() => document.getElementById('log').childElementCount);
    await page.click('#repeat');
    const focusedAfterClick = await page.evaluate(focusedName);
    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyR');
    await page.keyboard.up('Alt');
    await new Promise((resolve) => setTimeout(resolve, 300));
    return { logBefore, focusedAfterClick, ...(await page.evaluate(gameState)),
      logAfter: await page.evaluate(() => document.getElementById('log').childElementCount) };
  },

  // {themes}: runs axe-core over the page once the game waits, in each theme
  async accessible(browser, request) {
    const [page] = await open(browser, request);
    const require = createRequire(import.meta.url);
    await page.evaluate(readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8'));
    // In every theme, as the reader's settings choose it.
    const violations = [];
    for (const theme of request.themes) {
      const results = await page.evaluate(async (chosen) => {
        window.rozbitekSettings.choose({ ...window.rozbitekSettings.chosen(), theme: chosen });
        return window.axe.run();
      }, theme);
      violations.push(...results.violations.map((violation) => ({ theme, id: violation.id,
        help: violation.help, nodes: violation.nodes.map((node) => node.html) })));
    }
    const report = { failedRequests: page.failedRequests, ...(await page.evaluate(gameState)), axe: violations };
    if (request.browser === 'chromium') {
      // Whether a phone could add the page to its home screen, as Chromium judges it.
      const session = await page.createCDPSession();
      report.installability = (await session.send('Page.getInstallabilityErrors')).installabilityErrors;
    }
    // The policy is in force: a script or a style written into the page is refused.
    report.refused = await page.evaluate(async () => {
      const before = window.violations.length;
      const script = document.createElement('script');
      script.textContent = 'window.injected = true;';
      document.body.append(script);
      const style = document.createElement('style');
      style.textContent = 'body { color: red; }';
      document.head.append(style);
      await new Promise((resolve) => setTimeout(resolve, 200));
      return { violations: window.violations.slice(before), scriptRan: window.injected === true,
        styled: getComputedStyle(document.body).color === 'rgb(255, 0, 0)' };
    });
    return report;
  },

  // Releases and offline play.
  // opens the page and waits until it is kept for play offline
  async first_visit(browser, request) {
    const [page] = await open(browser, request);
    await until(page, 'workerControls');
    return { failedRequests: page.failedRequests, kept: await page.evaluate(async () => {
      const names = await caches.keys();
      const kept = {};
      for (const name of names) kept[name] = (await (await caches.open(name)).keys()).map((entry) => entry.url);
      return kept;
    }) };
  },

  // opens the page (or with firstPage, the page in that folder), cuts the network (GET
  // /__offline), opens the page again
  async offline(browser, request) {
    const [first] = await open(browser, { ...request, page: request.firstPage || request.page });
    await first.evaluate(() => navigator.serviceWorker.ready);
    await until(first, 'workerControls');
    await first.close();
    await fetch(new URL('/__offline', request.url));
    const [page] = await open(browser, request);
    await feedAll(page, request.replies);
    return finished(page, request);
  },

  // opens the page, has the server publish a new version (GET /__new_version), and opens it until
  // the new version shows
  async new_version(browser, request) {
    const [first] = await open(browser, request);
    const before = await first.evaluate(() => navigator.serviceWorker.ready
      .then(() => document.querySelector('footer').firstChild.textContent));
    await until(first, 'workerControls');
    // Another site on the same host keeps caches of its own, which must stay.
    await first.evaluate((names) => Promise.all(names.map((name) => caches.open(name))), request.othersCaches);
    await first.close();
    await fetch(new URL('/__new_version', request.url));
    const seen = [];
    let page = null;
    for (let visit = 0; visit < 6; visit++) {
      [page] = await open(browser, request);
      seen.push(await footerOf(page));
      if (seen.at(-1) !== before) break;
      // The page looks for a new version as it opens; one found is fetched in
      // full before the page goes, and then waits until no page of the old
      // version is open.
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration()
        .then((registration) => registration.waiting !== null
          || (registration.installing === null ? false : registration.installing.state !== 'installing')),
      { timeout: 5000, polling: 100 }).catch(() => {});
      await page.close();
    }
    // The file nobody listed is fetched through the worker, and must not be kept.
    const caches = await page.evaluate(async (other) => {
      await fetch(other);
      const kept = {};
      for (const name of await caches.keys()) {
        kept[name] = (await (await caches.open(name)).keys()).map((entry) => entry.url);
      }
      return kept;
    }, request.otherFile);
    return { before, seen, caches };
  },

  // "Nowa gra" pressed while the browser is still keeping a release (its page
  // held on the way) that the server has since replaced by one whose game
  // differs: the new game opens at once, in this release; the release kept
  // fails, the new game's look finds the newest, and the next new game,
  // once the browser has kept it, opens that one
  async new_game_while_a_release_is_kept(browser, request) {
    const [page] = await open(browser, request);
    await until(page, 'workerControls');
    await fetch(new URL('/__hold?path=/', request.url));
    await fetch(new URL('/__release?number=1&kind=page', request.url));
    // As a reload does: the page asks the browser to look for a release.
    await page.evaluate(() => navigator.serviceWorker.getRegistration()
      .then((registration) => { registration.update().catch(() => {}); }));
    await page.waitForFunction(() => navigator.serviceWorker.getRegistration()
      .then((registration) => registration.installing !== null), { timeout: WAIT_MS, polling: 50 });
    await fetch(new URL('/__release?number=2&kind=game', request.url));
    await page.click('#new-game');
    await page.keyboard.type('2');
    await page.keyboard.press('Enter');
    await page.waitForFunction((answer) => document.getElementById('log').textContent.includes(answer),
      { timeout: WAIT_MS }, request.answer);
    const first = { footer: await footerOf(page), screen: await page.evaluate(() => window.rozbitek.screen()) };
    await fetch(new URL('/__let_go', request.url));
    // The player comes back once the browser has kept the newest release:
    // it serves this page. Asked once, and again as each worker takes over,
    // never over and over: each question is an event the serving worker must
    // finish, and on a busy machine a stream of them keeps it from ever
    // handing over to the release waiting behind it.
    await page.evaluate((release, waitMs) => new Promise((resolve, reject) => {
      const serves = () => {
        const worker = navigator.serviceWorker.controller;
        if (!worker) return;
        const asked = new MessageChannel();
        asked.port1.onmessage = (event) => {
          if (String(event.data).endsWith(release)) resolve();
        };
        worker.postMessage('release', [asked.port2]);
      };
      navigator.serviceWorker.addEventListener('controllerchange', serves);
      serves();
      setTimeout(() => reject(new Error(`no worker served ${release} in ${waitMs} ms`)), waitMs);
    }), request.newest, WAIT_MS * 3);
    await Promise.all([page.waitForNavigation(), page.click('#new-game')]);
    await until(page, 'reopened');
    return { first, footer: await footerOf(page) };
  },

  // the page opened first while a new version's WebAssembly is half uploaded
  async first_visit_during_upload(browser, request) {
    await fetch(new URL('/__new_game_half', request.url));
    const [page] = await open(browser, request);
    await until(page, 'told');
    return { ...(await page.evaluate(gameState)), waiting: await page.evaluate(() => window.rozbitek.waiting),
      pageErrors: page.errors };
  },

  // {replies, offline}: a new version published while its game's WebAssembly is half uploaded (GET
  // /__new_game_half), then whole (/__new_game_whole), with a game under way in another tab
  async deploy_raced(browser, request) {
    const [playing] = await open(browser, request);
    const before = await footerOf(playing);
    await until(playing, 'workerControls');
    // A game under way in this tab the whole time.
    await feedOne(playing, [...Buffer.from('2\n')]);
    await fetch(new URL('/__new_game_half', request.url));
    const [second] = await open(browser, request);
    const half = { footer: await footerOf(second), ...(await installed(second)) };
    await second.close();
    if (request.offline) await fetch(new URL('/__offline', request.url));
    const [third] = await open(browser, request);
    // A game of its own: the game under way in the first tab is the site's, and
    // this tab took it up as it opened.
    await startAgain(third, request);
    await feedAll(third, request.replies);
    const halfPlays = { footer: await footerOf(third), ...(await finished(third, request)) };
    // Online, this tab tried the half version again as it opened: that install
    // is let end before the whole file comes, or it would fetch the whole file
    // and take over before the next tab opens.
    if (!request.offline) halfPlays.triedAgain = (await installed(third)).state;
    await third.close();
    if (request.offline) return { before, half, halfPlays };
    // A tab open, its half install let end, when the upload ends: a tab opened
    // after it would race the browser's own look for the new release as it
    // opens, and be loaded again at once if that release took over mid-load.
    const [fourth] = await open(browser, request);
    await installed(fourth);
    await fetch(new URL('/__new_game_whole', request.url));
    const whole = { footer: await footerOf(fourth), ...(await installed(fourth)) };
    // The next start of a game in that tab opens the new version.
    await Promise.all([fourth.waitForNavigation(), tapOrClick(fourth, request, '#new-game')]);
    await until(fourth, 'reopened');
    whole.afterNewGame = await footerOf(fourth);
    // The player comes back to the first tab: its game plays on, undisturbed,
    // and its next game opens the new version.
    await playing.bringToFront();
    await feedAll(playing, [...Buffer.from('1\n0\n')]);
    const playedOn = { footer: await footerOf(playing), ...(await finished(playing, request)) };
    await Promise.all([playing.waitForNavigation(), playing.keyboard.press('Enter')]);
    await until(playing, 'reopened');
    playedOn.afterEnter = await footerOf(playing);
    return { before, half, halfPlays, whole, playedOn };
  },
};

const request = await readRequest();
const browser = await launch(request);
try {
  const report = await SCENARIOS[request.scenario](browser, request);
  process.stdout.write(JSON.stringify({ browserVersion: await browser.version(), ...report }));
} finally {
  await browser.close();
  rmSync(DOWNLOADS, { recursive: true, force: true });
}
